// Navigation to the first drawn frame of the page against the bare page (tests/web/bare.cpp),
// side by side in headless Chromium: game, bare, game, bare ... in one browser, each load in a
// new context (empty cache and storage), after one load of each that does not count. Run by
// bench/page_start.sh, which serves the build and pins the browser when asked.
//
//   node bench/page_start.mjs --url http://127.0.0.1:PORT/ --tools DIR [--runs N] [--label TEXT] [--shots DIR]
//     --tools  the folder where npm ci installed web/package-lock.json (make test-web makes it)
//     --runs   pairs of loads that count (default 7)
//     --shots  a screenshot of each page's first screen after its last load goes there
//
// Each load: `performance.now()` at the end of the first frame that presented a picture
// (Module.stairfallFirstFrameAt), and from the resource timing when the script, wasm and data
// had come. Prints one line a pair and the median, range and worst of the ratio, with the load
// average before and after, and a JSON line of everything.
import os from 'node:os';
import path from 'node:path';
import { createRequire } from 'node:module';
import { execFileSync } from 'node:child_process';
import { firstFrame } from '../tests/web/driver.mjs';

const opts = { url: null, tools: null, runs: '7', label: '', shots: null };
for (let i = 2; i < process.argv.length; ++i) {
  const key = process.argv[i].replace(/^--/, '');
  if (!(key in opts)) throw new Error(`unknown argument ${process.argv[i]}`);
  opts[key] = process.argv[++i];
}
if (!opts.url || !opts.tools) throw new Error('usage: page_start.mjs --url URL --tools DIR [--runs N] [--label TEXT] [--shots DIR]');
const runs = Number(opts.runs);
if (!Number.isInteger(runs) || runs < 1) throw new Error(`--runs ${opts.runs}: a whole number of at least 1`);
const base = new URL(opts.url);
const require = createRequire(path.resolve(opts.tools, 'package.json'));
const { chromium } = require('playwright-core');

const executablePath = process.env.CHROMIUM ||
  execFileSync('sh', ['-c', 'command -v chromium || command -v chromium-browser'], { encoding: 'utf8' }).trim();
// The browser as tests/web/test-web.mjs runs it: WebGL on SwiftShader, nothing reached but this machine.
const args = ['--headless=new', '--use-angle=swiftshader', '--enable-unsafe-swiftshader', '--no-first-run',
  '--no-default-browser-check', '--disable-background-networking', '--disable-component-update', '--disable-sync',
  '--host-resolver-rules=MAP * ~NOTFOUND, EXCLUDE 127.0.0.1, EXCLUDE localhost'];
const sandbox = !(typeof process.getuid === 'function' && process.getuid() === 0);
const phone = { viewport: { width: 412, height: 915 }, deviceScaleFactor: 2, isMobile: true, hasTouch: true };
const BOUND_MS = 180000;

async function load(browser, page, shot) {
  const context = await browser.newContext(phone);
  context.setDefaultTimeout(BOUND_MS);
  await context.route('**/*', (route) => (new URL(route.request().url()).host === base.host ? route.continue() : route.abort()));
  const p = await context.newPage();
  try {
    await p.goto(new URL(page, base).href, { timeout: BOUND_MS });
    const problem = await firstFrame(p);
    if (problem) throw new Error(`${page}: the page reports: ${problem}`);
    const out = await p.evaluate(() => {
      const at = { frame: window.Module.stairfallFirstFrameAt };
      for (const e of performance.getEntriesByType('resource')) {
        const m = /\.(js|wasm|data)$/.exec(new URL(e.name).pathname);
        if (m && !at[m[1]]) at[m[1]] = e.responseEnd;
      }
      return at;
    });
    if (shot) await p.screenshot({ path: shot });
    return out;
  } finally {
    await context.close();
  }
}

const median = (xs) => {
  const s = [...xs].sort((a, b) => a - b);
  return s.length % 2 ? s[(s.length - 1) / 2] : (s[s.length / 2 - 1] + s[s.length / 2]) / 2;
};
const f0 = (x) => (x === undefined ? '-' : x.toFixed(0));

const browser = await chromium.launch({ executablePath, headless: false, args, chromiumSandbox: sandbox });
const loadBefore = os.loadavg();
const pairs = [];
try {
  // The browser's first loads pay for starting its renderer and GPU processes.
  await load(browser, 'index.html');
  await load(browser, 'bare.html');
  for (let i = 0; i < runs; ++i) {
    const last = i === runs - 1 && opts.shots;
    const game = await load(browser, 'index.html', last ? path.join(opts.shots, 'page-start-game.png') : null);
    const bare = await load(browser, 'bare.html', last ? path.join(opts.shots, 'page-start-bare.png') : null);
    const pair = { game, bare, ratio: game.frame / bare.frame, load: os.loadavg()[0] };
    pairs.push(pair);
    console.log(`${opts.label}run ${i + 1}: game ${f0(game.frame)} ms (js ${f0(game.js)}, wasm ${f0(game.wasm)}, ` +
                `data ${f0(game.data)}), bare ${f0(bare.frame)} ms (wasm ${f0(bare.wasm)}): ${pair.ratio.toFixed(2)} x, ` +
                `load ${pair.load.toFixed(1)}`);
  }
} finally {
  await browser.close();
}
const loadAfter = os.loadavg();
const ratios = pairs.map((p) => p.ratio);
const games = pairs.map((p) => p.game.frame);
const bares = pairs.map((p) => p.bare.frame);
const summary = {
  label: opts.label.trim(), runs, cpus: process.env.PAGE_START_CPUS || 'all', browser: browser.version(),
  ratio: { median: median(ratios), min: Math.min(...ratios), max: Math.max(...ratios) },
  game: { median: median(games), min: Math.min(...games), max: Math.max(...games) },
  bare: { median: median(bares), min: Math.min(...bares), max: Math.max(...bares) },
  loadAverage: { before: loadBefore, after: loadAfter }, pairs,
};
console.log(`${opts.label}ratio median ${summary.ratio.median.toFixed(2)} x [${summary.ratio.min.toFixed(2)} - ` +
            `${summary.ratio.max.toFixed(2)}], worst ${summary.ratio.max.toFixed(2)} x; game median ${f0(summary.game.median)} ms ` +
            `[${f0(summary.game.min)} - ${f0(summary.game.max)}], bare ${f0(summary.bare.median)} ms ` +
            `[${f0(summary.bare.min)} - ${f0(summary.bare.max)}]; load average ${loadBefore[0].toFixed(1)} before, ` +
            `${loadAfter[0].toFixed(1)} after`);
console.log(JSON.stringify(summary));
