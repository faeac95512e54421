// Keeps the page and the program for use with no network: every file of
// the page is fetched from the network when there is one (so a rebuilt
// program is picked up at once) and kept; with none, the kept copy is used.
'use strict';

const CACHE = 'veldrix';
const FILES = ['./', 'index.html', 'page.js', 'page.css', 'veldrix.js', 'veldrix.wasm',
               'manifest.webmanifest', 'icon-128.png', 'icon-256.png'];

self.addEventListener('install', (event) => {
  event.waitUntil(caches.open(CACHE).then((cache) => cache.addAll(FILES))
                      .then(() => self.skipWaiting()));
});

self.addEventListener('activate', (event) => {
  event.waitUntil(self.clients.claim());
});

self.addEventListener('fetch', (event) => {
  const request = event.request;
  if (request.method !== 'GET' || new URL(request.url).origin !== self.location.origin) return;
  event.respondWith((async () => {
    const cache = await caches.open(CACHE);
    try {
      const response = await fetch(request);
      if (response.ok) await cache.put(request, response.clone());
      return response;
    } catch (error) {
      const kept = await cache.match(request, {ignoreSearch: true});
      if (kept) return kept;
      throw error;
    }
  })());
});
