// The page's offline copy: every file of the game is kept in a cache when the page is first
// loaded. The game's own files are asked for by addresses that carry a digest of their content
// (index.wasm?v=..., written by the build into the page and into this script): such an address
// names one content for good, so whatever the browser holds for it is right, and a new build,
// whose page names new addresses, is never answered with an old build's files. The page itself
// and the few files without a digest (icons, manifest) go to the network first (a new build is
// picked up at once) and fall back to the copy when there is no network.
'use strict';
// The build writes each file's digest over `BUILD`; the cache is named after them, so a new
// build's worker starts a new cache and drops the old one once it takes over.
const VERSIONED = ['index.js?v=BUILD', 'index.wasm?v=BUILD', 'index.data?v=BUILD',
                   'leaderboard.js?v=BUILD'];
const CACHE = 'upshot-' + VERSIONED.map((name) => name.split('?v=')[1]).join('-');
const FILES = ['./', 'index.html', 'manifest.webmanifest', 'icon.svg', 'icon-192.png',
               'icon-512.png'].concat(VERSIONED);

self.addEventListener('install', (event) => {
  event.waitUntil(caches.open(CACHE).then((cache) => cache.addAll(FILES)).then(() => self.skipWaiting()));
});

self.addEventListener('activate', (event) => {
  event.waitUntil(caches.keys()
    .then((names) => Promise.all(names.filter((n) => n !== CACHE).map((n) => caches.delete(n))))
    // The page's own request goes out while the worker starts, not after it.
    .then(() => self.registration.navigationPreload && self.registration.navigationPreload.enable())
    .then(() => self.clients.claim()));
});

// The network's answer, kept in the copy when it is good.
function fromNetwork(event, answer) {
  return answer.then((response) => {
    if (response.ok) {
      const copy = response.clone();
      event.waitUntil(caches.open(CACHE).then((cache) => cache.put(event.request, copy)));
    }
    return response;
  });
}

self.addEventListener('fetch', (event) => {
  const request = event.request;
  const url = new URL(request.url);
  if (request.method !== 'GET' || url.origin !== self.location.origin) return;
  // The leaderboard's answers are live: an old rank is never shown as today's.
  if (url.pathname.includes('/api/')) return;
  if (url.searchParams.has('v')) {
    // The browser's own cache answers without asking the server whether its copy is still
    // good (it is: the address names its content), and reading it does not hold up the saved
    // data's read, as this worker's copy would (the two share the browser's storage; measured
    // on a returning start). The worker's copy answers when there is neither; the copy holds
    // the decoded body, so the coding the request accepts does not matter there.
    event.respondWith(fetch(request, { cache: 'force-cache' })
      .catch(() => caches.match(request, { ignoreVary: true })
        .then((cached) => cached || Response.error())));
    return;
  }
  const answer = request.mode === 'navigate' && event.preloadResponse
      ? event.preloadResponse.then((preloaded) => preloaded || fetch(request)) : fetch(request);
  event.respondWith(fromNetwork(event, answer).catch(() => caches.match(request, { ignoreSearch: true })
    .then((cached) => cached || Response.error())));
});
