// One run, two builds: a run recorded in the page replays matched in the desktop build
// (headless), and a run recorded by the desktop build replays matched in the page. The page's run
// is played at the browser's own frame pace (its deltas vary and are rounded as the window's
// are); its file is taken out of the page's file system, the desktop's put into it. The day's
// code is also asked of both builds for the same date.
import { spawn, execFileSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import readline from 'node:readline';
import { ask as askPage, firstFrame, sleep } from './driver.mjs';

// The desktop game headless under the automation interface: one command, its answer.
function desktopGame(bin, dataDir, args = []) {
  const child = spawn(bin, ['--headless', '--automation', '--data-dir', dataDir, ...args],
                      { stdio: ['pipe', 'pipe', 'ignore'] });
  const lines = readline.createInterface({ input: child.stdout });
  const waiting = [];
  lines.on('line', (l) => { const w = waiting.shift(); if (w) w(l); });
  return {
    ask: (line) => new Promise((resolve, reject) => {
      waiting.push((l) => { try { resolve(JSON.parse(l)); } catch (e) { reject(new Error(`${line}: ${l}`)); } });
      child.stdin.write(line + '\n');
    }),
    close: () => new Promise((resolve) => { child.on('exit', resolve); child.stdin.end(); }),
  };
}

async function until(ask, done, what, pause, tries = 400) {
  for (let i = 0; i < tries; ++i) {
    if (await done()) return;
    await pause();
  }
  throw new Error(`no ${typeof what === 'function' ? what() : what}`);
}

// A classic run from the menu: a dozen right steps at an uneven pace, a key, a wrong step, the
// game over, home. `pause(n)` lets about n frames go by.
async function playARun(ask, pause) {
  const shown = async (name) => { const a = await ask(`get ${name}`); return a.ok && a.object.active; };
  let last = '';
  const press = async (name) => until(ask, async () => {
    const a = await ask(`click ${name}`);
    last = a.error || '';
    // The how-to comes up over the first run of a new player.
    if (/covered by Canvas_HowTo/.test(last)) await ask('click btn_closeHowTo');
    return a.ok;
  }, () => `press of ${name} (${last})`, () => pause(4));
  await until(ask, async () => (await ask('scene')).scene === 'MenuScene', 'menu', () => pause(10));
  await press('btn_gameMode');
  await press('btn_normalMode');
  await press('btn_level_1');
  await until(ask, async () => (await ask('scene')).scene === 'MainScene', 'game scene', () => pause(10));
  await pause(40);
  // The button onto the stair ahead: the highest one below the character's feet.
  const side = async () => {
    const stairs = (await ask('get StairsManager')).object.StairsManager.childTransformList;
    const player = (await ask('get Player Parent/Player')).object;
    const [px, py] = player.position;
    let next = null;
    for (const s of stairs) if (s[1] < py - 1.5 && (!next || s[1] > next[1])) next = s;
    if (!next) throw new Error('no stair ahead');
    return (next[0] > px ? 1 : -1) === player.Player.direction ? 'btn_move' : 'btn_change';
  };
  for (let i = 0; i < 12; ++i) {
    await press(await side());
    await pause(2 + (i % 4) * 3);
    if (i === 5) await ask('key lshift');  // binds nothing; recorded all the same
  }
  await press((await side()) === 'btn_move' ? 'btn_change' : 'btn_move');
  await until(ask, () => shown('GameOverPanel'), 'game over', () => pause(10));
  await pause(30);
  const home = ((await ask('find btn_home')).objects || []).find((p) => /GameOver/.test(p));
  await press(home);
  await until(ask, async () => (await ask('scene')).scene === 'MenuScene', 'menu after the run', () => pause(10));
}

export async function crossBuildChecks({ browser, phone, base, check, desktopBin }) {
  const tmp = fs.mkdtempSync(path.join(os.tmpdir(), 'stairfall-cross-'));
  const context = await browser.newContext(phone);
  try {
    const page = await context.newPage();
    await page.goto(new URL('?seed=4', base).href);
    const problem = await firstFrame(page);
    if (!check(problem === '', 'the page starts for the cross-build replays', problem)) return {};
    const inPage = (line) => askPage(page, line);

    // In the page, at the browser's pace: the waits are real time, the frames the browser's.
    await playARun(inPage, (n) => sleep(n * 17));
    const pageRun = await page.evaluate(() => Array.from(window.Module.FS.readFile('/data/runs/last.run')));
    const pageFile = path.join(tmp, 'page.run');
    fs.writeFileSync(pageFile, Buffer.from(pageRun));
    let out = '';
    let status = 0;
    try {
      out = execFileSync(desktopBin, ['--headless', '--replay', pageFile, '--data-dir', path.join(tmp, 'desk1')],
                         { encoding: 'utf8', stdio: ['ignore', 'pipe', 'pipe'] });
    } catch (e) {
      status = e.status;
      out = `${e.stdout || ''}${e.stderr || ''}`;
    }
    check(status === 0 && /^Replay matched: /.test(out), 'a run recorded in the page replays matched in the desktop build',
          `${out.trim()} (status ${status}, ${pageRun.length} bytes)`);

    // On the desktop, headless at 1/60 s a frame; then replayed in the page.
    const desk = desktopGame(desktopBin, path.join(tmp, 'desk2'), ['--seed', '9']);
    await playARun(desk.ask, (n) => desk.ask(`frames ${n}`));
    await desk.ask('quit');
    await desk.close();
    const deskRun = fs.readFileSync(path.join(tmp, 'desk2', 'runs', 'last.run'));
    await page.evaluate((bytes) => window.Module.FS.writeFile('/tmp/desktop.run', new Uint8Array(bytes)), Array.from(deskRun));
    const replayed = await inPage('replay /tmp/desktop.run');
    check(replayed.ok && replayed.matched === true, 'a run recorded by the desktop build replays matched in the page',
          JSON.stringify(replayed));

    // The same date, the same day's code, in both builds.
    const date = 1799053200;  // 2027-01-04 09:00 UTC
    await inPage(`clock ${date}`);
    const pageDay = (await inPage('get btn_gameMode_today')).object;
    const desk3 = desktopGame(desktopBin, path.join(tmp, 'desk3'), ['--clock', String(date)]);
    await until(desk3.ask, async () => (await desk3.ask('scene')).scene === 'MenuScene', 'desktop menu', () => desk3.ask('frames 10'));
    const deskDay = (await desk3.ask('get btn_gameMode_today')).object;
    await desk3.ask('quit');
    await desk3.close();
    const code = (o) => (o && o.TodayChoice ? `${o.TodayChoice.date} ${o.TodayChoice.code}` : 'none');
    check(code(pageDay) !== 'none' && code(pageDay) === code(deskDay), 'the same date gives the same day\'s code in both builds',
          `page ${code(pageDay)}, desktop ${code(deskDay)}`);
    return { pageRunBytes: pageRun.length, desktopRunBytes: deskRun.length, replayed: out.trim() };
  } finally {
    await context.close().catch(() => {});
    fs.rmSync(tmp, { recursive: true, force: true });
  }
}
