// What the page's own data can suffer while it runs or between visits, and how it comes back:
// IndexedDB cleared under a running page (the site's data cleared, the database deleted), and the
// offline copy of the build damaged (a file cut short, the whole cache gone).
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { BOUND_MS, ask as command, firstFrame, pressWhenReady, untilInPage, untilScene } from './driver.mjs';
import { workerReady } from './offline.mjs';

/// The music volume set through the settings panel, which saves; then IndexedDB has it.
async function saveVolume(page, volume) {
  await pressWhenReady(page, 'btn_setting');
  await command(page, `slide slider_bgm ${volume}`);
  await pressWhenReady(page, 'btn_closeSetting');
  await command(page, 'frames 2');
  // The page's own wait for the write (retries included) to be over.
  await page.evaluate(() => window.Module.stairfallStorage.flush());
}

async function settledVolume(page) {
  return (await command(page, 'playerdata')).playerdata.volume_bgm;
}

// --- IndexedDB cleared under the running page ----------------------------------------------------
const clearings = [
  { what: 'the database deleted by a script of the page',
    clear: (page) => page.evaluate(() => new Promise((resolve) => {
      const req = indexedDB.deleteDatabase('/data');
      let blocked = '';
      req.onsuccess = () => resolve(`deleted${blocked}`);
      req.onerror = () => resolve('error');
      // The page's open connection blocks the deletion until it lets go (it does on the
      // deletion's versionchange); one that never does is reported after the bound.
      req.onblocked = () => {
        blocked = ' once the page let go';
        setTimeout(() => resolve('still blocked after three minutes'), 180000);
      };
    })) },
  { what: 'the site\'s stored data cleared by the browser',
    clear: async (page, context, base) => {
      const cdp = await context.newCDPSession(page);
      await cdp.send('Storage.clearDataForOrigin', { origin: base.origin, storageTypes: 'indexeddb' });
      return 'cleared';
    } },
  { what: 'the database deleted and no new one allowed', told: true,
    clear: (page) => page.evaluate(() => new Promise((resolve) => {
      const req = indexedDB.deleteDatabase('/data');
      req.onsuccess = () => {
        IDBFactory.prototype.open = () => { throw new DOMException('no space for the site', 'QuotaExceededError'); };
        resolve('deleted, then refused');
      };
      req.onerror = () => resolve('error');
      req.onblocked = () => setTimeout(() => resolve('still blocked after three minutes'), 180000);
    })) },
];

export async function storageClearedChecks({ browser, phone, base, check }) {
  for (const c of clearings) {
    const context = await browser.newContext(phone);
    try {
      const page = await context.newPage();
      await page.goto(new URL('index.html?scene=MenuScene', base).href);
      const problem = await firstFrame(page);
      if (!check(!problem, `${c.what}: the page plays`, problem)) continue;
      await untilScene(page, 'MenuScene');
      await saveVolume(page, 0.3);
      const how = await c.clear(page, context, base);
      await saveVolume(page, 0.6);
      const state = await page.evaluate(() => {
        const s = window.Module.stairfallStorage;
        return { flushes: s.flushes, failures: s.failures, failing: s.failing, reopened: s.reopened, lastError: s.lastError };
      });
      const log = ((await command(page, 'log')).log || []).join('\n');
      const told = log.includes('This browser is not keeping Stairfall\'s progress');
      await page.reload();
      const again = await firstFrame(page);
      const kept = again ? null : await settledVolume(page);
      check(kept !== null && (Math.abs(kept - 0.6) < 1e-6 || told),
            `${c.what}: a save after it and a reload keep the progress (or the player is told)`,
            `${how}; after the reload ${kept}; ${JSON.stringify(state)}; told ${told}`);
      check(told === !!c.told && told === (state.failing > 0),
            `${c.what}: ${c.told ? 'the failed writes count as failures and the player is told'
                                 : 'the writes after it count as kept'}`, `${JSON.stringify(state)}; told ${told}`);
    } catch (e) {
      check(false, `${c.what}: the checks ran`, e.message);
    } finally {
      await context.close();
    }
  }
}

// --- the offline copy damaged --------------------------------------------------------------------
/// The build's cached files that the page loads from (the page, its script, the wasm and the
/// data), whatever the build named them.
async function cachedBuild(page) {
  return page.evaluate(async () => {
    const keys = await caches.keys();
    const cache = await caches.open(keys[0]);
    const files = (await cache.keys()).map((r) => r.url).filter((u) => /\.(html|js|wasm|data)$/.test(new URL(u).pathname));
    return { name: keys[0], files };
  });
}

/// Reloads the page: "" when it plays, else what went wrong.
async function reloadPlays(page) {
  try {
    await page.reload();
    const problem = await firstFrame(page);
    if (problem) return problem;
    const scene = (await command(page, 'scene')).scene;
    return scene ? '' : 'no scene';
  } catch (e) {
    return e.message.split('\n')[0];
  }
}

export async function damagedCacheChecks({ chromium, launch, phone, base, check }) {
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'stairfall-damage-'));
  const context = await chromium.launchPersistentContext(profile, { ...launch, ...phone });
  try {
    const page = await context.newPage();
    await page.goto(new URL('index.html', base).href);
    if (!check(!(await firstFrame(page)), 'the page plays before its copy is damaged')) return;
    await workerReady(page);
    const build = await cachedBuild(page);
    check(build.files.length >= 4, 'the build is cached', JSON.stringify(build));

    // The good copies, kept aside, put back after each case, so that each case starts whole.
    await page.evaluate(async ([cacheName, urls]) => {
      const from = await caches.open(cacheName);
      const aside = await caches.open('test-originals');
      for (const u of urls) await aside.put(u, await from.match(u));
    }, [build.name, build.files]);
    const restore = () => page.evaluate(async ([cacheName, urls]) => {
      const to = await caches.open(cacheName);
      const aside = await caches.open('test-originals');
      for (const u of urls) await to.put(u, await aside.match(u));
    }, [build.name, build.files]).catch(() => {});

    // Each file cut to half its length in turn: the next load online plays, and so does a load
    // offline after it.
    for (const url of build.files) {
      const name = new URL(url).pathname;
      await page.evaluate(async ([cacheName, u]) => {
        const cache = await caches.open(cacheName);
        const bytes = await (await cache.match(u)).arrayBuffer();
        await cache.put(u, new Response(bytes.slice(0, Math.floor(bytes.byteLength / 2)),
          { headers: { 'Content-Type': 'application/octet-stream' } }));
      }, [build.name, url]);
      const online = await reloadPlays(page);
      await context.setOffline(true);
      const offline = await reloadPlays(page);
      await context.setOffline(false);
      check(!online && !offline, `${name} cut short in the cache: the page plays online, then offline`,
            `online: ${online || 'plays'}; offline: ${offline || 'plays'}`);
      if (online || offline) {
        await restore();
        await page.goto(new URL('index.html', base).href).catch(() => {});
      }
    }

    // The whole cache deleted: a load online fills it again, so that the next load offline plays.
    await page.evaluate((cacheName) => caches.delete(cacheName), build.name);
    const online = await reloadPlays(page);
    const whole = await untilInPage(page, async ([cacheName, urls]) => {
      for (const u of urls) if (!(await caches.match(u, { cacheName }))) return false;
      return true;
    }, [build.name, build.files], 'the cache to be whole again').then(() => true, () => false);
    await context.setOffline(true);
    const offline = await reloadPlays(page);
    await context.setOffline(false);
    check(!online && whole && !offline, 'the cache deleted: a load online fills it again and a load offline plays',
          `online: ${online || 'plays'}; filled: ${whole}; offline: ${offline || 'plays'}`);

    if (online || !whole || offline) {
      await restore();
      await page.goto(new URL('index.html', base).href).catch(() => {});
    }

    // Offline with a damaged wasm: the error box, and its Reload, once the network is back,
    // mends the cache and plays.
    const wasm = build.files.find((u) => /\.wasm$/.test(u));
    await page.evaluate(async ([cacheName, u]) => {
      const cache = await caches.open(cacheName);
      await cache.put(u, new Response(new Uint8Array(100), { headers: { 'Content-Type': 'application/wasm' } }));
    }, [build.name, wasm]);
    await context.setOffline(true);
    await page.reload().catch(() => {});
    const shown = await page.waitForFunction(() => window.stairfallProblem, null, { timeout: BOUND_MS }).then(() => true, () => false);
    const button = shown && await page.evaluate(() => getComputedStyle(document.getElementById('reload')).display !== 'none');
    await context.setOffline(false);
    if (button) {
      await Promise.all([page.waitForNavigation({ timeout: BOUND_MS }), page.click('#reload')]);
    }
    let after = 'no Reload button';
    if (button) {
      const problem = await firstFrame(page).catch((e) => e.message);
      after = problem || ((await command(page, 'scene')).scene ? '' : 'no scene');
    }
    check(shown && button && !after, 'offline with a damaged wasm the error box offers Reload, which mends the copy and plays',
          after || 'plays');
  } finally {
    await context.close();
    fs.rmSync(profile, { recursive: true, force: true });
  }
}
