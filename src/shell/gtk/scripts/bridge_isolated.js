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
  // document, not a frame inside it, and which address it aimed at: only
  // such a press lets the window hand one address to the system's browser
  // or mail program, and only one that this document asked for. Events that
  // page scripts make are not trusted, and a key held down counts once.
  const presses = window.webkit.messageHandlers.wexenPress;
  // The link under the press, or the form that a submit control under it
  // sends; a key press aims where the focus is.
  const aimOf = (event) => {
    const target = event.target instanceof Element ? event.target : null;
    if (!target) return '';
    const link = target.closest('a[href], area[href]');
    if (link) return String(link.href);
    const control = target.closest('button, input');
    if (control && control.form && (control.type === 'submit' || control.type === 'image')) {
      return String(control.formAction || control.form.action);
    }
    return '';
  };
  // Whether a frame of the page holds the focus, which this press is about
  // to take from it.
  const frameHasFocus = () => {
    const active = document.activeElement;
    return active instanceof HTMLIFrameElement || active instanceof HTMLFrameElement ||
        active instanceof HTMLObjectElement || active instanceof HTMLEmbedElement;
  };
  const onPress = (event) => {
    if (!event.isTrusted || event.repeat) return;
    presses.postMessage({aim: aimOf(event), frameHadFocus: frameHasFocus()});
  };
  window.addEventListener('pointerdown', onPress, true);
  window.addEventListener('keydown', onPress, true);

  // Navigations that this document starts itself (its scripts, its links
  // and forms). A frame's navigations are never seen here: a frame's own
  // are events of its own window, and one that another site's frame starts
  // for this window is not announced to it.
  const navigations = window.webkit.messageHandlers.wexenNavigate;
  if (window.navigation) {
    window.navigation.addEventListener('navigate', (event) => {
      if (window.document !== ownDocument) return;
      navigations.postMessage(String(event.destination.url));
    });
  }

  // Called by the launcher to deliver an event. Only events that the page
  // has been allowed to listen to reach it.
  globalThis.__wexenEmit = (event, payloadText) => {
    if (!listened.has(event)) return;
    postToOwnDocument({[MARK]: 'event', event, text: payloadText});
  };
})();
