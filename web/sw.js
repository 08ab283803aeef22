// The page's service worker: the files of one build, cached on the first visit, so that the game
// loads and plays without a connection afterwards. The cache is named by the build's content
// hash: a new build is a new sw.js, which caches the new files, then removes the old cache.
// (The build writes the hash and the list of files in, each with its size and SHA-256; the save
// lives in IndexedDB, not here.)
//
// A copy in the cache can go bad (cut short by a full disk, a cache cleared under the page): what
// the worker hands out is checked against the list first. A bad or missing copy is fetched again
// when the network is there and kept once it matches; a deleted cache is filled again the same
// way. Offline, a bad copy is not handed out: the page shows its error box, whose Reload asks the
// worker to mend the cache (a 'mend' message) before loading again.
'use strict';
const CACHE = 'stairfall-@STAIRFALL_BUILD_HASH@';
const FILES = [
  @STAIRFALL_BUILD_FILES@
];

// A name with a content hash in it (stairfall.<hash>.wasm) stands for those bytes only: a new
// build that kept the file takes it from the old build's cache and does not fetch it again.
const HASHED = /\.[0-9a-f]{8,}\.[A-Za-z0-9]+$/;

const scopePath = () => new URL(self.registration.scope).pathname;
const addressOf = (file) => new URL(file.url, self.registration.scope).href;

// The listed file a request is for: the page's flags are in its query (?seed=3), the folder's
// address (a start from the home screen) is the page.
function listedFile(request) {
  const path = new URL(request.url).pathname;
  const name = path === scopePath() ? 'index.html' : path.slice(scopePath().length);
  return FILES.find((f) => f.url === name);
}

async function sha256(bytes) {
  const digest = await crypto.subtle.digest('SHA-256', bytes);
  return Array.from(new Uint8Array(digest), (b) => b.toString(16).padStart(2, '0')).join('');
}

// True when `response` holds exactly the listed bytes of `file`.
async function matches(response, file) {
  if (!response || !response.ok) return false;
  const bytes = await response.clone().arrayBuffer();
  return bytes.byteLength === file.size && (await sha256(bytes)) === file.sha256;
}

// The network's copy, kept in the cache when it is this build's; null when there is no network.
async function fetchAndKeep(cache, file) {
  let fresh;
  try {
    fresh = await fetch(new Request(addressOf(file), { cache: 'no-cache' }));
  } catch (err) {
    return null;
  }
  if (await matches(fresh, file)) await cache.put(addressOf(file), fresh.clone());
  return fresh;
}

// A good copy of `file`: the cached one when it matches, else one fetched again.
async function goodCopy(cache, file) {
  const hit = await cache.match(addressOf(file));
  if (hit && (await matches(hit, file))) return hit;
  if (hit) await cache.delete(addressOf(file));
  const fresh = await fetchAndKeep(cache, file);
  if (fresh) return fresh;
  return new Response('', { status: 503, statusText: `Stairfall's offline copy of ${file.url} is damaged or missing` });
}

// Every listed file checked, the bad and missing ones fetched again. Answers how many were mended
// and how many are still bad.
async function mend() {
  const cache = await caches.open(CACHE);
  let mended = 0;
  let bad = 0;
  for (const file of FILES) {
    const hit = await cache.match(addressOf(file));
    if (hit && (await matches(hit, file))) continue;
    if (hit) await cache.delete(addressOf(file));
    const fresh = await fetchAndKeep(cache, file);
    if (fresh && (await matches(fresh, file))) ++mended;
    else ++bad;
  }
  return { mended, bad };
}

// Into the new cache at install: a hashed file from an older build's cache when its copy there
// is whole, else from the network. no-cache: revalidated against the server, so the cache holds
// this build's bytes (a 304 reuses what the page has just downloaded).
async function keep(cache, file) {
  const kept = HASHED.test(file.url) ? await caches.match(addressOf(file)) : undefined;
  if (kept && (await matches(kept, file))) return cache.put(addressOf(file), kept);
  return cache.add(new Request(file.url, { cache: 'no-cache' }));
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

self.addEventListener('fetch', (event) => {
  const request = event.request;
  if (request.method !== 'GET' || new URL(request.url).origin !== self.location.origin) return;
  const file = listedFile(request);
  if (!file) {
    event.respondWith(caches.open(CACHE).then((cache) => cache.match(request, { ignoreSearch: true }))
      .then((hit) => hit || fetch(request)));
    return;
  }
  event.respondWith(caches.open(CACHE).then((cache) => goodCopy(cache, file)));
  // Loading the page: the rest of the build is checked as well, so that a cache that was
  // emptied is whole again before the next offline visit.
  if (request.mode === 'navigate') event.waitUntil(mend().catch(() => {}));
});

self.addEventListener('message', (event) => {
  if (!event.data || event.data.type !== 'mend') return;
  const reply = event.ports && event.ports[0];
  event.waitUntil(mend().then(
    (result) => reply && reply.postMessage(result),
    (err) => reply && reply.postMessage({ mended: 0, bad: -1, error: String(err) })));
});
