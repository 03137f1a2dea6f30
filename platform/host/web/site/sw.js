// Keeps the site for offline use and makes the page cross-origin isolated
// on hosts that cannot send headers: every response of the site passes
// through here and gets the headers that SharedArrayBuffer needs (the
// program's threads share its memory).
//
// The build writes the version (a hash of the other files) and the file
// list in: a new build is a new worker, which fetches the new files whole
// before it takes over and then drops the old version's cache.
const VERSION = '@SITE_VERSION@';
const FILES = @SITE_FILES@;
const PREFIX = 'zenthor-';
const CACHE = PREFIX + VERSION;

self.addEventListener('install', (event) => {
  event.waitUntil((async () => {
    const cache = await caches.open(CACHE);
    // Asked of the host, not taken from the HTTP cache unasked: the files
    // must be this version's (a copy the host confirms costs no download).
    await cache.addAll(FILES.map((f) => new Request(f, { cache: 'no-cache' })));
    await self.skipWaiting();
  })());
});

self.addEventListener('activate', (event) => {
  event.waitUntil((async () => {
    for (const name of await caches.keys())
      if (name.startsWith(PREFIX) && name !== CACHE) await caches.delete(name);
    await self.clients.claim();
  })());
});

function isolated(response) {
  if (response.status === 0) return response;  // opaque: nothing to add to
  const headers = new Headers(response.headers);
  headers.set('Cross-Origin-Opener-Policy', 'same-origin');
  headers.set('Cross-Origin-Embedder-Policy', 'require-corp');
  headers.set('Cross-Origin-Resource-Policy', 'same-origin');
  return new Response(response.body, { status: response.status, statusText: response.statusText, headers });
}

async function respond(request) {
  const url = new URL(request.url);
  if (request.method === 'GET' && url.origin === self.location.origin) {
    const cache = await caches.open(CACHE);
    const kept = await cache.match(request, { ignoreSearch: true, ignoreVary: true });
    if (kept) return isolated(kept);
  }
  return isolated(await fetch(request));
}

self.addEventListener('fetch', (event) => {
  const request = event.request;
  if (request.cache === 'only-if-cached' && request.mode !== 'same-origin') return;
  event.respondWith(respond(request));
});
