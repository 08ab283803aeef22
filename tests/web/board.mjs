// The page and a board: with the host's `stairfall-board` entry set (here to the test's own
// board service), a run played in the page is sent by the page
// from its game-over screen and comes back ranked, and a Today run sent so is raced as the
// leader from another page; without the entry the page offers neither button.
import fs from 'node:fs';
import path from 'node:path';
import { ask, firstFrame, pressWhenReady, sleep } from './driver.mjs';

/// Plays a classic run (or the day's, `today`) to its game over (steps until the character falls).
async function playToGameOver(page, today = false) {
  if (today) {
    await pressWhenReady(page, 'btn_gameMode');
    await pressWhenReady(page, 'btn_gameMode_today');
  } else {
    await pressWhenReady(page, 'btn_classic');
  }
  await pressWhenReady(page, 'btn_closeHowTo');
  for (let i = 0; i < 200; ++i) {
    const panel = (await ask(page, 'get GameOverPanel')).object;
    if (panel && panel.active) return true;
    await ask(page, 'key space');
    await ask(page, 'frames 30');
  }
  return false;
}

// The page as a host that set this board serves it: board.html beside index.html, the page as it
// is now (the offline checks build the site again) with its entry filled in.
function writeBoardPage(site, board) {
  const entry = '<meta name="stairfall-board" content="">';
  const page = fs.readFileSync(path.join(site, 'index.html'), 'utf8');
  if (!page.includes(entry)) return false;
  fs.writeFileSync(path.join(site, 'board.html'), page.replace(entry, `<meta name="stairfall-board" content="${board}">`));
  return true;
}

/// Presses Send to board on the game-over screen and waits for the board's line (bounded:
/// minutes), the game playing on; null when the button is not offered.
async function sendToBoard(page) {
  await ask(page, 'frames 60');
  const clicked = await ask(page, 'click btn_sendToBoard');
  if (!clicked.ok) return null;
  let text = 'Sending...';
  for (let i = 0; i < 3000 && text === 'Sending...'; ++i) {
    await ask(page, 'frames 2');
    const label = (await ask(page, 'get lab_boardAnswer')).object;
    text = label && label.Label ? label.Label.text : '';
    await sleep(50);
  }
  return text;
}

async function openPage(browser, phone, base, withBoard) {
  const context = await browser.newContext(phone);
  const page = await context.newPage();
  await page.goto(new URL(`${withBoard ? 'board' : 'index'}.html?seed=4`, base).href);
  return { context, page, problem: await firstFrame(page) };
}

export async function boardChecks({ browser, phone, base, check, board, site }) {
  if (!board || !site) {
    console.log('board: no board service built (build/stairfall-board): the page\'s board checks are left out');
    return;
  }
  if (!check(writeBoardPage(site, board), 'the page has a stairfall-board entry for the host to fill in')) return;
  {
    const { context, page, problem } = await openPage(browser, phone, base, true);
    try {
      if (!check(!problem, 'the page with a board starts', problem)) return;
      if (!check(await playToGameOver(page), 'a run in the page reaches its game over')) return;
      const text = await sendToBoard(page);
      if (!check(text !== null, 'the game-over screen offers Send to board')) return;
      check(/^Rank \d+ on the board \(classic-[0-9A-Z]+\)$/.test(text), 'a run played in the page, sent by the page, is ranked', text);
      const key = (/\((classic-[0-9A-Z]+)\)/.exec(text) || [])[1];
      if (key) {
        const listed = await (await fetch(`${board}/v1/boards/${key}`)).json();
        check(listed.runs && listed.runs.length === 1, 'the board lists the page\'s run', JSON.stringify(listed));
      }
    } finally {
      await context.close();
    }
  }
  // A Today run played and sent by one page leads the day's board; another player's page races it.
  {
    const { context, page, problem } = await openPage(browser, phone, base, true);
    try {
      if (!check(!problem, 'the page with a board starts', problem)) return;
      if (!check(await playToGameOver(page, true), 'a Today run in the page reaches its game over')) return;
      const text = await sendToBoard(page);
      if (!check(/^Rank 1 on the board \(day-\d{4}-\d\d-\d\d\)$/.test(text || ''), 'a Today run sent by the page leads the day\'s board', text)) return;
    } finally {
      await context.close();
    }
  }
  {
    const { context, page, problem } = await openPage(browser, phone, base, true);
    try {
      if (!check(!problem, 'the page with a board starts', problem)) return;
      await pressWhenReady(page, 'btn_gameMode');
      await pressWhenReady(page, 'btn_gameMode_raceLeader');
      let scene = '';
      for (let i = 0; i < 3000 && scene !== 'MainScene'; ++i) {
        await ask(page, 'frames 2');
        scene = (await ask(page, 'scene')).scene;
        await sleep(50);
      }
      await ask(page, 'frames 10');
      const ghost = (await ask(page, 'get FriendGhost/Ghost/lab_ghostScore')).object;
      const line = (await ask(page, 'get lab_raceLeader')).object;
      check(ghost && ghost.Label && /^\d+$/.test(ghost.Label.text), 'Race the leader in the page races the day\'s first run as the friend\'s ghost',
            JSON.stringify(line && line.Label));
    } finally {
      await context.close();
    }
  }
  {
    const { context, page, problem } = await openPage(browser, phone, base, false);
    try {
      if (!check(!problem, 'the page without a board starts', problem)) return;
      await pressWhenReady(page, 'btn_gameMode');
      check(!(await ask(page, 'click btn_gameMode_raceLeader')).ok, 'without a board the game-mode panel offers no Race the leader');
      await pressWhenReady(page, 'btn_closeGameMode');
      if (!check(await playToGameOver(page), 'a run in the page without a board reaches its game over')) return;
      await ask(page, 'frames 60');
      const clicked = await ask(page, 'click btn_sendToBoard');
      check(!clicked.ok, 'without a board the game-over screen offers no Send to board', JSON.stringify(clicked));
    } finally {
      await context.close();
    }
  }
}
