// This shell's side of the bridge, after bridge_relay.js in one function.
// WebView2 has no script world of the launcher's own: the calls go to the
// launcher over the web view's message channel, and the answers and events
// come back on it. Nothing here needs the page's trust: the launcher takes
// the calling document's address from the web view itself, and answers
// only the document that asked.
const channel = window.chrome && window.chrome.webview;
if (!channel) return;
// The calls on their way, by the id they carry to the launcher.
const waiting = new Map();
let nextId = 1;

relayCalls((command, args) => new Promise((resolve) => {
  const id = nextId++;
  waiting.set(id, resolve);
  channel.postMessage({id, command, args});
}));

channel.addEventListener('message', (event) => {
  const data = event.data;
  if (data === null || typeof data !== 'object') return;
  if (data[MARK] === 'reply' && waiting.has(data.id)) {
    const resolve = waiting.get(data.id);
    waiting.delete(data.id);
    resolve(String(data.text));
  } else if (data[MARK] === 'event') {
    deliverEvent(String(data.event), String(data.text));
  }
});
