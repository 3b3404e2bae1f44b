"use strict";

const { test, beforeEach, afterEach, mock } = require("node:test");
const assert = require("node:assert/strict");
const { loadOfflinePage, settle } = require("./fake_dom.js");

const STORE_URL = "https://store.wexen.example/library/";
const STILL_OFFLINE = "Still offline. Check your connection and try again.";

function game(gameId, title, version, sizeOnDisk) {
  return { gameId, slug: gameId, title, version, installDir: "/g/" + gameId, launch: "run",
    sizeOnDisk, installedAt: 1700000000, lastPlayed: null };
}

// A bridge answering from a table of command -> function(args) returning a promise.
function bridgeOf(handlers) {
  return (command, args) => {
    const handler = handlers[command];
    return handler ? handler(args) : Promise.reject("Command " + command + " not allowed by ACL");
  };
}

function deferred() {
  let resolve;
  let reject;
  const promise = new Promise((res, rej) => {
    resolve = res;
    reject = rej;
  });
  return { promise, resolve, reject };
}

function items(el) {
  return el.games.children.map((li) => ({
    title: li.find("title").textContent,
    meta: li.find("meta").textContent,
  }));
}

beforeEach(() => mock.timers.enable({ apis: ["setTimeout"] }));
afterEach(() => mock.timers.reset());

test("an empty library shows the empty paragraph", async () => {
  const { el, calls } = loadOfflinePage({
    bridge: bridgeOf({ installed_games: () => Promise.resolve([]) }),
  });
  await settle();
  assert.deepEqual(calls, [{ command: "installed_games", args: {} }]);
  assert.equal(el.games.children.length, 0);
  assert.equal(el.empty.hidden, false);
  assert.equal(el.status.textContent, "");
});

test("installed games are listed in the order given with version and size", async () => {
  const { el } = loadOfflinePage({
    bridge: bridgeOf({
      installed_games: () =>
        Promise.resolve([game("zeta", "Zeta Run", "2.0.1", 3670016),
                         game("alpha", "Alpha", "1.0.0", 512)]),
    }),
  });
  await settle();
  assert.deepEqual(items(el), [
    { title: "Zeta Run", meta: "Version 2.0.1 \u00b7 3.5 MB" },
    { title: "Alpha", meta: "Version 1.0.0 \u00b7 512 B" },
  ]);
  assert.equal(el.empty.hidden, true);
  const play = el.games.children[0].find("play");
  assert.equal(play.className, "btn play");
  assert.equal(play.textContent, "Play");
});

test("titles and versions holding mark-up are shown as text", async () => {
  const { el } = loadOfflinePage({
    bridge: bridgeOf({
      installed_games: () => Promise.resolve([game("x", "<b>x</b>", "<i>1</i>", 10240)]),
    }),
  });
  await settle();
  const title = el.games.children[0].find("title");
  assert.equal(title.textContent, "<b>x</b>");
  assert.equal(title.children.length, 0);
  assert.equal(el.games.children[0].find("meta").textContent, "Version <i>1</i> \u00b7 10 KB");
});

test("a failed listing shows its message as an error and the empty paragraph", async () => {
  const { el } = loadOfflinePage({
    bridge: bridgeOf({ installed_games: () => Promise.reject("Could not read the library") }),
  });
  await settle();
  assert.equal(el.status.textContent, "Could not read the library");
  assert.equal(el.status.className, "mute err");
  assert.equal(el.games.children.length, 0);
  assert.equal(el.empty.hidden, false);
});

async function pageWithOneGame(launchGame) {
  const loaded = loadOfflinePage({
    bridge: bridgeOf({
      installed_games: () => Promise.resolve([game("g1", "One", "1.0", 1024)]),
      launch_game: launchGame,
    }),
  });
  await settle();
  return { ...loaded, play: loaded.el.games.children[0].find("play") };
}

test("Play starts the game once and comes back 3000 ms after the launch settles", async () => {
  const launch = deferred();
  const { el, calls, play } = await pageWithOneGame(() => launch.promise);
  el.status.className = "mute err";
  el.status.textContent = "an earlier error";

  play.click();
  play.click();
  await settle();
  const launches = calls.filter((call) => call.command === "launch_game");
  assert.deepEqual(launches, [{ command: "launch_game", args: { gameId: "g1" } }]);
  assert.equal(play.disabled, true);

  // The pause counts from the answer, not from the click.
  mock.timers.tick(5000);
  assert.equal(play.disabled, true);

  launch.resolve(null);
  await settle();
  assert.equal(el.status.textContent, "");
  assert.equal(el.status.className, "mute");
  mock.timers.tick(2999);
  assert.equal(play.disabled, true);
  mock.timers.tick(1);
  assert.equal(play.disabled, false);
});

test("a failed Play shows the message as an error and comes back after 3000 ms", async () => {
  const { el, play } = await pageWithOneGame(() => Promise.reject("The game files are missing"));
  play.click();
  await settle();
  assert.equal(el.status.textContent, "The game files are missing");
  assert.equal(el.status.className, "mute err");
  assert.equal(play.disabled, true);
  mock.timers.tick(3000);
  assert.equal(play.disabled, false);
});

function retryPage(desktopInfo, fetch) {
  return loadOfflinePage({
    bridge: bridgeOf({ installed_games: () => Promise.resolve([]), desktop_info: desktopInfo }),
    fetch,
  });
}

const desktopInfo = () =>
  Promise.resolve({ version: "0.1.0", os: "linux", arch: "x86_64", storeUrl: STORE_URL });

test("Retry navigates to the store once it answers", async () => {
  const answer = deferred();
  const requests = [];
  const { page, el } = retryPage(desktopInfo, (url, init) => {
    requests.push({ url, init });
    return answer.promise;
  });
  await settle();

  el.retry.click();
  assert.equal(el.retry.disabled, true);
  assert.equal(el.status.textContent, "Checking the connection...");
  assert.equal(el.status.className, "mute");
  await settle();
  assert.equal(requests.length, 1);
  assert.equal(requests[0].url, STORE_URL);
  assert.equal(requests[0].init.method, "HEAD");
  assert.equal(requests[0].init.mode, "no-cors");

  // An opaque answer (any status) counts.
  answer.resolve({ type: "opaque", status: 0 });
  await settle();
  assert.equal(page.location.href, STORE_URL);
  assert.equal(el.retry.disabled, true);
  // The abort timer was cancelled: nothing aborts the request afterwards.
  mock.timers.tick(5000);
  assert.equal(requests[0].init.signal.aborted, false);
});

const failures = [
  {
    name: "the network refuses",
    info: desktopInfo,
    fetch: () => Promise.reject(new TypeError("Load failed")),
  },
  {
    name: "the store does not answer within 5000 ms",
    info: desktopInfo,
    fetch: (url, init) =>
      new Promise((_, reject) =>
        init.signal.addEventListener("abort", () => reject(new Error("aborted")))),
    waitMs: 5000,
  },
  {
    name: "desktop_info fails",
    info: () => Promise.reject("Command desktop_info not allowed by ACL"),
    fetch: () => assert.fail("no probe without a store address"),
  },
];

for (const failure of failures) {
  test(`Retry reports still offline when ${failure.name}`, async () => {
    const { page, el } = retryPage(failure.info, failure.fetch);
    await settle();
    el.retry.click();
    await settle();
    if (failure.waitMs) {
      mock.timers.tick(failure.waitMs - 1);
      await settle();
      assert.equal(el.status.textContent, "Checking the connection...");
      assert.equal(el.retry.disabled, true);
      mock.timers.tick(1);
      await settle();
    }
    assert.equal(el.status.textContent, STILL_OFFLINE);
    assert.equal(el.status.className, "mute err");
    assert.equal(el.retry.disabled, false);
    assert.equal(page.location.href, "wexen://localhost/index.html");
  });
}
