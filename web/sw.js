// Keeps the site's files so the demo plays again without a network. Installed, it stores every
// file files.js lists; after that each request asks the server first (revalidating, so a file
// changed there replaces the kept one at once) and answers from the kept copy only when the
// server cannot be reached.
'use strict';

importScripts('files.js');

const CACHE = 'vook-site';
const KEPT = ['./', 'files.js', ...SITE_FILES.map(([path]) => path)];
const keptUrls = new Set(KEPT.map((path) => new URL(path, self.registration.scope).href));

self.addEventListener('install', (event) => {
  event.waitUntil(caches.open(CACHE).then((cache) => cache.addAll(KEPT)).then(() => self.skipWaiting()));
});

// Files the site no longer lists are dropped.
self.addEventListener('activate', (event) => {
  event.waitUntil((async () => {
    const cache = await caches.open(CACHE);
    for (const request of await cache.keys()) {
      if (!keptUrls.has(request.url)) await cache.delete(request);
    }
    await self.clients.claim();
  })());
});

async function answer(event) {
  const request = event.request;
  const url = new URL(request.url);
  url.search = '';
  const key = url.href;
  try {
    const response = await fetch(request, { cache: 'no-cache' });
    if (response.status === 200 && keptUrls.has(key)) {
      const copy = response.clone();
      event.waitUntil(caches.open(CACHE).then((cache) => cache.put(key, copy)));
    }
    return response;
  } catch (error) {
    const cache = await caches.open(CACHE);
    const kept = (await cache.match(key)) ||
      (request.mode === 'navigate' ? await cache.match(new URL('./', self.registration.scope).href) : undefined);
    if (kept) return kept;
    throw error;
  }
}

self.addEventListener('fetch', (event) => {
  const url = new URL(event.request.url);
  if (event.request.method !== 'GET' || url.origin !== self.location.origin) return;
  event.respondWith(answer(event));
});
