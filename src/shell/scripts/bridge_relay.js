// The launcher's side of the calls that window.wexen (bridge_page.js) posts
// to its own window, the same in every shell. It is no script on its own:
// each shell runs it in front of its own side of the bridge, both inside one
// function (app::launcher_side_script), and its own side hands relayCalls
// its way to the launcher and passes the launcher's events to deliverEvent.
'use strict';
const MARK = '__wexen';
const LISTEN = 'listen_event';
// The events that the launcher let this document listen to.
const listened = new Set();

// The document this script was started for. The window object outlives
// it: once the window shows the next page, possibly of another site, an
// answer or event still on its way belongs to no one and is dropped.
const ownDocument = document;
// An opaque origin ("null") cannot be named; "/" stands for the origin of
// this script's own document then.
const ownOrigin = location.origin === 'null' ? '/' : location.origin;

const refusal = (command) => 'Command ' + command + ' not allowed by ACL';
const failure = (error) => JSON.stringify({ok: false, error: String(error && error.message)});

const postToOwnDocument = (message) => {
  if (window.document !== ownDocument) return;
  window.postMessage(message, ownOrigin);
};

const answer = (id, text) => postToOwnDocument({[MARK]: 'reply', id, text});

// Passes each call of this document's window.wexen to `send(command,
// argsText)`, a promise of the launcher's answer text, and the answer back.
const relayCalls = (send) => {
  window.addEventListener('message', (event) => {
    const data = event.data;
    if (data === null || typeof data !== 'object' || data[MARK] !== 'call') return;
    const id = data.id;
    const command = String(data.command);
    // Only the top frame's own page has the bridge. A frame inside it is
    // another page, perhaps of another origin, that the grants do not name.
    if (event.source !== window) {
      // Answered in the same task, before the frame can move on; its origin
      // may be opaque, so no target origin can name it.
      if (event.source) {
        event.source.postMessage(
            {[MARK]: 'reply', id, text: JSON.stringify({ok: false, error: refusal(command)})}, '*');
      }
      return;
    }
    let args;
    try {
      args = JSON.stringify(data.args === undefined || data.args === null ? {} : data.args);
    } catch (error) {
      answer(id, failure(error));
      return;
    }
    const listensTo = command === LISTEN && data.args ? String(data.args.event) : null;
    send(command, args).then(
        (text) => {
          if (listensTo !== null) {
            try {
              if (JSON.parse(text).ok) listened.add(listensTo);
            } catch (error) {
              // An unreadable answer grants nothing; the page is told so.
            }
          }
          answer(id, text);
        },
        (error) => answer(id, failure(error)));
  });
};

// Hands one event of the launcher's to the page, if it may listen to it.
const deliverEvent = (event, text) => {
  if (!listened.has(event)) return;
  postToOwnDocument({[MARK]: 'event', event, text});
};
