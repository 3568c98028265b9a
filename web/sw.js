// Keeps the site's files so the demo plays again without a network. Installed, it stores every
// file the site's list (files.json) names; after that each request asks the server first
// (revalidating, so a file changed there replaces the kept one at once) and answers from the
// kept copy only when the server cannot be reached. A new list, which the page asks for at
// every visit, brings in the files it adds and drops those it no longer names.
'use strict';

const CACHE = 'vook-site';
const LIST = 'files.json';
const address = (path) => new URL(path, self.registration.scope).href;

// The addresses a list keeps: the page itself, the list and every file it names.
const keptBy = (list) => new Set(['./', LIST, ...list.map(([path]) => path)].map(address));

async function keptList(cache) {
  const kept = await cache.match(address(LIST));
  return kept ? keptBy(await kept.json()) : new Set();
}

// Takes `list` as the site's: stores what it names and the cache lacks, drops what it does
// not name.
async function adopt(cache, list) {
  const wanted = keptBy(list);
  const have = new Set((await cache.keys()).map((request) => request.url));
  await cache.addAll([...wanted].filter((url) => !have.has(url) && url !== address(LIST)));
  for (const url of have) {
    if (!wanted.has(url)) await cache.delete(url);
  }
}

self.addEventListener('install', (event) => {
  event.waitUntil((async () => {
    const response = await fetch(LIST, { cache: 'no-cache' });
    if (!response.ok) throw new Error(`${LIST}: ${response.status}`);
    const cache = await caches.open(CACHE);
    await adopt(cache, await response.clone().json());
    await cache.put(address(LIST), response);
    await self.skipWaiting();
  })());
});

self.addEventListener('activate', (event) => {
  event.waitUntil(self.clients.claim());
});

async function answer(event) {
  const request = event.request;
  const url = new URL(request.url);
  url.search = '';
  const key = url.href;
  try {
    const response = await fetch(request, { cache: 'no-cache' });
    if (response.status === 200) {
      const cache = await caches.open(CACHE);
      if (key === address(LIST)) {
        const read = response.clone();
        const kept = response.clone();
        event.waitUntil(read.json().then((list) => adopt(cache, list)).then(() => cache.put(key, kept)));
      } else if ((await keptList(cache)).has(key)) {
        const copy = response.clone();
        event.waitUntil(cache.put(key, copy));
      }
    }
    return response;
  } catch (error) {
    const cache = await caches.open(CACHE);
    const kept = (await cache.match(key)) ||
      (request.mode === 'navigate' ? await cache.match(address('./')) : undefined);
    if (kept) return kept;
    throw error;
  }
}

self.addEventListener('fetch', (event) => {
  const url = new URL(event.request.url);
  if (event.request.method !== 'GET' || url.origin !== self.location.origin) return;
  event.respondWith(answer(event));
});
