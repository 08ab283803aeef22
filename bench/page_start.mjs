// Navigation to the first drawn frame of the page against the bare page (tests/web/bare.cpp),
// side by side in headless Chromium: game, bare, game, bare ... in one browser, each load in a
// new context (empty cache and storage), after one load of each that does not count. With
// --before, another build's game and bare page take their turn in each round as well, so that
// the two builds are measured under the same conditions. Run by bench/page_start.sh, which
// serves the builds and pins the browser when asked.
//
//   node bench/page_start.mjs --url http://127.0.0.1:PORT/ --tools DIR [--runs N] [--label TEXT]
//                             [--before PATH/] [--shots DIR]
//     --tools   the folder where npm ci installed web/package-lock.json (make test-web makes it)
//     --runs    rounds that count (default 7)
//     --before  where the other build's index.html and bare.html are, below the address
//     --shots   a screenshot of each page's first screen in the last round goes there
//
// Each load: `performance.now()` at the end of the first frame that presented a picture
// (Module.stairfallFirstFrameAt), and from the resource timing when the script, wasm and data
// had come. Prints one line a round and the median, range and worst of each ratio, with the load
// average before and after, and a JSON line of everything.
import os from 'node:os';
import path from 'node:path';
import { createRequire } from 'node:module';
import { execFileSync } from 'node:child_process';
import { firstFrame } from '../tests/web/driver.mjs';

const opts = { url: null, tools: null, runs: '7', label: '', shots: null, before: null };
for (let i = 2; i < process.argv.length; ++i) {
  const key = process.argv[i].replace(/^--/, '');
  if (!(key in opts)) throw new Error(`unknown argument ${process.argv[i]}`);
  opts[key] = process.argv[++i];
}
if (!opts.url || !opts.tools) {
  throw new Error('usage: page_start.mjs --url URL --tools DIR [--runs N] [--label TEXT] [--before PATH/] [--shots DIR]');
}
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

// The builds measured, each a game and its bare page.
const builds = [{ name: 'this', game: 'index.html', bare: 'bare.html' }];
if (opts.before) builds.push({ name: 'before', game: `${opts.before}index.html`, bare: `${opts.before}bare.html` });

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
const spread = (xs) => ({ median: median(xs), min: Math.min(...xs), max: Math.max(...xs) });
const f0 = (x) => (x === undefined ? '-' : x.toFixed(0));
const x2 = (s) => `${s.median.toFixed(2)} x [${s.min.toFixed(2)} - ${s.max.toFixed(2)}], worst ${s.max.toFixed(2)} x`;
const ms = (s) => `${f0(s.median)} ms [${f0(s.min)} - ${f0(s.max)}]`;

const browser = await chromium.launch({ executablePath, headless: false, args, chromiumSandbox: sandbox });
const loadBefore = os.loadavg();
const rounds = [];
try {
  // The browser's first loads pay for starting its renderer and GPU processes.
  for (const b of builds) {
    await load(browser, b.game);
    await load(browser, b.bare);
  }
  for (let i = 0; i < runs; ++i) {
    const round = { load: 0 };
    for (const b of builds) {
      const shot = (what) => (i === runs - 1 && opts.shots ? path.join(opts.shots, `page-start-${b.name}-${what}.png`) : null);
      const game = await load(browser, b.game, shot('game'));
      const bare = await load(browser, b.bare, shot('bare'));
      round[b.name] = { game, bare, ratio: game.frame / bare.frame };
    }
    round.load = os.loadavg()[0];
    rounds.push(round);
    const t = round.this;
    let line = `${opts.label}run ${i + 1}: game ${f0(t.game.frame)} ms (js ${f0(t.game.js)}, wasm ${f0(t.game.wasm)}, ` +
               `data ${f0(t.game.data)}), bare ${f0(t.bare.frame)} ms: ${t.ratio.toFixed(2)} x`;
    if (round.before) {
      line += `; before: game ${f0(round.before.game.frame)} ms, bare ${f0(round.before.bare.frame)} ms: ` +
              `${round.before.ratio.toFixed(2)} x`;
    }
    console.log(`${line}; load ${round.load.toFixed(1)}`);
  }
} finally {
  await browser.close();
}
const loadAfter = os.loadavg();
const summary = { label: opts.label.trim(), runs, cpus: process.env.PAGE_START_CPUS || 'all', browser: browser.version(),
                  loadAverage: { before: loadBefore, after: loadAfter }, rounds };
for (const b of builds) {
  summary[b.name] = { ratio: spread(rounds.map((r) => r[b.name].ratio)), game: spread(rounds.map((r) => r[b.name].game.frame)),
                      bare: spread(rounds.map((r) => r[b.name].bare.frame)) };
  const s = summary[b.name];
  console.log(`${opts.label}${b.name === 'this' ? '' : 'before: '}game / bare ${x2(s.ratio)}; game ${ms(s.game)}, bare ${ms(s.bare)}`);
}
if (opts.before) {
  summary.gameAgainstBefore = spread(rounds.map((r) => r.this.game.frame / r.before.game.frame));
  summary.gameAgainstBeforeBare = spread(rounds.map((r) => r.this.game.frame / r.before.bare.frame));
  console.log(`${opts.label}game / the before build's game ${x2(summary.gameAgainstBefore)}; ` +
              `game / the before build's bare page ${x2(summary.gameAgainstBeforeBare)}`);
}
console.log(`${opts.label}load average ${loadBefore[0].toFixed(1)} before, ${loadAfter[0].toFixed(1)} after`);
console.log(JSON.stringify(summary));
