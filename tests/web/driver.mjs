// What the page's checks share: the page's automation function (one command, its JSON answer),
// the wait for the first frame, presses through the automation interface, and the stair ahead.
// test-web.mjs plays by touch on top of these; offline.mjs drives the game with them.

export const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

/// The generous bound of every wait on the page: it only decides how long a real failure takes
/// to be reported, so a busy machine never reaches it.
export const BOUND_MS = 180000;

/// Runs `fn` in the page (it may answer a Promise) until its answer is true, and returns that
/// answer; after `ms` it throws, naming `what` and the last answer. (Playwright's waitForFunction
/// takes a pending Promise for a true answer, so it cannot wait for an asynchronous one.) A page
/// that loads itself again meanwhile is asked again in its new document.
export async function untilInPage(page, fn, arg, what, ms = BOUND_MS) {
  const end = Date.now() + ms;
  let last;
  for (;;) {
    try {
      last = await page.evaluate(fn, arg);
      if (last) return last;
    } catch (e) {
      if (!/Execution context was destroyed|navigation|Target closed|context/i.test(e.message)) throw e;
      last = e.message.split('\n')[0];
    }
    if (Date.now() > end) throw new Error(`waited ${Math.round(ms / 1000)} s for ${what} (last: ${JSON.stringify(last)})`);
    await sleep(100);
  }
}

/// One automation command on the page, its answer parsed; an answer that is not JSON is an error
/// that names the command.
export async function ask(page, line) {
  const text = await page.evaluate((l) => window.stairfall_command(l), line);
  try {
    return JSON.parse(text);
  } catch (e) {
    throw new Error(`${line}: not JSON: ${text}`);
  }
}

/// Waits for the page's first frame, or for the problem it reports instead: '' or the problem.
/// A worker that takes over while the page loads makes the page load again (so that all its files
/// come from one build): the wait goes on in the new document.
export async function firstFrame(page, timeout = BOUND_MS) {
  for (let loads = 0; ; ++loads) {
    try {
      await page.waitForFunction(() => (window.Module && window.Module.stairfallFirstFrameAt) || window.stairfallProblem,
        null, { timeout });
      return await page.evaluate(() => window.stairfallProblem || '');
    } catch (e) {
      if (loads >= 2 || !/Execution context was destroyed|navigation/i.test(e.message)) throw e;
      await page.waitForLoadState('domcontentloaded').catch(() => {});
    }
  }
}

/// A button pressed through the automation interface once it takes presses (panels animate in).
export async function pressWhenReady(page, name, tries = 120) {
  let answer = null;
  for (let i = 0; i < tries; ++i) {
    answer = await ask(page, `click ${name}`);
    if (answer.ok) return ask(page, 'frames 2');
    await ask(page, 'frames 6');
  }
  throw new Error(`${name} never took a press (${answer && answer.error})`);
}

/// Runs frames until the scene of that name is the active one.
export async function untilScene(page, scene, tries = 120) {
  for (let i = 0; i < tries; ++i) {
    if ((await ask(page, 'scene')).scene === scene) return;
    await ask(page, 'frames 10');
  }
  throw new Error(`no ${scene}`);
}

/// The side of the next stair: 1 down-right, -1 down-left.
export async function nextSide(page) {
  const stairs = (await ask(page, 'get StairsManager')).object.StairsManager.childTransformList;
  return stairs[1][0] > stairs[0][0] ? 1 : -1;
}

/// The button that steps onto the next stair: move when it lies the way the character faces.
export async function rightButton(page) {
  const side = await nextSide(page);
  const player = (await ask(page, 'get Player Parent/Player')).object.Player;
  return side === player.direction ? 'btn_move' : 'btn_change';
}
