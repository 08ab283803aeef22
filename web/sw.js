// The page's service worker: the files of one build, cached on the first visit, so that the game
// loads and plays without a connection afterwards. The cache is named by the build's content
// hash: a new build is a new sw.js, which caches the new files, then removes the old cache.
// (The build writes the hash and the list of files in; the save lives in IndexedDB, not here.)
'use strict';
const CACHE = 'stairfall-@STAIRFALL_BUILD_HASH@';
const FILES = [@STAIRFALL_BUILD_FILES@];

// A name with a content hash in it (stairfall.<hash>.wasm) stands for those bytes only: a new
// build that kept the file takes it from the old build's cache and does not fetch it again.
const HASHED = /\.[0-9a-f]{8,}\.[A-Za-z0-9]+$/;

function keep(cache, file) {
  const kept = HASHED.test(file) ? caches.match(file) : Promise.resolve(undefined);
  // no-cache: revalidated against the server, so the cache holds this build's bytes (a 304
  // reuses what the page has just downloaded).
  return kept.then((hit) => (hit ? cache.put(file, hit) : cache.add(new Request(file, { cache: 'no-cache' }))));
}

self.addEventListener('install', (event) => {
  // One missing file fails the whole install, and the page goes on working from the network.
  event.waitUntil(
    caches.open(CACHE)
      .then((cache) => Promise.all(FILES.map((f) => keep(cache, f))))
      .then(() => self.skipWaiting(), (err) => caches.delete(CACHE).then(() => { throw err; })),
  );
});

self.addEventListener('activate', (event) => {
  event.waitUntil(
    caches.keys()
      .then((keys) => Promise.all(keys.filter((k) => k.startsWith('stairfall-') && k !== CACHE).map((k) => caches.delete(k))))
      .then(() => self.clients.claim()),
  );
});

function atScope(request) {
  return new URL(request.url).pathname === new URL(self.registration.scope).pathname;
}

self.addEventListener('fetch', (event) => {
  const request = event.request;
  if (request.method !== 'GET' || new URL(request.url).origin !== self.location.origin) return;
  // The page's flags are in its query (?seed=3); the file is the same. The folder's address
  // (a start from the home screen) is the page.
  event.respondWith(
    caches.open(CACHE).then((cache) =>
      cache.match(request, { ignoreSearch: true })
        .then((hit) => hit || (atScope(request) ? cache.match('index.html') : undefined))
        .then((hit) => hit || fetch(request))),
  );
});
