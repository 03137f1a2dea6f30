// The calls the program makes into the page (page.h). Each runs on the
// page's main thread, where the canvas and the DOM live; the program's
// thread goes on without waiting. The page's script (site/page.js) sets
// Module.zenthorPage before the module loads.
mergeInto(LibraryManager.library, {
  zenthor_page_wake__proxy: 'async',
  zenthor_page_wake: function () { Module.zenthorPage.wake(); },
  zenthor_page_minimized__proxy: 'async',
  zenthor_page_minimized: function (on) { Module.zenthorPage.minimized(on !== 0); },
  zenthor_page_fullscreen__proxy: 'async',
  zenthor_page_fullscreen: function (on) { Module.zenthorPage.fullscreen(on !== 0); },
  zenthor_page_ask_fullscreen__proxy: 'async',
  zenthor_page_ask_fullscreen: function (answer) { Module.zenthorPage.askFullscreen(answer); },
  zenthor_page_ended__proxy: 'async',
  zenthor_page_ended: function (code) { Module.zenthorPage.ended(code); },
});
