// window.wexen for the page: turns invoke and listen into messages for the
// launcher's isolated bridge script and its answers back into promises.
(() => {
  'use strict';
  if (window.wexen) return;
  const MARK = '__wexen';
  const waiting = new Map();
  const handlers = new Map();
  let nextId = 1;

  window.addEventListener('message', (event) => {
    const data = event.data;
    if (event.source !== window || data === null || typeof data !== 'object') return;
    if (data[MARK] === 'reply' && waiting.has(data.id)) {
      const {resolve, reject} = waiting.get(data.id);
      waiting.delete(data.id);
      let answer;
      try {
        answer = JSON.parse(data.text);
      } catch (error) {
        reject('The launcher sent an unreadable answer');
        return;
      }
      if (answer.ok) resolve(answer.value); else reject(answer.error);
    } else if (data[MARK] === 'event') {
      const payload = JSON.parse(data.text);
      for (const handler of handlers.get(data.event) || []) handler({event: data.event, payload});
    }
  });

  const invoke = (command, args) => new Promise((resolve, reject) => {
    const id = nextId++;
    waiting.set(id, {resolve, reject});
    try {
      window.postMessage({[MARK]: 'call', id, command, args}, '*');
    } catch (error) {
      waiting.delete(id);
      reject(String(error && error.message));
    }
  });

  const listen = (event, handler) =>
      invoke('listen_event', {event: String(event)}).then(() => {
        if (!handlers.has(event)) handlers.set(event, []);
        handlers.get(event).push(handler);
        return () => {
          const list = handlers.get(event) || [];
          const at = list.indexOf(handler);
          if (at >= 0) list.splice(at, 1);
        };
      });

  // New-window link clicks (target "_blank", or Ctrl/Shift held) for web and
  // mail addresses go to the opener's command, which no page is granted: the
  // click is cancelled and nothing opens.
  document.addEventListener('click', (event) => {
    const link = event.target instanceof Element ? event.target.closest('a[href]') : null;
    if (!link) return;
    if (link.target !== '_blank' && !event.ctrlKey && !event.shiftKey) return;
    if (!/^(https?|mailto|tel):$/.test(link.protocol)) return;
    event.preventDefault();
    invoke('open_url', {url: link.href}).catch(() => {});
  }, true);

  Object.defineProperty(window, 'wexen', {
    value: Object.freeze({invoke, listen}),
    enumerable: false,
    configurable: false,
    writable: false,
  });
})();
