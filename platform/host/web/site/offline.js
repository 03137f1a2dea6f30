// The service worker keeps the site for the next visit, offline too. Where
// the host sends no isolation headers page.js registers it first, as the
// page needs it to run at all; registering again is a no-op.
if ('serviceWorker' in navigator && window.isSecureContext) {
  window.addEventListener('load', () => navigator.serviceWorker.register('sw.js').catch(() => {}));
}
