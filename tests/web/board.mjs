// The page and a board: with the host's `stairfall-board` entry set (here to the test's own
// board service), a run played in the page is sent by the page
// from its game-over screen and comes back ranked; without the entry the page offers no button.
import fs from 'node:fs';
import path from 'node:path';
import { ask, firstFrame, pressWhenReady, sleep } from './driver.mjs';

/// Plays a classic run to its game over (steps until the character falls).
async function playToGameOver(page) {
  await pressWhenReady(page, 'btn_classic');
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
      await ask(page, 'frames 60');
      const clicked = await ask(page, 'click btn_sendToBoard');
      if (!check(clicked.ok, 'the game-over screen offers Send to board', clicked.error)) return;
      // Waits for the board's answer (bounded: minutes), the game playing on.
      let text = 'Sending...';
      for (let i = 0; i < 3000 && text === 'Sending...'; ++i) {
        await ask(page, 'frames 2');
        const label = (await ask(page, 'get lab_boardAnswer')).object;
        text = label && label.Label ? label.Label.text : '';
        await sleep(50);
      }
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
  {
    const { context, page, problem } = await openPage(browser, phone, base, false);
    try {
      if (!check(!problem, 'the page without a board starts', problem)) return;
      if (!check(await playToGameOver(page), 'a run in the page without a board reaches its game over')) return;
      await ask(page, 'frames 60');
      const clicked = await ask(page, 'click btn_sendToBoard');
      check(!clicked.ok, 'without a board the game-over screen offers no Send to board', JSON.stringify(clicked));
    } finally {
      await context.close();
    }
  }
}
