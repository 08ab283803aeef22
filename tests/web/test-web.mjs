// The browser build in headless Chromium, played the way a person plays it on a phone: real touch
// and mouse events on the places of the buttons, read back through the page's automation
// function (stairfall_command). Then the same page is reloaded and must still hold the saved
// progress and coins. Last, it measures what docs/PERFORMANCE.md reports: the start-up time
// against a bare SDL program, the transferred sizes and the frame rate while the bot plays.
//
//   node tests/web/test-web.mjs --url http://127.0.0.1:PORT/ --tools DIR [--shots DIR] [--metrics FILE]
//                               [--server-log FILE] [--site DIR]
//     --tools    the folder where npm ci installed web/package-lock.json (playwright-core)
//     --server-log  the test server's request log: with it, the offline checks (offline.mjs) run
//     --site     the folder the server serves (the offline checks build a new page into it)
//     --shots    where the web-*.png pictures go (default: the system's temporary folder)
//     --metrics  a JSON file for the measurements (default: none)
//     --desktop-digests  the desktop build's digests/ folder (sprites.txt, sounds.txt): the page's
//                own sprites and music are set against them
//     --desktop-bin  the desktop build's game: runs recorded in the page replay in it and the other way
//                round (crossbuild.mjs)
//
// The browser is the system's Chromium (CHROMIUM=path to choose another); nothing here downloads
// one. Every request that is not for the test server is refused, so a link the game opens never
// leaves this machine.
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { createRequire } from 'node:module';
import { execFileSync } from 'node:child_process';
import http from 'node:http';
import { BOUND_MS, ask, firstFrame, nextSide as sideOf, rightButton as rightButtonOf, sleep } from './driver.mjs';
import { offlineChecks } from './offline.mjs';
import { damagedCacheChecks, storageClearedChecks } from './damage.mjs';
import { boardChecks } from './board.mjs';
import { crossBuildChecks } from './crossbuild.mjs';

// --- arguments and tools -------------------------------------------------------------------------
const opts = { url: null, tools: null, shots: path.join(os.tmpdir(), 'stairfall-web-shots'), metrics: null, 'server-log': null,
               'desktop-digests': null, site: null, board: null,
               'desktop-bin': null };
for (let i = 2; i < process.argv.length; ++i) {
  const key = process.argv[i].replace(/^--/, '');
  if (!(key in opts)) throw new Error(`unknown argument ${process.argv[i]}`);
  opts[key] = process.argv[++i];
}
if (!opts.url || !opts.tools) throw new Error('usage: test-web.mjs --url URL --tools DIR [--shots DIR] [--metrics FILE]');
const base = new URL(opts.url);
const require = createRequire(path.resolve(opts.tools, 'package.json'));
const { chromium } = require('playwright-core');

// Every context the checks open waits as long as the checks do (Playwright's own default is 30 s
// for a load or a click, which a busy machine reaches): the contexts of every browser launched
// here, and the persistent ones, get the same generous bound.
function bounded(context) {
  context.setDefaultTimeout(BOUND_MS);
  context.setDefaultNavigationTimeout(BOUND_MS);
  return context;
}
{
  const launchBrowser = chromium.launch.bind(chromium);
  chromium.launch = async (options) => {
    const b = await launchBrowser(options);
    const newContext = b.newContext.bind(b);
    b.newContext = async (o) => bounded(await newContext(o));
    return b;
  };
  const launchPersistent = chromium.launchPersistentContext.bind(chromium);
  chromium.launchPersistentContext = async (dir, o) => bounded(await launchPersistent(dir, o));
}

function findChromium() {
  if (process.env.CHROMIUM) return process.env.CHROMIUM;
  for (const name of ['chromium', 'chromium-browser']) {
    try {
      return execFileSync('sh', ['-c', `command -v ${name}`], { encoding: 'utf8' }).trim();
    } catch {
      // try the next name
    }
  }
  throw new Error('no chromium on PATH (Debian package chromium)');
}

const chromiumArgs = [
  '--headless=new',
  '--use-angle=swiftshader',
  '--enable-unsafe-swiftshader',
  '--no-first-run',
  '--no-default-browser-check',
  '--disable-background-networking',
  '--disable-component-update',
  '--disable-sync',
  // Names resolve to nothing but this machine: a link the game opens cannot reach out.
  '--host-resolver-rules=MAP * ~NOTFOUND, EXCLUDE 127.0.0.1, EXCLUDE localhost',
  // (--disable-gpu changes nothing here: WebGL runs on SwiftShader with or without it.)
];
// Chromium's sandbox refuses to run as root; elsewhere it stays on.
const sandbox = !(typeof process.getuid === 'function' && process.getuid() === 0);

// A phone in portrait.
const phone = { viewport: { width: 412, height: 915 }, deviceScaleFactor: 2, isMobile: true, hasTouch: true };

// --- reporting -----------------------------------------------------------------------------------
let passed = 0;
let failed = 0;
function check(ok, what, detail = '') {
  if (ok) {
    ++passed;
    console.log(`ok    ${what}`);
  } else {
    ++failed;
    console.log(`FAIL  ${what}${detail ? `: ${detail}` : ''}`);
  }
  return ok;
}
class Stop extends Error {}
function must(ok, what, detail) {
  if (!check(ok, what, detail)) throw new Stop(what);
}

// --- the page's automation function --------------------------------------------------------------
class Game {
  constructor(page) {
    this.page = page;
  }
  async ask(line) {
    return ask(this.page, line);
  }
  async get(name) {
    const a = await this.ask(`get ${name}`);
    return a.ok ? a.object : null;
  }
  async scene() {
    return (await this.ask('scene')).scene;
  }
  async shown(name) {
    const o = await this.get(name);
    return !!(o && o.active);
  }
  /// Shown, interactable, and not covered: what a finger needs.
  async clickable(name) {
    const o = await this.get(name);
    return !!(o && o.active && o.Button && o.Button.interactable);
  }
  /// Polls `fn` (between the browser's own frames) until it is true.
  async until(fn, what, timeoutMs = 15000) {
    // A loaded machine (every core busy while Chromium rasterises in software) can run the page at
    // a frame a second or less, and the game's clock counts a frame as 0.1 s at most, so a wait of
    // the game's (an ad's countdown) can take minutes. The wait fails once the bound (minutes) is
    // over and the game has also run frames enough for any of its own waits (1200), or after
    // four times the bound: the bound only decides how long a real failure takes to be reported.
    const bound = Math.max(timeoutMs * 4, BOUND_MS);
    const start = Date.now();
    const frameNow = () => this.frame().catch(() => null);
    const firstFrame = await frameNow();
    for (;;) {
      const v = await fn();
      if (v) return v;
      const waited = Date.now() - start;
      if (waited > bound) {
        const f = await frameNow();
        if (waited > 4 * bound || f === null || firstFrame === null || f - firstFrame >= 1200) {
          throw new Stop(`timed out waiting for ${what} (${Math.round(waited / 1000)} s, ` +
                         `${f !== null && firstFrame !== null ? f - firstFrame : '?'} frames)`);
        }
      }
      await sleep(40);
    }
  }
  /// Where a canvas point (0..1080, 0..1920) is on the page: the portrait canvas is letterboxed
  /// into the page's canvas element.
  async pagePoint(x, y) {
    return this.page.evaluate(
      ([cx, cy]) => {
        const r = document.getElementById('canvas').getBoundingClientRect();
        const s = Math.min(r.width / 1080, r.height / 1920);
        return [r.left + (r.width - 1080 * s) / 2 + cx * s, r.top + (r.height - 1920 * s) / 2 + cy * s];
      },
      [x, y],
    );
  }
  /// A finger (or the mouse) on the centre of the button's place on screen.
  async tap(name, how = 'touch') {
    const o = await this.get(name);
    if (!o || !o.rect) throw new Stop(`no button ${name} to tap`);
    const [x, y, w, h] = o.rect;
    const [px, py] = await this.pagePoint(x + w / 2, y + h / 2);
    if (how === 'mouse') await this.page.mouse.click(px, py);
    else await this.page.touchscreen.tap(px, py);
  }
  /// The game's frame count (a command that runs no frame).
  async frame() {
    return (await this.ask('frames 0')).frame;
  }
  /// Resolves once the page has drawn a frame after this call.
  async nextFrame() {
    const f = await this.frame();
    const end = Date.now() + 4 * BOUND_MS;
    while ((await this.frame()) <= f) {
      if (Date.now() > end) throw new Stop(`no frame drawn in ${(4 * BOUND_MS) / 1000} s`);
      await sleep(20);
    }
  }
  /// Waits until the object is shown and at rest: the same place and size on two frames running
  /// (panels slide and grow in; a finger waits for that too). With `button`, it also takes presses.
  async atRest(name, button = false) {
    let last = '';
    await this.until(async () => {
      const o = await this.get(name);
      const ok = !!(o && o.active && (!button || (o.Button && o.Button.interactable)));
      const rect = ok ? JSON.stringify(o.rect) : '';
      const still = ok && rect === last;
      last = rect;
      if (ok && !still) await this.nextFrame();
      return still;
    }, `${name} to be ${button ? 'pressable' : 'shown'} and at rest`);
  }
  /// Taps the button once it can be pressed and has come to rest.
  async press(name, how = 'touch') {
    await this.atRest(name, true);
    await this.tap(name, how);
  }
}

/// Whether IndexedDB has taken a write since the page's count of writes was `before`, and is idle.
function wroteSince(page, before) {
  return page.evaluate((f0) => {
    const s = window.Module.stairfallStorage;
    return s && !s.busy && !s.again && s.flushes > f0;
  }, before);
}

async function waitFirstFrame(page) {
  const problem = await firstFrame(page);
  if (problem) throw new Stop(`the page reports: ${problem}`);
}

/// Distinct colours of a PNG, counted by the browser's own decoder.
async function distinctColours(page, file) {
  const b64 = fs.readFileSync(file).toString('base64');
  return page.evaluate(async (data) => {
    const img = new Image();
    img.src = `data:image/png;base64,${data}`;
    await img.decode();
    const c = new OffscreenCanvas(img.width, img.height);
    const g = c.getContext('2d');
    g.drawImage(img, 0, 0);
    const px = g.getImageData(0, 0, img.width, img.height).data;
    const seen = new Set();
    for (let i = 0; i < px.length; i += 4) seen.add((px[i] << 16) | (px[i + 1] << 8) | px[i + 2]);
    return seen.size;
  }, b64);
}

async function screenshot(page, name) {
  fs.mkdirSync(opts.shots, { recursive: true });
  const file = path.join(opts.shots, name);
  await page.screenshot({ path: file });
  const colours = await distinctColours(page, file);
  check(colours >= 200, `${name} shows a drawn scene`, `${colours} distinct colours`);
  return file;
}

// --- the game, played -----------------------------------------------------------------------------
const nextSide = (game) => sideOf(game.page);
const rightButton = (game) => rightButtonOf(game.page);

async function runState(game) {
  const c = (await game.get('MainGameController')).MainGameController;
  const p = (await game.get('Player Parent/Player')).Player;
  return { score: c.currentScore, coins: c.current_collectedCoin, gems: c.current_collectedGem, dead: p.isDead,
           gameOver: c.GameOverPanel, player: p };
}

/// One right step by touch (or by the keyboard's arrows); resolves once the game has counted it.
async function stepRight(game, how = 'touch') {
  const before = await runState(game);
  const button = await rightButton(game);
  // The arrows step down-left and down-right whatever the facing.
  if (how === 'key') await game.page.keyboard.press((await nextSide(game)) > 0 ? 'ArrowRight' : 'ArrowLeft');
  else await game.tap(button);
  try {
    // The score counts the steps of the level: it starts again at 0 after a level up.
    await game.until(async () => (await runState(game)).score !== before.score, 'the step to count', 3000);
  } catch (e) {
    const now = await runState(game);
    throw new Stop(`${e.message} (${button} at score ${before.score}; now score ${now.score}, dead ${now.dead}, ` +
                   `time left ${now.player.timeRemaining}, ${button} pressable ${await game.clickable(button)})`);
  }
}

async function dieByAWrongStep(game) {
  await game.until(() => game.clickable('btn_move'), 'the in-run buttons');
  const right = await rightButton(game);
  await game.tap(right === 'btn_move' ? 'btn_change' : 'btn_move');
  await game.until(async () => (await runState(game)).dead, 'the character to fall', 5000);
  const panel = (await game.get('MainGameController')).MainGameController.GameOverPanel;
  await game.until(() => game.shown(panel), 'the game-over screen', 10000);
}

async function playthrough(context) {
  const page = await context.newPage();
  const problems = [];
  page.on('pageerror', (e) => problems.push(e.message));
  try {
    await playthroughOn(context, page, problems);
  } catch (e) {
    if (!(e instanceof Stop)) throw e;
    // What the page said meanwhile: its script errors, its error box, its frame count and state.
    const said = await page.evaluate(() => ({ problem: window.stairfallProblem || '', hidden: document.hidden,
      frame: window.stairfall_command ? JSON.parse(window.stairfall_command('frames 0')).frame : null }))
      .catch((err) => ({ unreadable: err.message.split('\n')[0] }));
    throw new Stop(`${e.message}; page errors: ${problems.join(' | ') || 'none'}; page: ${JSON.stringify(said)}`);
  }
}
async function playthroughOn(context, page, problems) {
  // Count what reaches the browser's vibration API and its window.open.
  await page.addInitScript(() => {
    window.stairfallOpens = [];
    const open = window.open.bind(window);
    window.open = (url, target, features) => {
      window.stairfallOpens.push([String(url), target, features]);
      return open(url, target, features);
    };
    window.stairfallVibrations = 0;
    const real = navigator.vibrate ? navigator.vibrate.bind(navigator) : null;
    navigator.vibrate = (p) => {
      window.stairfallVibrations++;
      return real ? real(p) : true;
    };
  });
  await page.goto(new URL('index.html?seed=7', base).href);
  await waitFirstFrame(page);
  const game = new Game(page);

  // The page: a full-screen canvas at the phone's pixel density, the loader gone, no scrolling.
  const layout = await page.evaluate(() => {
    const c = document.getElementById('canvas');
    const r = c.getBoundingClientRect();
    return { w: r.width, h: r.height, bw: c.width, bh: c.height, vw: innerWidth, vh: innerHeight, dpr: devicePixelRatio,
             scroll: document.documentElement.scrollHeight - innerHeight,
             cover: getComputedStyle(document.getElementById('cover')).pointerEvents,
             loaded: document.getElementById('bar').getAttribute('aria-valuenow') };
  });
  check(layout.w === layout.vw && layout.h === layout.vh, 'the canvas fills the page', JSON.stringify(layout));
  check(layout.bw === Math.round(layout.w * layout.dpr) && layout.bh === Math.round(layout.h * layout.dpr),
        'the canvas draws at the device pixel ratio', JSON.stringify(layout));
  check(layout.scroll <= 0 && layout.cover === 'none', 'nothing to scroll and the loader is gone', JSON.stringify(layout));
  check(layout.loaded === '100', 'the loading bar filled before the game showed', JSON.stringify(layout));
  // The build's files under their content-hashed names, which the server lets a browser keep.
  const loaded = await page.evaluate(() => ({
    files: window.stairfallFiles,
    fetched: performance.getEntriesByType('resource').map((e) => new URL(e.name).pathname.slice(1)),
  }));
  const names = Object.values(loaded.files || {});
  const immutable = await Promise.all(names.map((n) =>
    fetch(new URL(n, base)).then((r) => (r.ok && /immutable/.test(r.headers.get('cache-control') || '') ? n : ''))));
  check(names.length === 3 && names.every((n) => /^stairfall\.[0-9a-f]{12}\.(js|wasm|data)$/.test(n)) &&
        names.every((n) => loaded.fetched.includes(n)) && !loaded.fetched.some((n) => /^stairfall\.(js|wasm|data)$/.test(n)) &&
        immutable.every((n) => n),
        'the page loads its script, wasm and data by their hashed names, kept a year by the browser', JSON.stringify(loaded));
  const audioState = () => page.evaluate(() => {
    const sdl = window.Module.SDL2;
    return sdl && sdl.audioContext ? sdl.audioContext.state : 'none';
  });

  // The intro hands over to the menu by itself.
  must((await game.scene()) === 'IntroScene', 'the game opens on the intro');
  await game.until(async () => (await game.scene()) === 'MenuScene', 'the menu', 30000);
  check(true, 'the intro hands over to the menu');
  const version = await game.get('lab_version');
  check(version && version.Label && version.Label.text === 'v1.0.0', 'the menu shows the version',
        JSON.stringify(version && version.Label));
  const fresh = (await game.ask('playerdata')).playerdata;
  must(fresh && fresh.coin === 0 && fresh.progress_lv === 1, 'a first visit starts a new record', JSON.stringify(fresh));
  await game.atRest('btn_gameMode', true);
  await screenshot(page, 'web-menu.png');

  // A link goes to a new tab: a browser hands no app-only link ("fb://") to an app, so the page
  // opens the link's web address instead (any request that leaves the test server is refused
  // anyway). The game's record keeps the link it asked for.
  await game.press('btn_setting', 'mouse');
  await game.until(() => game.shown('panel_setting'), 'the settings panel');
  // The sound plays through the page's Web Audio context, running once the player has touched
  // the page (a mouse click just now; the context resumes on it in its own time).
  const audio = await game.until(async () => ((await audioState()) === 'running' ? 'running' : ''),
                                 'the audio context to run after the first click').catch(async () => audioState());
  check(audio === 'running', 'the sound runs on the page\'s audio context', audio);
  await game.press('btn_fb');
  await game.until(() => page.evaluate(() => window.stairfallOpens.length > 0), 'the link to open');
  const opened = (await game.ask('urls')).urls || [];
  const opens = await page.evaluate(() => window.stairfallOpens);
  const appLink = 'fb://profile/';
  check(opened.length === 1 && opened[0].startsWith(appLink) && opens.length === 1 &&
        opens[0][0] === 'https://www.facebook.com/' + opened[0].slice(appLink.length) && opens[0][1] === '_blank' &&
        opens[0][2] === 'noopener', 'a link opens its web page in a new tab', JSON.stringify({ opened, opens }));
  check(page.url().startsWith(base.href) && (await game.scene()) === 'MenuScene', 'the game stays on its page');
  for (const other of context.pages()) if (other !== page) await other.close();
  await game.press('btn_closeSetting');

  // Into a level-1 run: the mouse on one button, fingers on the rest.
  await game.press('btn_gameMode', 'mouse');
  await game.until(() => game.shown('panel_gameMode'), 'the game-mode panel');
  await game.press('btn_normalMode');
  await game.until(() => game.shown('panel_gameLevel'), 'the level panel');
  await game.press('btn_level_1');
  await game.until(async () => (await game.scene()) === 'MainScene', 'the run', 10000);
  check(true, 'a tap on level 1 starts a run');

  // The first run explains the buttons first.
  await game.press('btn_closeHowTo');
  await game.until(async () => (await game.get('Player Parent/Player')).Player.isStairsReady &&
                               (await game.clickable('btn_move')), 'the staircase and the in-run buttons');
  // The screen stays on while the run is played: the page holds a wake lock.
  const wakeLock = () => page.evaluate(() => window.stairfallWakeLock);
  const heldNow = await game.until(async () => (await wakeLock()).held, 'the wake lock', 5000).catch(() => false);
  check(heldNow, 'a run in play holds a screen wake lock', JSON.stringify(await wakeLock()));

  // Right steps until level 1 is cleared and a coin is taken (items lie 2 to 5 stairs ahead).
  await game.ask('sounds');
  let itemsTaken = 0;
  let movesHeard = 0;
  let steps = 0;
  let unlocked = 1;
  let state = await runState(game);
  for (; steps < 60 && !(unlocked >= 2 && state.coins > 0); ++steps) {
    // Two of the steps by the keyboard: a desktop browser plays with the arrows too.
    await stepRight(game, steps === 5 || steps === 6 ? 'key' : 'touch');
    const sounds = (await game.ask('sounds')).sounds || [];
    itemsTaken += sounds.filter((s) => s.name === 'item').length;
    movesHeard += sounds.filter((s) => s.name === 'move').length;
    state = await runState(game);
    unlocked = (await game.ask('playerdata')).playerdata.progress_lv;
    if (steps === 3) {
      // A pick-up's burst covers the character for its first frames (a quarter of a second).
      const at = await game.frame();
      await game.until(async () => (await game.frame()) >= at + 15, 'a quarter of a second of frames');
      await screenshot(page, 'web-run.png');
    }
  }
  check(unlocked >= 2, 'right steps clear level 1 and unlock level 2', `${steps} steps, progress_lv ${unlocked}`);
  // A touch must not also arrive as the mouse click the browser makes of it.
  check(movesHeard === steps, 'one touch (or key) is one step', `${movesHeard} steps heard for ${steps} presses`);
  check(itemsTaken > 0 && state.coins > 0, 'items are taken on the way', `items ${itemsTaken}, coins ${state.coins}`);
  // The music and every clip heard so far were decoded by the page's own Ogg Vorbis decoder.
  const soundTrouble = ((await game.ask('log')).log || []).filter((l) => /^Sound (cannot|clip)/.test(l));
  check(soundTrouble.length === 0, 'the page decodes the music and the effects', soundTrouble.join(' | '));
  const coinsOfTheRun = state.coins;

  // The page hidden (another app, a locked phone): the run pauses at once and the data folder
  // goes to IndexedDB; back on the page, the pause panel waits for the player.
  const flushesBefore = await page.evaluate(() => window.Module.stairfallStorage.flushes);
  const setVisibility = (hidden) => page.evaluate((h) => {
    Object.defineProperty(document, 'visibilityState', { value: h ? 'hidden' : 'visible', configurable: true });
    Object.defineProperty(document, 'hidden', { value: h, configurable: true });
    document.dispatchEvent(new Event('visibilitychange'));
  }, hidden);
  await setVisibility(true);
  check(await game.shown('panel_pause'), 'hiding the page pauses the run');
  check(!(await wakeLock()).held, 'hiding the page lets the wake lock go', JSON.stringify(await wakeLock()));
  await game.until(() => page.evaluate((n) => window.Module.stairfallStorage.flushes > n, flushesBefore),
                   'the write to IndexedDB on hiding', 5000);
  check(true, 'hiding the page writes the data to IndexedDB');
  await setVisibility(false);
  check(!(await wakeLock()).held, 'back on the page, paused, the screen may dim', JSON.stringify(await wakeLock()));
  await game.press('btn_resume');
  await game.until(async () => !(await game.shown('panel_pause')) && (await game.clickable('btn_move')), 'the run to resume');
  check(true, 'the run resumes from the pause panel');
  const retaken = await game.until(async () => (await wakeLock()).held, 'the wake lock again', 5000).catch(() => false);
  check(retaken, 'the resumed run takes the wake lock again', JSON.stringify(await wakeLock()));
  // The pause button: the lock goes, and comes back with the resume.
  await game.press('btn_pause');
  await game.until(() => game.shown('panel_pause'), 'the pause panel');
  check(!(await wakeLock()).held, 'a pause lets the wake lock go', JSON.stringify(await wakeLock()));
  await game.press('btn_resume');
  await game.until(async () => !(await game.shown('panel_pause')) && (await game.clickable('btn_move')), 'the run to resume');

  // A wrong step: the character falls, the phone vibrates, the game-over screen comes.
  await game.ask('vibrations');
  await dieByAWrongStep(game);
  check((await game.ask('vibrations')).count >= 1 && (await page.evaluate(() => window.stairfallVibrations)) >= 1,
        'a fall vibrates through navigator.vibrate');
  check(!(await wakeLock()).held, 'the fall lets the wake lock go', JSON.stringify(await wakeLock()));

  // Sharing: no share sheet in a desktop Chromium, so the picture downloads.
  const download = page.waitForEvent('download', { timeout: BOUND_MS }).catch(() => null);
  await game.press('btn_share');
  const dl = await download;
  let pngOk = false;
  if (dl) {
    const file = path.join(os.tmpdir(), `stairfall-share-${process.pid}.png`);
    await dl.saveAs(file);
    pngOk = fs.readFileSync(file).subarray(0, 4).equals(Buffer.from([0x89, 0x50, 0x4e, 0x47]));
    fs.rmSync(file, { force: true });
  }
  check(dl !== null && /\.png$/.test(dl.suggestedFilename()) && pngOk, 'share hands over the screenshot as a PNG download',
        dl ? dl.suggestedFilename() : 'no download');
  // The share's words and link: the score, and this page's address with the run's code.
  const shared = await page.evaluate(() => {
    const s = window.Module.stairfallShared || [];
    return s[s.length - 1] || null;
  });
  const recorder = await game.get('MainGameController');
  const code = recorder && recorder.RunRecorder ? recorder.RunRecorder.code : '';
  // The link carries the run itself in its fragment when it fits (2,048 characters).
  const linkHead = `${base.origin}${new URL('index.html', base).pathname}?run=${code}`;
  check(shared !== null && /^Can you beat \d+ on my staircase\?$/.test(shared.text) && code !== '' &&
        (shared.url === linkHead || /^#ghost=[A-Za-z0-9_-]{1,2048}$/.test(shared.url.slice(linkHead.length))) &&
        shared.url.startsWith(linkHead),
        'the share carries the score and a link to this staircase', JSON.stringify(shared) + ' code ' + code);

  // Continue after the stand-in ad (it counts down and completes by itself).
  await game.press('btn_gameover_continue_ads');
  await game.until(() => game.shown('btn_ad_skip'), 'the ad break');
  await game.until(async () => !(await game.shown('btn_ad_skip')), 'the ad break to end', 30000);
  await game.until(async () => !(await runState(game)).dead && (await game.clickable('btn_move')), 'the run to go on', 10000);
  check(true, 'a continue after the ad puts the character back');
  const continued = await runState(game);
  check(continued.score === state.score, 'the run keeps its score after the continue', `${continued.score} vs ${state.score}`);

  // The second fall ends the run; home banks the coins.
  await dieByAWrongStep(game);
  check(!(await game.shown('btn_gameover_continue_ads')), 'a run continues once only');
  await game.press('btn_home');
  await game.until(async () => (await game.scene()) === 'MenuScene', 'the menu again', 10000);
  check(true, 'home goes back to the menu');
  const banked = (await game.ask('playerdata')).playerdata;
  const saved = (await game.ask('savefile')).savefile;
  check(banked.coin === coinsOfTheRun && banked.coin > 0, 'the coins of the run are banked', `${banked.coin} vs ${coinsOfTheRun}`);
  check(saved && saved.coin === banked.coin && saved.progress_lv === banked.progress_lv, 'save.dat holds them',
        JSON.stringify(saved));
  await game.until(() => page.evaluate(() => window.Module.stairfallStorage.keepAsked === true),
                   'the page to ask the browser to keep its data, now that there is progress', 10000);

  // Into IndexedDB without being asked: the page writes after every save.
  await game.until(() => page.evaluate(() => {
    const s = window.Module.stairfallStorage;
    return s && !s.busy && !s.again && s.flushes > 0;
  }), 'the save to reach IndexedDB', 10000);
  const storage = await page.evaluate(() => {
    const s = window.Module.stairfallStorage;
    return { flushes: s.flushes, failures: s.failures, lastError: s.lastError };
  });
  check(storage.failures === 0, 'IndexedDB took every write', JSON.stringify(storage));

  // A reload finds the progress and the coins.
  await page.reload();
  await waitFirstFrame(page);
  const after = (await game.ask('playerdata')).playerdata;
  check(after.coin === banked.coin && after.progress_lv === banked.progress_lv && after.gem === banked.gem &&
        after.first_shown_howToPlay === banked.first_shown_howToPlay,
        'a reload finds the saved progress and coins', `${JSON.stringify(after)} vs ${JSON.stringify(banked)}`);

  // Turned to landscape: the canvas follows the page, with the bars at the sides now; on this
  // touch screen the page asks for the phone upright (a desktop's wide window: wideWindow).
  await page.setViewportSize({ width: 915, height: 412 });
  await game.until(() => page.evaluate(() => document.getElementById('canvas').width === Math.round(915 * devicePixelRatio)),
                   'the canvas to follow the page', 5000);
  await game.until(async () => (await game.scene()) === 'MenuScene', 'the menu after the reload', 30000);
  await game.until(() => sidewaysShown(page), 'the notice to turn the phone upright', 5000);
  check(true, 'a phone held sideways is asked to turn upright');
  await page.setViewportSize(phone.viewport);
  await game.until(async () => !(await sidewaysShown(page)), 'the notice to go', 5000);

  // A closed tab too: a new one in the same browser profile.
  await page.close();
  const again = await context.newPage();
  await again.goto(base.href);
  await waitFirstFrame(again);
  const inNewTab = (await new Game(again).ask('playerdata')).playerdata;
  check(inNewTab.coin === banked.coin && inNewTab.progress_lv === banked.progress_lv,
        'a new tab finds them as well', JSON.stringify(inNewTab));
  // The runs played are recorded, and kept in IndexedDB beside the save.
  const runs = await again.evaluate(() => ['last.run', 'best-classic.run'].map((f) => {
    try { return window.Module.FS.stat('/data/runs/' + f).size; } catch (e) { return 0; }
  }));
  check(runs[0] > 0 && runs[1] > 0, 'the recordings of the runs are kept for a new tab', JSON.stringify(runs));

  // Two tabs of the page at once: the second says that the game is open in the other, plays on
  // what was saved, and writes nothing, so the first tab's progress is what stays.
  const first = new Game(again);
  await first.until(async () => (await first.scene()) === 'MenuScene', 'the menu in the first tab', 30000);
  const second = await context.newPage();
  await second.goto(base.href);
  await waitFirstFrame(second);
  const tab2 = new Game(second);
  const state2 = await second.evaluate(() => ({ other: window.Module.stairfallStorage.otherTab }));
  check(state2.other === true, 'a second tab knows that the game is open in another one', JSON.stringify(state2));
  const log2 = ((await tab2.ask('log')).log || []).join('\n');
  check(log2.includes('The game is open in another tab; this tab saves nothing.'), 'the second tab says why it does not save',
        log2.slice(0, 400));
  const before = (await tab2.ask('playerdata')).playerdata;
  check(before.coin === banked.coin && before.progress_lv === banked.progress_lv, 'the second tab plays on the saved record',
        JSON.stringify(before));
  await tab2.until(async () => (await tab2.scene()) === 'MenuScene', 'the menu in the second tab', 30000);
  await tab2.press('btn_setting');
  await tab2.until(() => tab2.shown('panel_setting'), 'the settings panel in the second tab', 5000);
  const target = before.volume_bgm > 0.5 ? 0.2 : 0.9;
  await tab2.ask(`slide slider_bgm ${target}`);
  await tab2.press('btn_closeSetting');
  await tab2.until(async () => !(await tab2.shown('panel_setting')), 'the settings closed in the second tab', 5000);
  const changed = (await tab2.ask('playerdata')).playerdata;
  const kept = (await tab2.ask('savefile')).savefile;
  const flushes2 = await second.evaluate(() => window.Module.stairfallStorage.flushes);
  check(Math.abs(changed.volume_bgm - target) < 1e-6 && kept && Math.abs(kept.volume_bgm - before.volume_bgm) < 1e-6 &&
        flushes2 === 0, 'the second tab writes nothing', `${JSON.stringify(changed)} / ${JSON.stringify(kept)} / ${flushes2} writes`);
  await second.close();
  // The first tab still saves, and a tab opened after both sees its progress, not the second's.
  await first.press('btn_setting');
  await first.until(() => first.shown('panel_setting'), 'the settings panel in the first tab', 5000);
  const flushes1 = await again.evaluate(() => window.Module.stairfallStorage.flushes);
  await first.press('btn_closeSetting');
  await first.until(() => wroteSince(again, flushes1), 'the first tab\'s save to reach IndexedDB', 10000);
  await again.close();
  const third = await context.newPage();
  await third.goto(base.href);
  await waitFirstFrame(third);
  const inThird = (await new Game(third).ask('playerdata')).playerdata;
  check(Math.abs(inThird.volume_bgm - before.volume_bgm) < 1e-6 && inThird.coin === banked.coin,
        'a later tab finds the first tab\'s record', JSON.stringify(inThird));
  await third.close();
  check(problems.length === 0, 'no script errors on the page', problems.join(' | '));
}

// --- the saves across reloads and tabs -------------------------------------------------------------
/// A reload at once after a change keeps it; a tab that waited for the data takes over when the
/// tab that held it closes, and its saves are what a later tab finds.
const savesAcrossTabs = (browser) => inContext(browser, phone, 'the reloads and tabs went to their end', savesAcrossTabsRuns);
async function savesAcrossTabsRuns(page) {
  const context = page.context();
  const menu = new URL('index.html?seed=7&scene=MenuScene', base).href;
  const open = async (page) => {
    await page.goto(menu);
    await waitFirstFrame(page);
    const game = new Game(page);
    await game.until(async () => (await game.scene()) === 'MenuScene', 'the menu', 30000);
    return game;
  };
  // The settings' music slider moved and the panel closed, which saves; the answer to the last
  // command comes once the save is written in the page's files.
  const saveVolume = async (game, v) => {
    await game.press('btn_setting');
    await game.until(() => game.shown('panel_setting'), 'the settings panel', 5000);
    await game.ask(`slide slider_bgm ${v}`);
    const closed = await game.ask('click btn_closeSetting');
    if (!closed.ok) throw new Stop(`the settings did not close: ${JSON.stringify(closed)}`);
  };
  const volumeOf = async (game) => (await game.ask('playerdata')).playerdata.volume_bgm;

  let game = await open(page);
  const volumes = [0.2, 0.9, 0.3, 0.8];
  const found = [];
  for (const v of volumes) {
    await saveVolume(game, v);
    await page.reload();  // at once: the write to IndexedDB may still be under way
    await waitFirstFrame(page);
    game = new Game(page);
    found.push(await volumeOf(game));
    await game.until(async () => (await game.scene()) === 'MenuScene', 'the menu after the reload', 30000);
  }
  check(found.every((v, i) => Math.abs(v - volumes[i]) < 1e-6), 'a reload at once after a change keeps it',
        `${JSON.stringify(found)} after saving ${JSON.stringify(volumes)}`);
  const askedEarly = await page.evaluate(() => !!window.Module.stairfallStorage.keepAsked);
  check(!askedEarly, 'a page without progress does not ask the browser to keep its data');

  // A second tab waits; the first closes; the second takes over, from the first one's record.
  const second = await context.newPage();
  const tab2 = await open(second);
  check(await second.evaluate(() => window.Module.stairfallStorage.otherTab === true), 'the second tab waits for the data');
  await page.close();
  await tab2.until(() => second.evaluate(() => window.Module.stairfallStorage.otherTab === false),
                   'the second tab to take over', 30000);
  const log = ((await tab2.ask('log')).log || []).join('\n');
  check(log.includes("The game's other tab has closed; this tab read the saved data again and saves from now on."),
        'the tab that takes over says so', log.slice(-600));
  const taken = await volumeOf(tab2);
  check(Math.abs(taken - volumes[volumes.length - 1]) < 1e-6, 'it reads the record the other tab saved last', `${taken}`);
  const flushes = await second.evaluate(() => window.Module.stairfallStorage.flushes);
  await saveVolume(tab2, 0.25);
  await tab2.until(() => wroteSince(second, flushes), 'the save of the tab that took over to reach IndexedDB', 10000);
  await second.close();
  const third = await context.newPage();
  const tab3 = await open(third);
  const later = await volumeOf(tab3);
  check(Math.abs(later - 0.25) < 1e-6, 'a later tab finds what the tab that took over saved', `${later}`);
  await third.close();
}

/// Whether the page's notice to turn the phone upright shows.
const sidewaysShown = (page) => page.evaluate(() => {
  const n = document.getElementById('sideways');
  return !!n && getComputedStyle(n).display !== 'none' && n.textContent === 'Turn your phone upright to play';
});

/// `fn(page)` in a new context of the browser; a wait that timed out fails `what`.
async function inContext(browser, options, what, fn) {
  const c = await browser.newContext(options);
  try {
    await fn(await c.newPage());
  } catch (e) {
    if (!(e instanceof Stop)) throw e;
    check(false, what, e.message);
  } finally {
    await c.close();
  }
}

/// A phone at 390 x 844 played by touch: the first run's how-to faces the way the run does, and
/// held sideways (844 x 390) the game pauses under a notice to turn it upright, and stays paused
/// when it is upright again.
const touchPhone = (browser) => inContext(browser, { viewport: { width: 390, height: 844 }, deviceScaleFactor: 3,
                                                     isMobile: true, hasTouch: true },
                                          'the phone played by touch went to its end', async (page) => {
  // A run code whose first stairs go left: the staircase does not hang on how codes are drawn.
  await page.goto(new URL('index.html?seed=11&run=2FGCW9FD8', base).href);
  await waitFirstFrame(page);
  const game = new Game(page);
  await game.until(async () => (await game.scene()) === 'MenuScene', 'the menu', 30000);
  await game.press('btn_gameMode');
  await game.press('btn_normalMode');
  await game.press('btn_level_1');
  const sprites = new Set();
  await game.until(async () => {
    const img = await game.get('img_howto');
    if (img && img.active) sprites.add(img.Image.sprite);
    const player = await game.get('Player Parent/Player');
    return !!(player && player.Player.isStairsReady && img && img.active);
  }, 'the how-to and the staircase');
  const facing = (await game.get('Player Parent/Player')).Player.direction;
  const want = facing < 0 ? 'howto_left' : 'howto';
  check(facing === -1 && sprites.size === 1 && sprites.has(want), 'the touch how-to shows the run facing left from its first frame',
        JSON.stringify({ facing, sprites: [...sprites] }));
  await screenshot(page, 'web-howto-touch.png');
  await game.press('btn_closeHowTo');
  await game.until(async () => await game.clickable('btn_move'), 'the in-run buttons');

  await page.setViewportSize({ width: 844, height: 390 });
  await game.until(async () => (await sidewaysShown(page)) && (await game.shown('panel_pause')),
                   'the notice over the paused run', 5000);
  check(true, 'held sideways, the run pauses under the notice to turn the phone upright');
  await screenshot(page, 'web-sideways.png');
  await page.setViewportSize({ width: 390, height: 844 });
  await game.until(async () => !(await sidewaysShown(page)), 'the notice to go', 5000);
  await game.ask('frames 30');
  check(await game.shown('panel_pause'), 'upright again, the run waits on its pause panel');
  await game.press('btn_resume');
  await game.until(async () => await game.clickable('btn_move'), 'the run to resume');
});

/// A desktop's wide window keeps the letterbox: no notice, and a click lands on its button.
const wideWindow = (browser) => inContext(browser, { viewport: { width: 915, height: 412 } },
                                          'the wide window went to its end', async (page) => {
  await page.goto(new URL('index.html?seed=7', base).href);
  await waitFirstFrame(page);
  const game = new Game(page);
  await game.until(async () => (await game.scene()) === 'MenuScene', 'the menu', 30000);
  check(!(await sidewaysShown(page)), 'a wide desktop window shows no notice to turn upright');
  await game.press('btn_setting', 'mouse');
  await game.until(() => game.shown('panel_setting'), 'the settings panel in the wide window', 5000);
  check(true, 'in a wide window the letterboxed canvas still takes clicks');
});

// --- the page's own sprites and music --------------------------------------------------------------
/// The page draws its sprites and makes its music with the generators the desktop's tools run:
/// every one must come out as the desktop build's, sample for sample and pixel for pixel.
async function madeAssets(browser) {
  const dir = opts['desktop-digests'];
  const desktop = new Map();
  for (const f of ['sprites.txt', 'sounds.txt']) {
    for (const line of fs.readFileSync(path.join(dir, f), 'utf8').split('\n').filter(Boolean)) {
      const [kind, name, shape, digest] = line.split(' ');
      desktop.set(`${kind} ${name}`, { shape, digest });
    }
  }
  const context = await browser.newContext(phone);
  await context.route('**/*', (route) => (new URL(route.request().url()).host === base.host ? route.continue() : route.abort()));
  const page = await context.newPage();
  await page.goto(base.href);
  await waitFirstFrame(page);
  const lines = (await page.evaluate(() => window.Module.cwrap('stairfall_made_digests', 'string', [])()))
    .split('\n').filter(Boolean);
  const problem = await page.evaluate(() => window.stairfallProblem || '');
  await context.close();
  const made = new Map(lines.map((l) => {
    const [kind, name, shape, digest] = l.split(' ');
    return [`${kind} ${name}`, { shape, digest }];
  }));
  // What the page must make: every sprite the game draws (the application icon is a file of
  // the page) and the music.
  const wanted = [...desktop.keys()].filter((k) => (k.startsWith('sprite ') && k !== 'sprite icon') || k === 'sound Sound/Music/bgm');
  const differ = wanted.filter((k) => !made.has(k) || made.get(k).shape !== desktop.get(k).shape ||
                                      made.get(k).digest !== desktop.get(k).digest);
  check(differ.length === 0 && problem === '',
        `the page makes ${wanted.filter((k) => k.startsWith('sprite ')).length} sprites and the music as the desktop build has them`,
        problem || differ.map((k) => `${k}: page ${made.has(k) ? `${made.get(k).shape} ${made.get(k).digest}` : 'not made'}, ` +
                                     `desktop ${desktop.get(k).shape} ${desktop.get(k).digest}`).join('; '));
  return { made: made.size, differ };
}

/// A phone without the memory to make the sprites and the music: the page says so in its box
/// instead of playing on without pictures or silent. Right after the first frame (inside it, from
/// the page's own first-frame call) the heap is taken up to its last 64 KB and may no longer grow.
async function madeAssetsFail(browser) {
  const context = await browser.newContext(phone);
  await context.route('**/*', (route) => (new URL(route.request().url()).host === base.host ? route.continue() : route.abort()));
  await context.addInitScript(() => {
    const grow = WebAssembly.Memory.prototype.grow;
    WebAssembly.Memory.prototype.grow = function (pages) {
      if (window.stairfallNoMoreMemory) throw new RangeError('no more memory (test)');
      return grow.call(this, pages);
    };
    let module;
    Object.defineProperty(window, 'Module', {
      configurable: true,
      get() { return module; },
      set(m) {
        module = m;
        const first = m.onFirstFrame;
        m.onFirstFrame = function () {
          window.stairfallNoMoreMemory = true;
          for (let size = 1 << 24; size >= 1 << 16; size >>= 1) while (m._malloc(size)) { /* hold it */ }
          if (first) first.apply(this, arguments);
        };
      },
    });
  });
  const page = await context.newPage();
  await page.goto(base.href);
  await page.waitForFunction(() => window.stairfallProblem, null, { timeout: BOUND_MS }).catch(() => null);
  const shown = await page.evaluate(() => {
    const el = document.getElementById('problem');
    return getComputedStyle(el).display !== 'none' ? el.textContent : '';
  });
  await context.close();
  check(/could not make its (picture|music) .*out of memory/.test(shown), 'sprites that cannot be made show the page\'s error box',
        shown || 'no message');
}

/// The bytes of a file as the server sends it to a browser that accepts `encoding`.
function sentBytes(file, encoding) {
  return new Promise((resolve, reject) => {
    http.get(new URL(file, base), { headers: { 'Accept-Encoding': encoding } }, (res) => {
      let n = 0;
      res.on('data', (c) => { n += c.length; });
      res.on('end', () => resolve({ bytes: n, encoding: res.headers['content-encoding'] || 'identity' }));
    }).on('error', reject);
  });
}

/// A first visit's files, as they come to a browser with Brotli and to one with gzip only.
async function firstVisitBytes(resources) {
  const out = { br: 0, gzip: 0, files: {} };
  for (const name of Object.keys(resources)) {
    const br = await sentBytes(name, 'gzip, deflate, br');
    const gz = await sentBytes(name, 'gzip, deflate');
    out.files[name] = { br: br.bytes, brEncoding: br.encoding, gzip: gz.bytes };
    out.br += br.bytes;
    out.gzip += gz.bytes;
  }
  return out;
}

// --- measurements ---------------------------------------------------------------------------------
async function timeToFirstFrame(browser, page, samples) {
  const times = [];
  let resources = null;
  // One load first that does not count: the browser's first page pays for starting its
  // renderer and GPU processes.
  for (let i = -1; i < samples; ++i) {
    const context = await browser.newContext(phone);  // empty cache and storage each time
    await context.route('**/*', (route) => (new URL(route.request().url()).host === base.host ? route.continue() : route.abort()));
    const p = await context.newPage();
    await p.goto(new URL(page, base).href);
    await waitFirstFrame(p);
    const at = await p.evaluate(() => window.Module.stairfallFirstFrameAt);
    if (i >= 0) times.push(at);
    if (i >= 0 && !resources) {
      // Every file of the page loaded (the icons and the manifest come after the first frame).
      await p.waitForFunction(() => document.readyState === 'complete', null, { timeout: BOUND_MS });
      resources = await p.evaluate(() => {
        const out = {};
        const nav = performance.getEntriesByType('navigation')[0];
        const all = [nav, ...performance.getEntriesByType('resource')];
        for (const e of all) {
          const name = new URL(e.name).pathname.split('/').pop() || 'index.html';
          const seen = out[name] ? out[name].requests : 0;
          out[name] = { transferred: e.transferSize, body: e.encodedBodySize, decoded: e.decodedBodySize,
                        initiator: e.initiatorType, requests: seen + 1 };
        }
        return out;
      });
    }
    await context.close();
  }
  times.sort((a, b) => a - b);
  return { median: times[Math.floor(times.length / 2)], min: times[0], max: times[times.length - 1], times, resources };
}

/// The wasm is compiled as it downloads (WebAssembly.compileStreaming on the server's
/// application/wasm answer), not read whole first: what the page's start counts on.
async function compiledWhileDownloading(browser) {
  const context = await browser.newContext(phone);
  await context.route('**/*', (route) => (new URL(route.request().url()).host === base.host ? route.continue() : route.abort()));
  await context.addInitScript(() => {
    const streaming = WebAssembly.compileStreaming;
    window.stairfallStreamed = [];
    WebAssembly.compileStreaming = function (source) {
      Promise.resolve(source).then((r) => window.stairfallStreamed.push(`${new URL(r.url).pathname.split('/').pop()} as ${r.headers.get('Content-Type')}`));
      return streaming.apply(this, arguments);
    };
  });
  const page = await context.newPage();
  await page.goto(new URL('index.html', base).href);
  await waitFirstFrame(page);
  const streamed = await page.evaluate(() => window.stairfallStreamed);
  await context.close();
  check(streamed.length === 1 && /^stairfall\.[0-9a-f]+\.wasm as application\/wasm/.test(streamed[0]),
        'the wasm compiles as it downloads', JSON.stringify(streamed));
}

async function botFrameRate(browser) {
  const context = await browser.newContext(phone);
  await context.route('**/*', (route) => (new URL(route.request().url()).host === base.host ? route.continue() : route.abort()));
  const page = await context.newPage();
  await page.goto(new URL('index.html?autoplay&seed=11', base).href);
  await waitFirstFrame(page);
  const game = new Game(page);
  await game.until(async () => (await game.scene()) === 'MainScene', 'the bot to start a run', 30000);
  const probe = async () => {
    const f = (await game.ask('frames 0')).frame;
    const bot = await game.get('AutoPlayer');
    return { frame: f, t: await page.evaluate(() => performance.now()), steps: bot && bot.AutoPlayer ? bot.AutoPlayer.steps : null };
  };
  const a = await probe();
  await sleep(10000);  // the span the frame rate is measured over (nothing is waited for)
  const b = await probe();
  // The cost of one frame on the page's thread: the bot's frames, stepped back to back.
  const stepped = await page.evaluate(() => {
    const t0 = performance.now();
    const answer = JSON.parse(window.stairfall_command('frames 300'));
    return { ms: performance.now() - t0, ok: answer.ok };
  });
  await context.close();
  return { fps: ((b.frame - a.frame) * 1000) / (b.t - a.t), seconds: (b.t - a.t) / 1000,
           steps: a.steps !== null && b.steps !== null ? b.steps - a.steps : null,
           msPerSteppedFrame: stepped.ok ? stepped.ms / 300 : null };
}

/// Every load is a new game unless ?seed= says which: the log names the seed, and ?seed= with it
/// lays the same staircase again.
async function launchSeeds(browser) {
  const load = async (query) => {
    const c = await browser.newContext(phone);
    await c.route('**/*', (route) => (new URL(route.request().url()).host === base.host ? route.continue() : route.abort()));
    const p = await c.newPage();
    await p.goto(new URL(`index.html?scene=MainScene${query}`, base).href);
    await waitFirstFrame(p);
    const game = new Game(p);
    await game.ask('frames 60');
    const manager = await game.get('StairsManager');
    const stairs = JSON.stringify(manager ? manager.StairsManager.childTransformList : null);
    const log = (await game.ask('log')).log || [];
    const line = log.find((l) => l.startsWith('Random seed: ')) || '';
    await c.close();
    return { seed: line.split(' ')[2] || '', stairs, log };
  };
  const a = await load('');
  const b = await load('');
  check(a.seed !== '' && a.seed !== b.seed && a.stairs !== b.stairs, 'two loads without ?seed lay different staircases',
        `seeds ${a.seed || '(none logged)'} and ${b.seed || '(none logged)'}`);
  const again = await load(`&seed=${a.seed}`);
  check(again.stairs === a.stairs, 'the logged seed lays the same staircase again', `seed ${a.seed}`);
  // A run code lays its staircase whatever the launch's seed; a bad one is named and the game plays on.
  const coded = await load('&seed=1&run=K7QX2M9BZ');
  const codedAgain = await load('&seed=2&run=k7qx2m9bz');
  check(coded.stairs !== 'null' && coded.stairs === codedAgain.stairs && coded.log.includes('Run code: K7QX2M9BZ'),
        '?run=CODE lays that code\'s staircase whatever the seed', coded.log.filter((l) => l.startsWith('Run code')).join(' | '));
  const bad = await load('&run=N0PE');
  check(bad.stairs !== 'null' && bad.log.some((l) => l.startsWith("Ignoring the page's option: --run: ")),
        'a bad ?run= is named and the game plays on', bad.log.filter((l) => l.includes('--run')).join(' | ') || 'no line');
  // A parameter's value is its option's value, never a flag; one with a NUL is refused whole.
  const flagLike = await load('&run=--autoplay');
  check(flagLike.log.some((l) => l.startsWith("Ignoring the page's option: --run: ")) &&
          !flagLike.log.some((l) => l.startsWith('Autoplay: on')),
        '?run=--autoplay is a bad run code, not autoplay', flagLike.log.filter((l) => /--run|Autoplay/.test(l)).join(' | '));
  const nul = await load('&run=K7QX2M9BZ%00X');
  check(nul.log.some((l) => l.includes('--run: the value has a control character (U+0000)')) &&
          !nul.log.includes('Run code: K7QX2M9BZ'),
        '?run= with a NUL is refused, not played cut short', nul.log.filter((l) => /--run|Run code/.test(l)).join(' | '));
}

/// The phone's own settings: with less motion asked for, a panel only fades, in a shorter time
/// than with full motion; on a phone without the vibration API a fall just does not vibrate.
async function phoneSettings(browser) {
  try {
    await phoneSettingsRuns(browser);
  } catch (e) {
    if (!(e instanceof Stop)) throw e;
    check(false, 'the runs with the phone\'s settings went to their end', e.message);
  }
}
async function phoneSettingsRuns(browser) {
  const settingsEase = async (options, init) => {
    const c = await browser.newContext({ ...phone, ...options });
    if (init) await c.addInitScript(init);
    const page = await c.newPage();
    const errors = [];
    page.on('pageerror', (e) => errors.push(e.message));
    try {
      await page.goto(new URL('index.html?seed=7&scene=MainScene', base).href);
      await waitFirstFrame(page);
      const game = new Game(page);
      await game.until(() => game.clickable('btn_closeHowTo'), 'the how-to');
      const motion = (await game.get('instructionPanel')).PanelMotion;
      await game.press('btn_closeHowTo');
      await game.until(async () => (await game.get('Player Parent/Player')).Player.isStairsReady &&
                                   (await game.clickable('btn_move')), 'the staircase and the in-run buttons');
      await game.ask('vibrations');
      await dieByAWrongStep(game);
      const vibrated = (await game.ask('vibrations')).count;
      return { motion, vibrated, errors };
    } finally {
      await c.close();
    }
  };
  const full = await settingsEase({ reducedMotion: 'no-preference' });
  const less = await settingsEase({ reducedMotion: 'reduce' }, () => { delete Navigator.prototype.vibrate; });
  check(full.motion && less.motion && !full.motion.reduced && less.motion.reduced && less.motion.seconds < full.motion.seconds,
        'with reduced motion asked for, the panels ease in a shorter plain fade', JSON.stringify({ full: full.motion, less: less.motion }));
  check(less.vibrated >= 1 && less.errors.length === 0,
        'without a vibration API a fall plays on, with no error', JSON.stringify({ vibrated: less.vibrated, errors: less.errors }));
}

/// A browser without WebGL or WebAssembly gets a message instead of a broken page.
async function unsupported(word, flag, initScript) {
  const b = await chromium.launch({ ...launch, args: [...chromiumArgs, ...(flag ? [flag] : [])] });
  try {
    const c = await b.newContext(phone);
    if (initScript) await c.addInitScript(initScript);
    const p = await c.newPage();
    await p.goto(base.href);
    await p.waitForFunction(() => window.stairfallProblem, null, { timeout: BOUND_MS }).catch(() => null);
    const shown = await p.evaluate(() => {
      const el = document.getElementById('problem');
      return getComputedStyle(el).display !== 'none' ? el.textContent : '';
    });
    check(shown.includes(word), `without ${word} the page says so`, shown || 'no message');
  } finally {
    await b.close();
  }
}

// --- main ------------------------------------------------------------------------------------------
const executablePath = findChromium();
const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'stairfall-chromium-'));
// headless: false only because --headless=new is among the arguments already.
const launch = { executablePath, headless: false, args: chromiumArgs, acceptDownloads: true, chromiumSandbox: sandbox };
const metrics = {};
let context = null;
let browser = null;
try {
  console.log(`chromium: ${executablePath}`);
  context = await chromium.launchPersistentContext(profile, { ...launch, ...phone });
  const requested = [];
  await context.route('**/*', (route) => {
    const url = route.request().url();
    if (new URL(url).host === base.host) return route.continue();
    requested.push(url);
    return route.abort();
  });
  try {
    await playthrough(context);
  } catch (e) {
    if (!(e instanceof Stop)) throw e;
    check(false, 'the playthrough went to its end', e.message);
  }
  await context.close();
  context = null;

  await unsupported('WebGL', '--disable-webgl');
  await unsupported('WebAssembly', null, () => { delete globalThis.WebAssembly; });

  browser = await chromium.launch(launch);
  metrics.browser = browser.version();
  await launchSeeds(browser);
  if (opts['desktop-digests']) metrics.made = await madeAssets(browser);
  await madeAssetsFail(browser);
  await phoneSettings(browser);
  await savesAcrossTabs(browser);
  await touchPhone(browser);
  await wideWindow(browser);
  metrics.game = await timeToFirstFrame(browser, 'index.html', 5);
  metrics.bare = await timeToFirstFrame(browser, 'bare.html', 5);
  check(metrics.game.median > 0 && metrics.bare.median > 0, 'start-up times measured',
        `game ${metrics.game.median.toFixed(0)} ms, bare ${metrics.bare.median.toFixed(0)} ms`);
  // The wasm and the data are asked for by the page's preload links, once each: the loader's
  // own requests are answered by those downloads.
  const r = metrics.game.resources || {};
  const named = (ext) => Object.keys(r).find((f) => new RegExp(`^stairfall\\.[0-9a-f]+\\.${ext}$`).test(f)) || `stairfall.*.${ext}`;
  const once = [named('wasm'), named('data')].map((f) => [f, r[f] ? `${r[f].requests} by ${r[f].initiator}` : 'not loaded']);
  check(once.every(([, how]) => how === '1 by link'), 'the wasm and the data download once, from the preload links',
        once.map(([f, how]) => `${f}: ${how}`).join(', '));
  // What a first visit downloads: Brotli where the browser takes it, gzip where not.
  metrics.firstVisit = await firstVisitBytes(r);
  metrics.bareFirstVisit = await firstVisitBytes(metrics.bare.resources || {});
  const mb = (n) => (n / 1e6).toFixed(3);
  check(metrics.firstVisit.br < metrics.firstVisit.gzip && (metrics.firstVisit.files[named('wasm')] || {}).brEncoding === 'br',
        'a browser that takes Brotli downloads less', `first visit ${mb(metrics.firstVisit.br)} MB br, ${mb(metrics.firstVisit.gzip)} MB gzip`);
  await compiledWhileDownloading(browser);
  metrics.bot = await botFrameRate(browser);
  check(metrics.bot.fps > 0 && metrics.bot.steps > 0, 'the bot plays in the page',
        `${metrics.bot.fps.toFixed(1)} frames/s, ${metrics.bot.steps} steps in ${metrics.bot.seconds.toFixed(1)} s, ` +
        `${metrics.bot.msPerSteppedFrame.toFixed(2)} ms a frame stepped`);
  if (opts['server-log']) {
    metrics.offline = await offlineChecks({ chromium, browser, launch, phone, base, check, serverLog: opts['server-log'],
                                           site: opts.site, shots: opts.shots });
  }
  if (opts['desktop-bin']) metrics.crossBuild = await crossBuildChecks({ browser, phone, base, check, desktopBin: opts['desktop-bin'] });
  await storageClearedChecks({ browser, phone, base, check });
  await damagedCacheChecks({ chromium, launch, phone, base, check });
  await boardChecks({ browser, phone, base, check, board: opts.board, site: opts.site });
  console.log(JSON.stringify(metrics, null, 1));
  if (opts.metrics) fs.writeFileSync(opts.metrics, JSON.stringify(metrics, null, 1) + '\n');
} catch (e) {
  if (!(e instanceof Stop)) {
    console.log(`FAIL  ${e.stack || e}`);
    ++failed;
  }
} finally {
  if (context) await context.close().catch(() => {});
  if (browser) await browser.close().catch(() => {});
  fs.rmSync(profile, { recursive: true, force: true });
}
console.log(`web: ${passed} passed, ${failed} failed`);
process.exit(failed === 0 && passed > 0 ? 0 : 1);
