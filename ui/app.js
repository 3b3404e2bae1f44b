"use strict";

// The offline page: lists the installed games with a Play button each and offers Retry, which
// goes back to the store once it answers. It reaches the launcher only through the script
// bridge (window.wexen.invoke) and loads nothing from the network but the Retry probe.

const PLAY_COOLDOWN_MS = 3000;
const PROBE_TIMEOUT_MS = 5000;
const CHECKING_TEXT = "Checking the connection...";
const STILL_OFFLINE_TEXT = "Still offline. Check your connection and try again.";
const SIZE_UNITS = ["B", "KB", "MB", "GB"];

// Byte count as shown in a game's meta line: 512 B, 10 KB, 3.5 MB, 42 MB. GB is the largest
// unit, so a 5 TiB game reads 5120 GB.
function formatSize(bytes) {
  let value = bytes;
  let unit = 0;
  while (value >= 1024 && unit < SIZE_UNITS.length - 1) {
    value /= 1024;
    unit += 1;
  }
  const decimals = value < 10 && unit >= 2 ? 1 : 0;
  return value.toFixed(decimals) + " " + SIZE_UNITS[unit];
}

// Commands answer with a message string on failure; anything else that goes wrong on the way
// (the bridge missing, a script error) is shown by its own message rather than as "[object]".
function messageOf(reason) {
  if (typeof reason === "string") return reason;
  if (reason && typeof reason.message === "string") return reason.message;
  return String(reason);
}

// A bridge call as a Promise in every case, so that a missing bridge becomes a failed call
// instead of an exception that stops the page.
function invoke(command, args) {
  try {
    return Promise.resolve(window.wexen.invoke(command, args || {}));
  } catch (error) {
    return Promise.reject(error);
  }
}

function startOfflinePage(document) {
  const status = document.getElementById("status");
  const retry = document.getElementById("retry");
  const games = document.getElementById("games");
  const empty = document.getElementById("empty");

  function showStatus(text) {
    status.className = "mute";
    status.textContent = text;
  }

  function showError(text) {
    status.className = "mute err";
    status.textContent = text;
  }

  function gameItem(game) {
    const item = document.createElement("li");

    const info = document.createElement("div");
    const title = document.createElement("div");
    title.className = "title";
    title.textContent = game.title;
    const meta = document.createElement("div");
    meta.className = "meta";
    meta.textContent = "Version " + game.version + " \u00b7 " + formatSize(game.sizeOnDisk);
    info.appendChild(title);
    info.appendChild(meta);

    const play = document.createElement("button");
    play.type = "button";
    play.className = "btn play";
    play.textContent = "Play";
    play.addEventListener("click", () => launch(game.gameId, play));

    item.appendChild(info);
    item.appendChild(play);
    return item;
  }

  function launch(gameId, button) {
    // A disabled button receives no clicks, so a quick second click starts nothing.
    button.disabled = true;
    invoke("launch_game", { gameId })
      .then(
        () => showStatus(""),
        (reason) => showError(messageOf(reason)),
      )
      .finally(() => {
        setTimeout(() => {
          button.disabled = false;
        }, PLAY_COOLDOWN_MS);
      });
  }

  function render() {
    games.textContent = "";
    return invoke("installed_games", {})
      .catch((reason) => {
        showError(messageOf(reason));
        return [];
      })
      .then((answer) => {
        const list = Array.isArray(answer) ? answer : [];
        empty.hidden = list.length > 0;
        for (const game of list) games.appendChild(gameItem(game));
      });
  }

  function probeStore(storeUrl) {
    const controller = new AbortController();
    const timer = setTimeout(() => controller.abort(), PROBE_TIMEOUT_MS);
    // An opaque answer to a no-cors request is still an answer: any HTTP status means the
    // store host is reachable.
    return fetch(storeUrl, { method: "HEAD", mode: "no-cors", signal: controller.signal }).then(
      () => clearTimeout(timer),
      (error) => {
        clearTimeout(timer);
        throw error;
      },
    );
  }

  function retryStore() {
    retry.disabled = true;
    showStatus(CHECKING_TEXT);
    let storeUrl;
    return invoke("desktop_info", {})
      .then((info) => {
        storeUrl = info.storeUrl;
        return probeStore(storeUrl);
      })
      .then(() => {
        // The button stays disabled while the page unloads.
        window.location.href = storeUrl;
      })
      .catch(() => {
        showError(STILL_OFFLINE_TEXT);
        retry.disabled = false;
      });
  }

  retry.addEventListener("click", retryStore);
  render();
}

if (typeof document !== "undefined") {
  startOfflinePage(document);
}

if (typeof module !== "undefined" && module.exports) {
  module.exports = { formatSize };
}
