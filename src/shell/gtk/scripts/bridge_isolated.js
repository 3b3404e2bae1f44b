// This shell's side of the bridge, after bridge_relay.js in one function.
// Runs in an isolated script world of the top frame only: page scripts
// share the DOM with it but not its variables, so they can neither reach
// the native handler nor change the address sent with each call. Pages talk
// to it with window.postMessage.
const handler = window.webkit.messageHandlers.wexen;
relayCalls((command, args) => handler.postMessage({command, args, href: location.href}));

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
globalThis.__wexenEmit = deliverEvent;
