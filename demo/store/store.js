// @ts-check
"use strict";

// The demo store's page, written as a store page would be: plain script, no build step. The
// catalogue comes from catalogue.json next to this file; everything else goes through the
// launcher's script bridge, window.wexen.invoke, whose failures are one message string each.
// Installs are followed by polling install_status: no page may listen to the launcher's events.

const POLL_MS = 250;
const PLAY_COOLDOWN_MS = 3000;
const SIZE_UNITS = ["B", "KB", "MB", "GB"];
/** @type {Record<WexenBridge.InstallPhase, string>} */
const PHASE_TEXT = {
  downloading: "Downloading",
  verifying: "Checking the download",
  extracting: "Unpacking",
  done: "Installed",
  error: "Install failed",
  cancelled: "Install cancelled",
};
const ACTIVE_PHASES = ["downloading", "verifying", "extracting"];

/**
 * One game of catalogue.json: install_game's arguments plus a line of text.
 * @typedef {WexenBridge.InstallGameArgs & {blurb: string, size: number}} CatalogueGame
 */

/**
 * A note under a game: the outcome of the last button pressed.
 * @typedef {{text: string, error: boolean}} Note
 */

/** @param {number} bytes */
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

/** @param {number} seconds since the Unix epoch */
function formatTime(seconds) {
  return new Date(seconds * 1000).toLocaleString();
}

/** @param {unknown} reason */
function messageOf(reason) {
  if (typeof reason === "string") return reason;
  if (reason instanceof Error) return reason.message;
  return String(reason);
}

/** @param {WexenBridge.InstallProgress | undefined} job */
function isActive(job) {
  return job !== undefined && ACTIVE_PHASES.includes(job.phase);
}

/**
 * @param {string} id
 * @returns {HTMLElement}
 */
function byId(id) {
  const element = document.getElementById(id);
  if (!element) throw new Error("The page has no #" + id);
  return element;
}

const state = {
  /** @type {CatalogueGame[]} */
  catalogue: [],
  /** @type {Map<string, WexenBridge.InstalledGame>} */
  installed: new Map(),
  /** @type {Map<string, WexenBridge.InstallProgress>} */
  jobs: new Map(),
  /** @type {Map<string, Note>} */
  notes: new Map(),
  /** @type {Map<string, HTMLElement>} */
  cards: new Map(),
  polling: false,
};

/**
 * The part of a card that a selector names.
 * @template {HTMLElement} T
 * @param {HTMLElement} card
 * @param {string} selector
 * @returns {T}
 */
function part(card, selector) {
  const element = card.querySelector(selector);
  if (!element) throw new Error("A card has no " + selector);
  return /** @type {T} */ (element);
}

/** @param {CatalogueGame} game */
function renderCard(game) {
  const card = state.cards.get(game.gameId);
  if (!card) return;
  const job = state.jobs.get(game.gameId);
  const installed = state.installed.get(game.gameId);
  const active = isActive(job);

  part(card, ".meta").textContent = installed
    ? "Installed · version " + installed.version + " · " + formatSize(installed.sizeOnDisk) +
      " on disk"
    : "Version " + game.version + " · " + formatSize(game.size) + " download";

  const progress = part(card, ".progress");
  progress.hidden = !active;
  if (job && active) {
    const fraction = job.total > 0 ? Math.min(1, job.received / job.total) : 0;
    part(card, ".fill").style.width = (job.phase === "verifying" ? 100 : fraction * 100) + "%";
    let text = PHASE_TEXT[job.phase];
    if (job.total > 0) {
      text += " · " + formatSize(job.received) + " of " + formatSize(job.total) + " · " +
        Math.floor(fraction * 100) + "%";
    }
    part(card, ".phase").textContent = text;
  }

  const message = part(card, ".message");
  const note = state.notes.get(game.gameId);
  if (note) {
    message.textContent = note.text;
    message.classList.toggle("err", note.error);
  } else if (job && job.phase === "error") {
    message.textContent = job.error || PHASE_TEXT.error;
    message.classList.add("err");
  } else if (job && job.phase === "cancelled") {
    message.textContent = PHASE_TEXT.cancelled;
    message.classList.remove("err");
  } else {
    message.textContent = "";
    message.classList.remove("err");
  }

  part(card, ".install").hidden = active || installed !== undefined;
  part(card, ".cancel").hidden = !active;
  for (const selector of [".play", ".reveal", ".uninstall"]) {
    part(card, selector).hidden = active || installed === undefined;
  }
}

function renderInstalled() {
  const list = byId("installed");
  list.replaceChildren();
  for (const game of state.installed.values()) {
    const row = document.createElement("li");
    const title = document.createElement("div");
    title.className = "title";
    title.textContent = game.title;
    const meta = document.createElement("div");
    meta.className = "meta";
    meta.textContent = "Version " + game.version + " · " + formatSize(game.sizeOnDisk) +
      " on disk · " +
      (game.lastPlayed === null ? "never played" : "last played " + formatTime(game.lastPlayed));
    row.append(title, meta);
    list.append(row);
  }
  byId("installed-empty").hidden = state.installed.size > 0;
}

function renderAll() {
  for (const game of state.catalogue) renderCard(game);
  renderInstalled();
}

/**
 * @param {string} gameId
 * @param {string} text
 * @param {boolean} error
 */
function setNote(gameId, text, error) {
  if (text) {
    state.notes.set(gameId, { text, error });
  } else {
    state.notes.delete(gameId);
  }
}

async function refreshInstalled() {
  try {
    const games = await window.wexen.invoke("installed_games");
    state.installed = new Map(games.map((game) => [game.gameId, game]));
  } catch (reason) {
    byId("catalogue-status").textContent = messageOf(reason);
    byId("catalogue-status").className = "err";
  }
  renderAll();
}

// Follows every job until none is active; a job that ends in done brings the installed list
// up to date.
async function pollJobs() {
  if (state.polling) return;
  state.polling = true;
  try {
    for (;;) {
      const before = state.jobs;
      const jobs = await window.wexen.invoke("install_status");
      state.jobs = new Map(jobs.map((job) => [job.gameId, job]));
      const finished = jobs.some((job) => job.phase === "done" && isActive(before.get(job.gameId)));
      if (finished) await refreshInstalled();
      renderAll();
      if (!jobs.some((job) => isActive(job))) break;
      await new Promise((resolve) => setTimeout(resolve, POLL_MS));
    }
  } catch (reason) {
    byId("catalogue-status").textContent = messageOf(reason);
    byId("catalogue-status").className = "err";
  } finally {
    state.polling = false;
  }
}

/** @param {CatalogueGame} game */
async function install(game) {
  setNote(game.gameId, "", false);
  /** @type {WexenBridge.InstallGameArgs} */
  const args = {
    gameId: game.gameId,
    slug: game.slug,
    title: game.title,
    version: game.version,
    url: game.url,
    size: game.size,
    sha256: game.sha256,
  };
  if (game.launch) args.launch = game.launch;
  try {
    await window.wexen.invoke("install_game", args);
    // The job is registered; show it at once rather than after the first poll.
    state.jobs.set(game.gameId, {
      gameId: game.gameId, phase: "downloading", received: 0, total: game.size, error: null,
    });
    renderCard(game);
    pollJobs();
  } catch (reason) {
    setNote(game.gameId, messageOf(reason), true);
    renderCard(game);
  }
}

/**
 * Runs one command for a game and shows its failure under the game.
 * @param {CatalogueGame} game
 * @param {"cancel_install" | "launch_game" | "reveal_game" | "uninstall_game"} command
 * @param {string} done the note on success ("" for none)
 */
async function act(game, command, done) {
  try {
    await window.wexen.invoke(command, { gameId: game.gameId });
    setNote(game.gameId, done, false);
  } catch (reason) {
    setNote(game.gameId, messageOf(reason), true);
  }
}

/** @param {CatalogueGame} game */
function makeCard(game) {
  const template = /** @type {HTMLTemplateElement} */ (byId("card"));
  const fragment = /** @type {DocumentFragment} */ (template.content.cloneNode(true));
  const card = /** @type {HTMLElement} */ (fragment.firstElementChild);
  card.dataset.gameId = game.gameId;
  part(card, ".title").textContent = game.title;
  part(card, ".blurb").textContent = game.blurb;

  part(card, ".install").addEventListener("click", () => install(game));
  part(card, ".cancel").addEventListener("click", async () => {
    await act(game, "cancel_install", "");
    pollJobs();
  });
  const play = /** @type {HTMLButtonElement} */ (part(card, ".play"));
  play.addEventListener("click", async () => {
    play.disabled = true;
    await act(game, "launch_game", "Started " + game.title + ".");
    await refreshInstalled();
    setTimeout(() => { play.disabled = false; }, PLAY_COOLDOWN_MS);
  });
  part(card, ".reveal").addEventListener("click", async () => {
    await act(game, "reveal_game", "");
    renderCard(game);
  });
  part(card, ".uninstall").addEventListener("click", async () => {
    await act(game, "uninstall_game", "");
    const jobs = await window.wexen.invoke("install_status").catch(() => []);
    state.jobs = new Map(jobs.map((job) => [job.gameId, job]));
    await refreshInstalled();
  });
  state.cards.set(game.gameId, card);
  return card;
}

async function showDesktop() {
  const footer = byId("desktop");
  try {
    const info = await window.wexen.invoke("desktop_info");
    footer.textContent = "Wexen Store " + info.appVersion + " · " + info.os + " " + info.arch +
      " (" + info.platform + ") · store address " + info.storeUrl;
  } catch (reason) {
    footer.textContent = messageOf(reason);
    footer.className = "err";
  }
}

async function showUpdate() {
  const line = byId("update");
  try {
    const update = await window.wexen.invoke("check_app_update");
    line.textContent = update.available
      ? "Wexen Store " + update.version + " is available (this is " + update.current + ")." +
        (update.notes ? " " + update.notes : "")
      : "This launcher is up to date (" + update.current + ").";
    line.className = "mute";
  } catch (reason) {
    line.textContent = "The update check failed: " + messageOf(reason);
    line.className = "err";
  }
}

async function start() {
  const status = byId("catalogue-status");
  if (!window.wexen) {
    status.textContent = "Open this page in the Wexen Store launcher: window.wexen is missing.";
    status.className = "err";
    return;
  }
  try {
    const answer = await fetch("catalogue.json", { cache: "no-store" });
    if (!answer.ok) throw new Error("The catalogue could not be loaded (" + answer.status + ")");
    state.catalogue = /** @type {CatalogueGame[]} */ (await answer.json());
  } catch (reason) {
    status.textContent = messageOf(reason);
    status.className = "err";
  }
  byId("catalogue").replaceChildren(...state.catalogue.map(makeCard));
  showDesktop();
  showUpdate();
  await refreshInstalled();
  // A job started before this page loaded (another visit) is followed too.
  pollJobs();
}

start();
