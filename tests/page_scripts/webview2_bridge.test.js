// window.wexen in the Windows shell: the shared page side (bridge_page.js)
// behind the launcher's side (the shared relay, bridge_relay.js, and this
// shell's own bridge_webview2.js in one function), as the shell adds them
// to every document, run against a fake window whose web view
// channel records what reaches the launcher.
'use strict';
const {test} = require('node:test');
const assert = require('node:assert');
const fs = require('node:fs');
const path = require('node:path');
const vm = require('node:vm');

const shell = path.join(__dirname, '..', '..', 'src', 'shell');
const read = (file) => fs.readFileSync(path.join(shell, file), 'utf8');
// As src/shell/win32/page_script.cc puts them together (the launcher's side
// as app::launcher_side_script wraps it).
const launcherSide = '(() => {\n' + read('scripts/bridge_relay.js') + '\n' +
    read('win32/scripts/bridge_webview2.js') + '\n})();\n';
const script = 'if (window === window.top) {\n' + launcherSide + read('scripts/bridge_page.js') +
    '\n}\n';

// One document in a fake window. `top` false: the document of a frame.
function page({top = true} = {}) {
  const queued = [];
  const listeners = [];
  const channelListeners = [];
  const toLauncher = [];
  const win = {
    document: {addEventListener() {}},
    location: {origin: 'https://store.wexen.example', href: 'https://store.wexen.example/'},
    addEventListener(type, listener) {
      if (type === 'message') listeners.push(listener);
    },
    // Delivered later, as a browser does; copied, as structured cloning does.
    postMessage(data, origin) {
      queued.push({data: JSON.parse(JSON.stringify(data)), source: self, origin});
    },
    chrome: {
      webview: {
        postMessage(message) {
          toLauncher.push(JSON.parse(JSON.stringify(message)));
        },
        addEventListener(type, listener) {
          if (type === 'message') channelListeners.push(listener);
        },
      },
    },
  };
  win.window = win;
  const context = vm.createContext(win);
  // The window as the page's scripts see it: the context's own global.
  const self = vm.runInContext('globalThis', context);
  win.top = top ? self : {};
  vm.runInContext(script, context);
  return {
    win,
    toLauncher,
    // A message that another window (a frame) posts to this one.
    postFrom(source, data) {
      queued.push({data, source});
    },
    // A message from the launcher, as PostWebMessageAsJson delivers it.
    fromLauncher(message) {
      for (const listener of channelListeners) listener({data: message});
    },
    // Delivers every queued window message and lets promises settle.
    async settle() {
      for (let round = 0; round < 5; ++round) {
        while (queued.length > 0) {
          const event = queued.shift();
          for (const listener of listeners) listener(event);
        }
        await new Promise(setImmediate);
      }
    },
  };
}

// What a promise of the page came to, in plain values of this realm; taken
// at once, so that no rejection goes unhandled meanwhile.
const outcome = (promise) => Promise.resolve(promise).then(
    (value) => ({value: JSON.parse(JSON.stringify(value === undefined ? null : value))}),
    (error) => ({error}));

const reply = (id, answer) => ({__wexen: 'reply', id, text: JSON.stringify(answer)});

test('a call reaches the launcher with its arguments as JSON text and its answer resolves', async () => {
  const p = page();
  const answered = outcome(p.win.wexen.invoke('installed_games', {filter: 'all'}));
  await p.settle();
  assert.deepStrictEqual(p.toLauncher,
                         [{id: 1, command: 'installed_games', args: '{"filter":"all"}'}]);
  p.fromLauncher(reply(1, {ok: true, value: [{id: 'a'}]}));
  await p.settle();
  assert.deepStrictEqual(await answered, {value: [{id: 'a'}]});
});

test('a refusal rejects with the launcher\'s text; calls without arguments send {}', async () => {
  const p = page();
  const answered = outcome(p.win.wexen.invoke('reveal_game'));
  await p.settle();
  assert.strictEqual(p.toLauncher[0].args, '{}');
  p.fromLauncher(reply(p.toLauncher[0].id, {ok: false, error: 'Command reveal_game not allowed by ACL'}));
  await p.settle();
  assert.deepStrictEqual(await answered, {error: 'Command reveal_game not allowed by ACL'});
});

test('events reach only listeners that the launcher allowed, and only events listened to', async () => {
  const p = page();
  const seen = [];
  const record = (event) => seen.push(JSON.parse(JSON.stringify(event)));
  const allowed = p.win.wexen.listen('install-progress', record);
  const refused = outcome(p.win.wexen.listen('app-update-available', record));
  await p.settle();
  assert.deepStrictEqual(p.toLauncher.map((m) => [m.command, m.args]), [
    ['listen_event', '{"event":"install-progress"}'],
    ['listen_event', '{"event":"app-update-available"}'],
  ]);
  p.fromLauncher(reply(1, {ok: true, value: null}));
  p.fromLauncher(reply(2, {ok: false, error: 'not allowed'}));
  await p.settle();
  assert.strictEqual(typeof (await allowed), 'function');
  assert.deepStrictEqual(await refused, {error: 'not allowed'});
  p.fromLauncher({__wexen: 'event', event: 'app-update-available', text: '{"version":"9"}'});
  p.fromLauncher({__wexen: 'event', event: 'install-progress', text: '{"gameId":"a"}'});
  await p.settle();
  assert.deepStrictEqual(seen, [{event: 'install-progress', payload: {gameId: 'a'}}]);
});

test('an answer for no call of this document is dropped', async () => {
  const p = page();
  p.fromLauncher(reply(7, {ok: true, value: 1}));
  await p.settle();
  assert.deepStrictEqual(p.toLauncher, []);
});

test('a frame has no bridge, and its calls to the top page are refused there', async () => {
  const frame = page({top: false});
  assert.strictEqual(frame.win.wexen, undefined);

  const p = page();
  const frameAnswers = [];
  const frameWindow = {postMessage: (data) => frameAnswers.push(JSON.parse(JSON.stringify(data)))};
  p.postFrom(frameWindow, {__wexen: 'call', id: 3, command: 'installed_games', args: {}});
  await p.settle();
  assert.deepStrictEqual(p.toLauncher, []);
  assert.deepStrictEqual(frameAnswers, [{
    __wexen: 'reply',
    id: 3,
    text: JSON.stringify({ok: false, error: 'Command installed_games not allowed by ACL'}),
  }]);
});
