// The page as an installed app: the first visit keeps the build for offline use, Chromium finds
// the manifest installable, a warm load transfers nothing but validators, and with the network
// cut the page loads, plays a run and keeps its save. Also the ways it can go wrong: a first visit
// without a connection says so, and a page whose service worker cannot work plays online as ever.
//
// Transfers are counted where they happen: in the test server's request log (one line a request,
// "GET /path STATUS BYTES B ..."), so that the service worker's own requests count too.
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import http from 'node:http';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { BOUND_MS, ask as command, firstFrame, pressWhenReady, rightButton, untilInPage, untilScene } from './driver.mjs';

const root = fileURLToPath(new URL('../..', import.meta.url));

class ServerLog {
  constructor(file) {
    this.file = file;
  }
  lines() {
    return fs.readFileSync(this.file, 'utf8').split('\n').filter((l) => /^[A-Z]+ \S+ \d{3} \d+ B /.test(l));
  }
  mark() {
    return this.lines().length;
  }
  /// The requests since a mark: [{ path, status, bytes }].
  since(mark) {
    return this.lines().slice(mark).map((l) => {
      const [, url, status, bytes] = /^[A-Z]+ (\S+) (\d{3}) (\d+) B /.exec(l);
      return { path: url, status: Number(status), bytes: Number(bytes) };
    });
  }
}
const total = (requests) => requests.reduce((n, r) => n + r.bytes, 0);
const list = (requests) => requests.map((r) => `${r.path} ${r.status} ${r.bytes}`).join(', ');

/// From the menu into level 1 and down its stairs until level 2 is unlocked (which saves).
async function playUntilLevel2(page) {
  await untilScene(page, 'MenuScene');
  await pressWhenReady(page, 'btn_gameMode');
  await pressWhenReady(page, 'btn_normalMode');
  await pressWhenReady(page, 'btn_level_1');
  await untilScene(page, 'MainScene');
  await pressWhenReady(page, 'btn_closeHowTo');
  // The staircase is laid out one stair at a time; the character faces its first stair after.
  for (let i = 0; !(await command(page, 'get Player Parent/Player')).object.Player.isStairsReady; ++i) {
    if (i > 120) throw new Error('the staircase never became ready');
    await command(page, 'frames 6');
  }
  for (let step = 0; step < 40; ++step) {
    if ((await command(page, 'playerdata')).playerdata.progress_lv >= 2) return step;
    await pressWhenReady(page, await rightButton(page), 60);
    await command(page, 'frames 4');
  }
  throw new Error(`40 steps did not clear level 1 (${JSON.stringify((await command(page, 'playerdata')).playerdata)})`);
}

async function storageSettled(page) {
  await page.waitForFunction(() => {
    const s = window.Module && window.Module.stairfallStorage;
    return s && !s.busy && !s.again && s.flushes > 0;
  }, null, { timeout: BOUND_MS });
}

export async function workerReady(page) {
  await page.waitForFunction(() => window.stairfallOffline && window.stairfallOffline.state === 'ready' &&
                                   navigator.serviceWorker.controller, null, { timeout: BOUND_MS });
}

/// The browser's own check for a new sw.js, done now and waited for (it also comes by itself
/// after loads, at a time of the browser's choosing).
const updateCheck = (page) => page.evaluate(() => navigator.serviceWorker.getRegistration().then((r) => r && r.update()));
/// The worker's own update checks of sw.js, which the context's offline setting does not cover:
/// counted apart from the page's requests.
const isUpdateCheck = (r) => /^\/sw\.js(\?|$)/.test(r.path);

// --- the server's validators, asked directly ----------------------------------------------------
function get(url, headers) {
  return new Promise((resolve, reject) => {
    http.get(url, { headers }, (res) => {
      const chunks = [];
      res.on('data', (c) => chunks.push(c));
      res.on('end', () => {
        const body = Buffer.concat(chunks);
        resolve({ status: res.statusCode, headers: res.headers, bytes: body.length, text: body.toString('utf8') });
      });
    }).on('error', reject);
  });
}

async function validators(base, check) {
  const page = new URL('index.html', base).href;
  const plain = await get(page, {});
  const gz = await get(page, { 'Accept-Encoding': 'gzip' });
  check(plain.status === 200 && plain.headers.etag && plain.headers['last-modified'] &&
        plain.headers['cache-control'] === 'no-cache', 'the server sends validators with the page',
        JSON.stringify(plain.headers));
  check(gz.headers.etag && gz.headers.etag !== plain.headers.etag, 'the gzipped and the plain page have their own tags',
        `${gz.headers.etag} / ${plain.headers.etag}`);
  const cases = [
    { what: 'the current tag', headers: { 'If-None-Match': plain.headers.etag }, status: 304 },
    { what: 'one of several tags', headers: { 'If-None-Match': `"old", ${plain.headers.etag}` }, status: 304 },
    { what: 'the gzip tag, asked plainly', headers: { 'If-None-Match': gz.headers.etag }, status: 200 },
    { what: 'an old tag', headers: { 'If-None-Match': '"old"' }, status: 200 },
    { what: 'the modification time', headers: { 'If-Modified-Since': plain.headers['last-modified'] }, status: 304 },
    { what: 'an earlier time', headers: { 'If-Modified-Since': 'Thu, 01 Jan 1970 00:00:00 GMT' }, status: 200 },
    { what: 'an old tag with the time', headers: { 'If-None-Match': '"old"', 'If-Modified-Since': plain.headers['last-modified'] }, status: 200 },
  ];
  for (const c of cases) {
    const r = await get(page, c.headers);
    check(r.status === c.status && (r.status !== 304 || r.bytes === 0), `a request with ${c.what} gets ${c.status}`,
          `${r.status}, ${r.bytes} B`);
  }
}

// --- the checks -----------------------------------------------------------------------------------
/// A new build in the served folder that changed one file, the script: the build's own page and
/// worker steps (web/page.cmake, web/offline.cmake) run again on the changed files. Returns the
/// new names.
function rebuildWithANewScript(site) {
  const files = (text) => [...text.match(/const FILES = \[([^\]]*)\]/)[1].matchAll(/url: '([^']+)'/g)].map((m) => m[1]);
  const before = files(fs.readFileSync(path.join(site, 'sw.js'), 'utf8'));
  fs.appendFileSync(path.join(site, 'stairfall.js'), '\n// another build\n');
  execFileSync('cmake', [`-DPAGE_IN=${path.join(root, 'web/index.html')}`, `-DDIR=${site}`, '-P',
    path.join(root, 'web/page.cmake')], { stdio: 'pipe' });
  const plain = before.filter((f) => !/\.[0-9a-f]{8,}\.[a-z]+$/.test(f));
  execFileSync('cmake', [`-DSW_IN=${path.join(root, 'web/sw.js')}`, `-DSW_OUT=${path.join(site, 'sw.js')}`, `-DDIR=${site}`,
    `-DFILES=${plain.join(';')}`, `-DHASHED=${path.join(site, 'page-files.txt')}`, '-P', path.join(root, 'web/offline.cmake')],
  { stdio: 'pipe' });
  const sw = fs.readFileSync(path.join(site, 'sw.js'), 'utf8');
  const after = files(sw);
  return { cache: /const CACHE = '([^']+)'/.exec(sw)[1], added: after.filter((f) => !before.includes(f)),
           kept: after.filter((f) => before.includes(f) && /\.[0-9a-f]{8,}\.[a-z]+$/.test(f)) };
}

// --- a new build for a returning visitor ----------------------------------------------------------
/// What a tab runs: its script, whether it plays, and whether the update notice is on screen.
const tabState = (page) => page.evaluate(() => {
  const notice = document.getElementById('update');
  return { js: (window.stairfallFiles || {}).js, playing: !!(window.Module && window.Module.stairfallFirstFrameAt),
           problem: window.stairfallProblem || '', notice: !!notice && notice.classList.contains('shown') &&
           getComputedStyle(notice).display !== 'none' ? notice.textContent : '' };
});
/// Waits until the tab plays the new build or shows the update notice: '' or what went wrong.
async function newBuildOrNotice(page, js) {
  try {
    await untilInPage(page, (want) => {
      const n = document.getElementById('update');
      const playing = !!(window.Module && window.Module.stairfallFirstFrameAt);
      return window.stairfallProblem || (playing && ((window.stairfallFiles || {}).js === want ||
        (!!n && n.classList.contains('shown'))));
    }, js, 'the new build or the update notice');
    const s = await tabState(page);
    if (s.problem) return s.problem;
    return s.js === js || /A new version is ready/.test(s.notice) ? '' : `runs ${s.js}, notice '${s.notice}'`;
  } catch (e) {
    return `${e.message.split('\n')[0]}: ${JSON.stringify(await tabState(page).catch(() => null))}`;
  }
}

/// A load that the checks follow themselves (firstFrame, newBuildOrNotice): a page that a new
/// worker takes over while it loads starts again by itself, and its first document's load event
/// then never comes, which a wait for that event would take for a hang.
const committed = { waitUntil: 'commit' };

/// The cases of a rebuild that changed the script: each step of a case loads a page after the
/// rebuild (or leaves one open), and every tab it names must run the new build or show the notice.
const updateCases = [
  { what: 'a reload', steps: async ({ page }) => { await page.reload(committed); return [page]; } },
  { what: 'a reload once the browser has found the new worker',
    steps: async ({ page }) => { await updateCheck(page); await page.reload(committed); return [page]; } },
  { what: 'the page opened anew', steps: async ({ context, page, base }) => {
    await page.close();
    const again = await context.newPage();
    await again.goto(new URL('index.html', base).href, committed);
    return [again];
  } },
  { what: 'two reloads with the old page open in another tab', otherTab: true,
    steps: async ({ page, other, js, earlier }) => {
      await page.reload(committed);
      earlier.push(await newBuildOrNotice(page, js));
      await page.reload(committed);
      return [page, other];
    } },
];

async function updateTable(context, firstPage, base, site, log, check, out, shots) {
  let page = firstPage;
  out.updates = [];
  for (const c of updateCases) {
    // Every case starts with the tabs playing the build that is served now, its worker in charge.
    let other = null;
    if (c.otherTab) {
      other = await context.newPage();
      await other.goto(new URL('index.html', base).href, committed);
      await firstFrame(other);
    }
    await page.reload(committed);
    await firstFrame(page);
    await workerReady(page);
    await untilInPage(page, () => navigator.serviceWorker.getRegistration().then((r) =>
      !!r && !r.installing && !r.waiting && !!r.active && r.active === navigator.serviceWorker.controller),
      null, 'the worker of the build served now to be in charge');
    const rebuilt = rebuildWithANewScript(site);
    const js = rebuilt.added.find((f) => /\.js$/.test(f));
    const mark = log.mark();
    const earlier = [];
    const tabs = await c.steps({ context, page, base, other, js, earlier });
    page = tabs[0];
    const results = [...earlier];
    for (const t of tabs) results.push(await newBuildOrNotice(t, js));
    const states = await Promise.all(tabs.map((t) => tabState(t).catch((e) => e.message)));
    const how = states.map((st) => (st.js === js ? 'new build' : st.notice ? 'notice' : 'old build'));
    check(results.every((r) => !r), `after a rebuild, ${c.what}: ${tabs.length > 1 ? 'each tab runs' : 'the page runs'} ` +
          'the new build or shows "A new version is ready"', `${results.join(' | ')} ${JSON.stringify(states)}`);
    // The notice's button loads the new build.
    for (let i = 0; i < tabs.length; ++i) {
      if (!states[i].notice || states[i].js === js) continue;
      if (shots && !fs.existsSync(path.join(shots, 'web-update.png'))) {
        fs.mkdirSync(shots, { recursive: true });
        await tabs[i].screenshot({ path: path.join(shots, 'web-update.png') });
      }
      await Promise.all([tabs[i].waitForNavigation({ timeout: BOUND_MS }), tabs[i].click('#update-reload')]);
      const problem = await firstFrame(tabs[i]);
      const after = await tabState(tabs[i]);
      check(!problem && after.js === js, `after a rebuild, ${c.what}: the notice's Reload runs the new build`,
            problem || JSON.stringify(after));
    }
    // What crossed the network: the new worker, the new page and the new script, and for the
    // rest validators only (the unchanged wasm and data come from the old cache).
    const fetched = log.since(mark);
    const bodies = fetched.filter((r) => r.status === 200 && r.bytes > 0).map((r) => r.path.replace(/^\/|\?.*$/g, ''));
    check(rebuilt.added.length === 1 && bodies.every((f) => ['sw.js', 'index.html', js].includes(f)) &&
          rebuilt.kept.every((f) => !fetched.some((r) => r.path.endsWith(`/${f}`) && r.status === 200)),
          `after a rebuild, ${c.what}: only what changed crosses the network`, list(fetched));
    out.updates.push({ what: c.what, how, requests: list(fetched) });
    if (other) await other.close();
  }
}

export async function offlineChecks({ chromium, browser, launch, phone, base, check, serverLog, site, shots }) {
  const log = new ServerLog(serverLog);
  const out = {};
  await validators(base, check);

  // Installed the way a phone does it: a profile of its own (Chromium refuses to install from an
  // incognito context, which a plain test context is).
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'stairfall-offline-'));
  const context = await chromium.launchPersistentContext(profile, { ...launch, ...phone });
  try {
    const page = await context.newPage();
    let mark = log.mark();
    await page.goto(new URL('index.html?seed=5', base).href);
    const problem = await firstFrame(page);
    if (!check(!problem, 'the first visit plays', problem)) return out;
    await workerReady(page);
    const cached = await page.evaluate(async () => {
      const keys = await caches.keys();
      const files = keys.length === 1 ? (await (await caches.open(keys[0])).keys()).map((r) => new URL(r.url).pathname) : [];
      return { keys, files, build: Object.values(window.stairfallFiles || {}).map((f) => `/${f}`) };
    });
    check(cached.keys.length === 1 && /^stairfall-[0-9a-f]{16}$/.test(cached.keys[0]) && cached.build.length === 3 &&
          ['/index.html', '/manifest.webmanifest', ...cached.build].every((f) => cached.files.includes(f)),
          'the first visit keeps the build in one cache named by its hash', JSON.stringify(cached));
    const cold = log.since(mark);
    out.cold = { bytes: total(cold), requests: cold.length, list: list(cold) };

    const cdp = await context.newCDPSession(page);
    const { installabilityErrors } = await cdp.send('Page.getInstallabilityErrors');
    check(installabilityErrors.length === 0, 'Chromium finds the page installable', JSON.stringify(installabilityErrors));
    const manifest = await cdp.send('Page.getAppManifest');
    check(manifest.errors.length === 0 && /manifest\.webmanifest$/.test(manifest.url), 'the manifest parses without errors',
          JSON.stringify(manifest.errors));

    // A second load with a warm cache: nothing but validators cross the network.
    mark = log.mark();
    await page.reload();
    check(!(await firstFrame(page)), 'a second load plays');
    await updateCheck(page);
    const warm = log.since(mark);
    out.warm = { bytes: total(warm), requests: warm.length, list: list(warm) };
    check(warm.every((r) => r.status === 304), 'a second load transfers only validators', list(warm) || 'no requests');

    // The network cut: the page loads from the cache, plays a run and keeps its save.
    await context.setOffline(true);
    mark = log.mark();
    await page.reload();
    let offlineProblem = await firstFrame(page);
    check(!offlineProblem, 'offline, the page loads', offlineProblem);
    let steps = -1;
    try {
      steps = await playUntilLevel2(page);
    } catch (e) {
      check(false, 'offline, a run plays', e.message);
    }
    if (steps >= 0) {
      check(true, 'offline, a run plays', `level 1 cleared in ${steps} steps`);
      await storageSettled(page);
      await page.reload();
      offlineProblem = await firstFrame(page);
      const kept = offlineProblem ? null : (await command(page, 'playerdata')).playerdata;
      check(kept && kept.progress_lv >= 2, 'offline, the save outlives a reload', offlineProblem || JSON.stringify(kept));
    }
    const offline = log.since(mark);
    check(offline.filter((r) => !isUpdateCheck(r)).length === 0,
          'offline, nothing reached the server (the worker\'s own update checks of sw.js apart)',
          `${list(offline.filter((r) => !isUpdateCheck(r)))}; update checks: ${offline.filter(isUpdateCheck).length}`);
    out.offlineUpdateChecks = offline.filter(isUpdateCheck).length;
    await context.setOffline(false);

    if (site) {
      // A new build deployed: its worker (another hash) caches the new files and removes the old
      // cache. The new sw.js is the old one with another cache name, written over the served file,
      // so that the browser's own update check finds it.
      const oldName = cached.keys[0];
      const newName = 'stairfall-00000000feedbeef';
      const swFile = path.join(site, 'sw.js');
      fs.writeFileSync(swFile, fs.readFileSync(swFile, 'utf8').replace(oldName, newName));
      await updateCheck(page);
      const swapped = await untilInPage(page, (name) => caches.keys().then((k) => k.length === 1 && k[0] === name),
        newName, `the cache ${newName} alone`).then(() => '', (e) => e.message);
      check(!swapped, 'a new build gets its own cache and the old one is removed', swapped);
      await updateTable(context, page, base, site, log, check, out, shots);
    }
  } finally {
    await context.close();
    fs.rmSync(profile, { recursive: true, force: true });
  }

  // Without a worker (a phone on the plain http:// address of a computer): the browser's own
  // cache revalidates, and a reload is again only validators.
  {
    const c = await browser.newContext({ ...phone, serviceWorkers: 'block' });
    const page = await c.newPage();
    await page.goto(new URL('index.html', base).href);
    await firstFrame(page);
    const mark = log.mark();
    await page.reload();
    await firstFrame(page);
    const warm = log.since(mark);
    out.warmWithoutWorker = { bytes: total(warm), requests: warm.length, list: list(warm) };
    check(warm.length > 0 && warm.every((r) => r.status === 304), 'without a worker a reload is validators only', list(warm));
    await c.close();
  }

  // A first visit without a connection: the page came, nothing else can.
  {
    const c = await browser.newContext(phone);
    await c.route('**/*', (route) => (/\/(index\.html)?(\?.*)?$/.test(new URL(route.request().url()).pathname)
      ? route.continue() : route.abort('internetdisconnected')));
    const page = await c.newPage();
    await page.goto(new URL('index.html', base).href);
    await page.waitForFunction(() => window.stairfallProblem, null, { timeout: BOUND_MS }).catch(() => null);
    const shown = await page.evaluate(() => {
      const el = document.getElementById('problem');
      return getComputedStyle(el).display !== 'none' ? el.textContent : '';
    });
    check(shown.includes('needs a connection the first time'), 'an offline first visit says it needs a connection once',
          shown || 'a blank page');
    await c.close();
  }

  // A worker that cannot work leaves the page playing online.
  const broken = [
    { what: 'no service worker in the browser', state: 'unsupported',
      init: () => Object.defineProperty(Navigator.prototype, 'serviceWorker', { get: () => undefined }) },
    { what: 'a refused registration', state: 'failed',
      init: () => { navigator.serviceWorker.register = () => Promise.reject(new Error('refused')); } },
    { what: 'an install that fails (a file missing)', state: 'registering', missing: '**/icon-192.png' },
  ];
  for (const b of broken) {
    const c = await browser.newContext(phone);
    if (b.init) await c.addInitScript(b.init);
    if (b.missing) await c.route(b.missing, (route) => route.fulfill({ status: 404, body: 'not found' }));
    const page = await c.newPage();
    await page.goto(new URL('index.html', base).href);
    const problem = await firstFrame(page);
    // Settled: the page has tried, and no worker is still on its way in.
    await untilInPage(page, async () => {
      if (window.stairfallOffline.state === 'none') return false;
      if (!navigator.serviceWorker) return true;
      const r = await navigator.serviceWorker.getRegistration();
      return !r || (!r.installing && !r.waiting);
    }, null, 'the page\'s worker to settle').catch(() => null);
    const state = await page.evaluate(async () => ({
      offline: window.stairfallOffline.state,
      controlled: !!(navigator.serviceWorker && navigator.serviceWorker.controller),
      caches: (await caches.keys()).length,
    }));
    const scene = problem ? null : (await command(page, 'scene')).scene;
    check(!problem && scene && state.offline === b.state && !state.controlled && state.caches === 0,
          `with ${b.what} the page plays online`, problem || JSON.stringify({ scene, ...state }));
    await c.close();
  }
  return out;
}
