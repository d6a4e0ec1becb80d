// The page's offline copy: every file of the game is kept in a cache when the page is first
// loaded, and refreshed whenever the network serves it again. Requests go to the network first
// (a new build is picked up at once) and fall back to the cache when there is none.
'use strict';
const CACHE = 'upshot-v1';
const FILES = ['./', 'index.html', 'index.js', 'index.wasm', 'index.data', 'manifest.webmanifest',
               'icon.svg', 'icon-192.png', 'icon-512.png', 'leaderboard.js'];

self.addEventListener('install', (event) => {
  event.waitUntil(caches.open(CACHE).then((cache) => cache.addAll(FILES)).then(() => self.skipWaiting()));
});

self.addEventListener('activate', (event) => {
  event.waitUntil(caches.keys()
    .then((names) => Promise.all(names.filter((n) => n !== CACHE).map((n) => caches.delete(n))))
    .then(() => self.clients.claim()));
});

self.addEventListener('fetch', (event) => {
  const request = event.request;
  if (request.method !== 'GET' || new URL(request.url).origin !== self.location.origin) return;
  // The leaderboard's answers are live: an old rank is never shown as today's.
  if (new URL(request.url).pathname.includes('/api/')) return;
  event.respondWith(fetch(request).then((response) => {
    if (response.ok) {
      const copy = response.clone();
      caches.open(CACHE).then((cache) => cache.put(request, copy));
    }
    return response;
  }).catch(() => caches.match(request, { ignoreSearch: true })
    .then((cached) => cached || Response.error())));
});
