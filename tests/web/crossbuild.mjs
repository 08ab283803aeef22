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

// A classic run from the menu: eight right steps at an uneven pace, a key, a wrong step, the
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
  // The button onto the next stair (the staircase's second), as the page's own checks choose:
  // move when it lies the way the character faces.
  const side = async () => {
    const stairs = (await ask('get StairsManager')).object.StairsManager.childTransformList;
    const player = (await ask('get Player Parent/Player')).object.Player;
    return (stairs[1][0] > stairs[0][0] ? 1 : -1) === player.direction ? 'btn_move' : 'btn_change';
  };
  // The how-to over a new player's first run goes first: closing it may turn the character.
  await until(ask, async () => {
    if (!(await shown('btn_closeHowTo'))) return true;
    await ask('click btn_closeHowTo');
    return false;
  }, 'the how-to closed', () => pause(6));
  await pause(10);
  for (let i = 0; i < 8; ++i) {  // within level 1: a level-up moves the staircase under a reading
    const b = await side();
    try {
      await press(b);
    } catch (e) {
      const p = (await ask('get Player Parent/Player')).object;
      throw new Error(`step ${i + 1} (${b}): ${e.message}; the character at ${p.position}, dead ${p.Player.isDead}`);
    }
    await pause(4 + (i % 4) * 3);
    if (i === 5) await ask('key lshift');  // binds nothing; recorded all the same
  }
  await press((await side()) === 'btn_move' ? 'btn_change' : 'btn_move');
  await until(ask, () => shown('GameOverPanel'), 'game over', () => pause(10));
  await pause(30);
  const home = ((await ask('find btn_home')).objects || []).find((p) => /GameOver/.test(p));
  await press(home);
  await until(ask, async () => (await ask('scene')).scene === 'MenuScene', 'menu after the run', () => pause(10));
}

// From the menu, a classic run (the friend's mode here) with a few steps: the friend's ghost is
// there with its score, starts at the first step and, once the friend's run has had its time,
// has taken every step it took and stands where that run last stood.
async function raceTheGhost(ask, code) {
  const press = async (name) => until(ask, async () => {
    const a = await ask(`click ${name}`);
    if (/covered by Canvas_HowTo/.test(a.error || '')) await ask('click btn_closeHowTo');
    return a.ok;
  }, `press of ${name}`, () => ask('frames 4'));
  await until(ask, async () => (await ask('scene')).scene === 'MenuScene', 'menu', () => ask('frames 10'));
  await press('btn_gameMode');
  await press('btn_normalMode');
  await press('btn_level_1');
  await until(ask, async () => (await ask('scene')).scene === 'MainScene', 'game scene', () => ask('frames 10'));
  await ask('frames 40');
  const recorder = (await ask('get MainGameController')).object;
  const label = (await ask('get lab_ghostScore')).object;
  const before = (await ask('get Ghost')).object;
  if (!before || !before.Ghost) return { ok: false, detail: 'no Ghost in the run' };
  const steps = before.Ghost.steps;
  await press('btn_move');  // the first step, right or wrong, starts the ghost's clock
  await ask('wait 30');
  const after = (await ask('get Ghost')).object;
  const ok = recorder.RunRecorder.code === code && label && label.Label && /^\d+$/.test(label.Label.text) &&
             steps > 0 && after.Ghost.stepsTaken === steps && (after.position[0] !== 0 || after.position[1] !== 0);
  return { ok, detail: `code ${recorder.RunRecorder.code} (link ${code}), label ${label && label.Label && label.Label.text}, ` +
                       `${after.Ghost.stepsTaken} of ${steps} steps, at ${after.position}` };
}

export async function crossBuildChecks(args) {
  try {
    return await crossBuild(args);
  } catch (e) {
    // A check that cannot go on is one failure; the page's other checks still run.
    args.check(false, 'the cross-build replays and the ghost link went to their end', e.message);
    return {};
  }
}

async function crossBuild({ browser, phone, base, check, desktopBin }) {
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

    // A friend's link: the desktop's run in the fragment. Opened, it lays that staircase and its
    // ghost steps where that run stepped, the run's score over it; a damaged link is refused in
    // one line and the game plays on.
    const ghost = deskRun.toString('base64url');
    const deskCode = deskRun.subarray(6 + deskRun[5] + 1, 6 + deskRun[5] + 1 + deskRun[6 + deskRun[5]]).toString('latin1');
    const linked = await context.newPage();
    await linked.goto(new URL(`index.html?run=${deskCode}#ghost=${ghost}`, base).href);
    const linkProblem = await firstFrame(linked);
    const inLinked = (line) => askPage(linked, line);
    const told = (await inLinked('log')).log.filter((l) => /friend's run/.test(l));
    check(linkProblem === '' && told.length === 1 && /^A friend's run to race: \d+ on staircase /.test(told[0]),
          'a ghost link is taken and said so', `${linkProblem} ${JSON.stringify(told)}`);
    const raced = await raceTheGhost(inLinked, deskCode);
    check(raced.ok, 'the link\'s run races as the ghost on its staircase, stepping where it stepped', raced.detail);
    await linked.close();

    const damaged = await context.newPage();
    await damaged.goto(new URL(`index.html?run=${deskCode}#ghost=${ghost.slice(0, 40)}*${ghost.slice(41)}`, base).href);
    const damagedProblem = await firstFrame(damaged);
    const refused = (await askPage(damaged, 'log')).log.filter((l) => /friend's run/.test(l));
    await until((l) => askPage(damaged, l), async () => (await askPage(damaged, 'scene')).scene === 'MenuScene', 'menu',
                () => askPage(damaged, 'frames 10'));
    check(damagedProblem === '' && refused.length === 1 && /cannot be raced: the link's run is not base64url/.test(refused[0]),
          'a damaged ghost link is refused in one line and the game plays on', `${damagedProblem} ${JSON.stringify(refused)}`);
    await damaged.close();
    return { pageRunBytes: pageRun.length, desktopRunBytes: deskRun.length, replayed: out.trim(), ghostLinkChars: ghost.length };
  } finally {
    await context.close().catch(() => {});
    fs.rmSync(tmp, { recursive: true, force: true });
  }
}
