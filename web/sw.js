// The page's service worker: the files of one build, cached on the first visit, so that the game
// loads and plays without a connection afterwards. The cache is named by the build's content
// hash: a new build is a new sw.js, which caches the new files, then removes the old cache.
// (The build writes the hash and the list of files in, each with its size and SHA-256; the save
// lives in IndexedDB, not here.)
//
// A copy in the cache can go bad (cut short by a full disk, a cache cleared under the page): what
// the worker hands out is checked against the list first. A bad or missing copy is fetched again
// when the network is there and kept once it matches. Once a page has loaded it asks the worker
// to check the whole copy (a 'check' message), so that a deleted cache is whole again before the
// next offline visit. Offline, a bad copy is not handed out: the page shows its error box, whose
// Reload asks the worker to mend the cache (a 'mend' message) before loading again.
//
// A worker that a new build's worker is replacing steps aside: it answers page loads from the
// network (from its cache only when there is no network), hashes nothing, and neither creates nor
// fills a cache; its checking stops. So a reload then gets the new build's page at once, and the
// new worker takes over without waiting for the old one's work.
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

// True once a newer worker has been found for this scope (installing or installed), or this one
// is no longer the one in charge.
function beingReplaced() {
  const reg = self.registration;
  if (reg.installing || reg.waiting) return true;
  const me = self.serviceWorker;
  return !!me && (me.state === 'redundant' || (!!reg.active && reg.active !== me));
}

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

// This build's cache, or null when it is gone or this worker is stepping aside: only a worker in
// charge may create its cache again (caches.open creates a missing one).
async function ownCache() {
  if (beingReplaced()) return null;
  return caches.open(CACHE);
}
// This build's copy of a request, never creating the cache.
const cached = (request) => caches.match(request, { cacheName: CACHE, ignoreSearch: true });

// The network's copy, kept in the cache when it is this build's; null when there is no network.
async function fetchAndKeep(file) {
  let fresh;
  try {
    fresh = await fetch(new Request(addressOf(file), { cache: 'no-cache' }));
  } catch (err) {
    return null;
  }
  if (await matches(fresh, file)) {
    const cache = await ownCache();
    if (cache) await cache.put(addressOf(file), fresh.clone());
  }
  return fresh;
}

// A good copy of `file`: the cached one when it matches, else one fetched again.
async function goodCopy(file) {
  const hit = await cached(addressOf(file));
  if (hit && (await matches(hit, file))) return hit;
  if (hit) {
    const cache = await ownCache();
    if (cache) await cache.delete(addressOf(file));
  }
  const fresh = await fetchAndKeep(file);
  if (fresh) return fresh;
  return new Response('', { status: 503, statusText: `Stairfall's offline copy of ${file.url} is damaged or missing` });
}

// Stepping aside: the network first for the page, the cache as it is for the rest (the old page
// still loads its own build's files), nothing checked and nothing kept.
async function asItIs(request, file) {
  if (request.mode === 'navigate') {
    try {
      return await fetch(request);
    } catch (err) {
      const hit = await cached(file ? addressOf(file) : request);
      if (hit) return hit;
      throw err;
    }
  }
  return (await cached(request)) || fetch(request);
}

// Every listed file checked, the bad and missing ones fetched again; it stops as soon as a newer
// worker is found. Answers how many were mended and how many are still bad.
async function mend() {
  let mended = 0;
  let bad = 0;
  for (const file of FILES) {
    if (beingReplaced()) return { mended, bad, stopped: true };
    const hit = await cached(addressOf(file));
    if (hit && (await matches(hit, file))) continue;
    const cache = await ownCache();
    if (!cache) return { mended, bad, stopped: true };
    if (hit) await cache.delete(addressOf(file));
    const fresh = await fetchAndKeep(file);
    if (fresh && (await matches(fresh, file))) ++mended;
    else ++bad;
  }
  return { mended, bad, stopped: false };
}

// Into the new cache at install, each file only once it is checked against the list: a hashed
// file from an older build's cache when its copy there is whole, else from the network. no-cache:
// revalidated against the server, so the cache holds this build's bytes (a 304 reuses what the
// page has just downloaded).
async function keep(cache, file) {
  const kept = HASHED.test(file.url) ? await caches.match(addressOf(file)) : undefined;
  if (kept && (await matches(kept, file))) return cache.put(addressOf(file), kept);
  const fresh = await fetch(new Request(addressOf(file), { cache: 'no-cache' }));
  if (!(await matches(fresh, file))) {
    throw new Error(`${file.url}: the server's copy is not this build's (${fresh.status}, expected ${file.size} bytes)`);
  }
  return cache.put(addressOf(file), fresh);
}

self.addEventListener('install', (event) => {
  // One missing or wrong file fails the whole install, and the page goes on working from the
  // network (or from the build before).
  event.waitUntil(
    caches.open(CACHE)
      .then((cache) => Promise.all(FILES.map((f) => keep(cache, f))))
      .then(() => self.skipWaiting(), (err) => caches.delete(CACHE).then(() => { throw err; })),
  );
});

// Activating takes charge of the open pages at once; the older builds' caches go after that,
// without holding the activation (a deletion can wait for the old build's pages to let go of
// what they still read from it, and a page load that comes meanwhile would wait for it too).
// Whatever is left is deleted at the next activation.
self.addEventListener('activate', (event) => {
  event.waitUntil(self.clients.claim());
  caches.keys()
    .then((keys) => Promise.all(keys.filter((k) => k.startsWith('stairfall-') && k !== CACHE).map((k) => caches.delete(k))))
    .catch(() => {});
});

self.addEventListener('fetch', (event) => {
  const request = event.request;
  if (request.method !== 'GET' || new URL(request.url).origin !== self.location.origin) return;
  const file = listedFile(request);
  if (beingReplaced()) {
    event.respondWith(asItIs(request, file));
    return;
  }
  if (!file) {
    event.respondWith(cached(request).then((hit) => hit || fetch(request)));
    return;
  }
  event.respondWith(goodCopy(file));
});

// 'check': a page has loaded, the whole copy is checked (and what is missing kept again).
// 'mend': the same, asked by the error box's Reload, which waits for the answer.
// 'build': the build this worker serves, so that a page can tell whether it runs it.
self.addEventListener('message', (event) => {
  const type = event.data && event.data.type;
  const reply = event.ports && event.ports[0];
  if (type === 'build') {
    if (reply) reply.postMessage({ cache: CACHE, files: FILES.map((f) => f.url) });
    return;
  }
  if (type !== 'check' && type !== 'mend') return;
  event.waitUntil(mend().then(
    (result) => reply && reply.postMessage(result),
    (err) => reply && reply.postMessage({ mended: 0, bad: -1, error: String(err) })));
});
