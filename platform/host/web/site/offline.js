// The service worker keeps the site for the next visit, offline too, and
// isolates the page where the host sends no headers. One registration,
// asked for by page.js: at once where the page cannot run without the
// worker, else once the module is in, so that the worker's copy of the site
// does not slow the first start.
window.zenthorWorker = {
  usable: 'serviceWorker' in navigator && window.isSecureContext,
  registration: null,
  register() {
    if (!this.registration) this.registration = navigator.serviceWorker.register('sw.js');
    return this.registration;
  },
};
