// A page script that calls the bridge wrongly: the type check must refuse it,
// which shows that the declarations really bind the demo store's calls.
// @ts-check
window.wexen.invoke("launch_game", { gameId: 42 });
