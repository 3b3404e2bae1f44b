"use strict";

// Just enough of a document for the offline page's script: elements with children, text,
// classes, the hidden and disabled flags and click listeners. Reading or writing innerHTML
// throws, so a page that inserted mark-up would fail its tests.

const fs = require("node:fs");
const path = require("node:path");
const vm = require("node:vm");

class FakeElement {
  constructor(tagName) {
    this.tagName = tagName.toUpperCase();
    this.children = [];
    this.className = "";
    this.hidden = false;
    this.disabled = false;
    this.type = "";
    this.ownText = "";
    this.listeners = new Map();
  }

  get textContent() {
    return this.ownText + this.children.map((child) => child.textContent).join("");
  }

  set textContent(value) {
    this.children = [];
    this.ownText = String(value);
  }

  get innerHTML() {
    throw new Error("innerHTML read on " + this.tagName);
  }

  set innerHTML(_) {
    throw new Error("innerHTML written on " + this.tagName);
  }

  appendChild(child) {
    this.children.push(child);
    return child;
  }

  addEventListener(type, listener) {
    if (!this.listeners.has(type)) this.listeners.set(type, []);
    this.listeners.get(type).push(listener);
  }

  // Like a player's click: a disabled button gets no click event.
  click() {
    if (this.disabled) return;
    for (const listener of this.listeners.get("click") || []) {
      listener({ type: "click", target: this });
    }
  }

  find(className) {
    for (const child of this.children) {
      if (child.className.split(" ").includes(className)) return child;
      const found = child.find(className);
      if (found) return found;
    }
    return null;
  }
}

// The elements that index.html gives the script, in their starting state.
function offlineDocument() {
  const byId = {
    status: Object.assign(new FakeElement("p"), { className: "mute" }),
    retry: Object.assign(new FakeElement("button"), { className: "btn primary" }),
    games: new FakeElement("ul"),
    empty: Object.assign(new FakeElement("p"), { className: "mute", hidden: true }),
  };
  return {
    byId,
    getElementById: (id) => byId[id] || null,
    createElement: (tagName) => new FakeElement(tagName),
  };
}

const appSource = fs.readFileSync(path.join(__dirname, "..", "app.js"), "utf8");

// Runs app.js as the page would: `bridge(command, args)` answers window.wexen.invoke and
// `fetch` stands in for the network. Timers go through the test's (mockable) globals.
function loadOfflinePage({ bridge, fetch }) {
  const document = offlineDocument();
  const calls = [];
  const page = {
    document,
    location: { href: "wexen://localhost/index.html" },
    fetch,
    AbortController,
    setTimeout: (...args) => setTimeout(...args),
    clearTimeout: (...args) => clearTimeout(...args),
    console,
  };
  page.window = page;
  page.wexen = {
    // Arguments cross the bridge as JSON text, as they do in the launcher.
    invoke(command, args) {
      const sent = JSON.parse(JSON.stringify(args));
      calls.push({ command, args: sent });
      return bridge(command, sent);
    },
  };
  vm.createContext(page);
  vm.runInContext(appSource, page, { filename: "app.js" });
  return { page, calls, el: document.byId };
}

// Lets every pending promise reaction run; setImmediate is never mocked by these tests.
function settle() {
  return new Promise((resolve) => setImmediate(resolve));
}

module.exports = { loadOfflinePage, settle };
