// The launcher's side of the script bridge in WebView2, which has no script
// world of the launcher's own: it passes the calls that window.wexen posts
// to this window on to the launcher over the web view's message channel,
// and the answers and events back. Nothing here needs the page's trust: the
// launcher takes the calling document's address from the web view itself,
// and answers only the document that asked.
(() => {
  'use strict';
  const MARK = '__wexen';
  const LISTEN = 'listen_event';
  const channel = window.chrome && window.chrome.webview;
  if (!channel) return;
  const listened = new Set();
  // The calls on their way, by the id they carry to the launcher.
  const waiting = new Map();
  let nextId = 1;

  // The document this script was started for; see bridge_page.js.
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
    const callId = nextId++;
    const listensTo = command === LISTEN && data.args ? String(data.args.event) : null;
    waiting.set(callId, {id, listensTo});
    channel.postMessage({id: callId, command, args});
  });

  channel.addEventListener('message', (event) => {
    const data = event.data;
    if (data === null || typeof data !== 'object') return;
    if (data[MARK] === 'reply' && waiting.has(data.id)) {
      const call = waiting.get(data.id);
      waiting.delete(data.id);
      if (call.listensTo !== null) {
        try {
          if (JSON.parse(data.text).ok) listened.add(call.listensTo);
        } catch (error) {
          // An unreadable answer grants nothing; the page is told below.
        }
      }
      answer(call.id, String(data.text));
    } else if (data[MARK] === 'event' && listened.has(data.event)) {
      // Only events that the page has been allowed to listen to reach it.
      postToOwnDocument({[MARK]: 'event', event: data.event, text: String(data.text)});
    }
  });
})();
