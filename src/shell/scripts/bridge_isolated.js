// The launcher's side of the script bridge. Runs in an isolated script world
// of the top frame only: page scripts share the DOM with it but not its
// variables, so they can neither reach the native handler nor change the
// address sent with each call. Pages talk to it with window.postMessage.
(() => {
  'use strict';
  const MARK = '__wexen';
  const LISTEN = 'listen_event';
  const handler = window.webkit.messageHandlers.wexen;
  const listened = new Set();

  // The document this script was started for. The window object outlives
  // it: once the window shows the next page, possibly of another site, an
  // answer or event still on its way belongs to no one and is dropped.
  const ownDocument = document;
  // An opaque origin ("null") cannot be named; "/" stands for the origin of
  // this script's own document then.
  const ownOrigin = location.origin === 'null' ? '/' : location.origin;

  const refusal = (command) => 'Command ' + command + ' not allowed by ACL';

  const postToOwnDocument = (message) => {
    if (window.document !== ownDocument) return;
    window.postMessage(message, ownOrigin);
  };

  const answer = (id, text) => postToOwnDocument({[MARK]: 'reply', id, text});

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
      answer(id, JSON.stringify({ok: false, error: String(error && error.message)}));
      return;
    }
    handler.postMessage({command, args, href: location.href}).then(
        (text) => {
          if (command === LISTEN && JSON.parse(text).ok && data.args) {
            listened.add(String(data.args.event));
          }
          answer(id, text);
        },
        (error) => {
          answer(id, JSON.stringify({ok: false, error: String(error && error.message)}));
        });
  });

  // Tells the launcher that a press of the player's reached this page's own
  // document, not a frame inside it: only such a press lets the window hand
  // one address to the system's browser or mail program. Events that page
  // scripts make are not trusted, and a key held down counts once.
  const presses = window.webkit.messageHandlers.wexenPress;
  const onPress = (event) => {
    if (event.isTrusted && !event.repeat) presses.postMessage(null);
  };
  window.addEventListener('pointerdown', onPress, true);
  window.addEventListener('keydown', onPress, true);

  // Called by the launcher to deliver an event. Only events that the page
  // has been allowed to listen to reach it.
  globalThis.__wexenEmit = (event, payloadText) => {
    if (!listened.has(event)) return;
    postToOwnDocument({[MARK]: 'event', event, text: payloadText});
  };
})();
