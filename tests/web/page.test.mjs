// The page itself in Chromium: settings from the address refused as the
// environment variables are natively, a script and a trace given in the
// address, the page answering while a program waits, the wheel's notches, a
// second run on a fresh machine, the keyboard kept by the canvas, and
// whole-number scaling.
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { after, before, test } from 'node:test';
import {
  SOURCE_DIR, canvasImage, differingPixels, golden, launchBrowser, openPage, pagePoint, readPng, readScenario,
  terminalLines, waitForEnd, waitForState,
} from './support.mjs';

const NATIVE_BIN_DIR = process.env.KVIS_NATIVE_BIN_DIR || join(SOURCE_DIR, 'build', 'demos');
const DATA_DIR = join(SOURCE_DIR, 'data');

let browser;
let scratch;
before(async () => {
  browser = await launchBrowser();
  scratch = mkdtempSync(join(tmpdir(), 'kvis-page-test-'));
});
after(async () => {
  await browser.close();
  rmSync(scratch, { recursive: true, force: true });
});

// The native program on the sample disk as drive C, headless, with `env`.
function runNative(program, env) {
  const result = spawnSync(join(NATIVE_BIN_DIR, program), [], {
    cwd: scratch,
    env: { PATH: process.env.PATH, KVIS_DISPLAY: 'headless', KVIS_DRIVES: `C=${DATA_DIR}`, KVIS_HOME: DATA_DIR, ...env },
    encoding: 'utf8',
    timeout: 60000,
  });
  return { code: result.status, out: result.stdout, err: result.stderr };
}

function lines(text) {
  return text === '' ? [] : text.replace(/\n$/, '').split('\n');
}

async function close(page) {
  assert.deepEqual(page.problems, []);
  await page.context().close();
}

// Each bad value in the address, and the same value in the environment.
const REFUSED = [
  { setting: 'vram', value: '12', variable: 'KVIS_VRAM' },
  { setting: 'vram', value: '1024\u0100junk', variable: 'KVIS_VRAM' },  // not cut to bytes on the way
  { setting: 'clock', value: 'fast', variable: 'KVIS_CLOCK' },
  { setting: 'cursor', value: '0,0', variable: 'KVIS_CURSOR' },
  { setting: 'drives', value: 'C', variable: 'KVIS_DRIVES' },
  { setting: 'mouse', value: 'maybe', variable: 'KVIS_MOUSE' },
  { setting: 'script', value: '', variable: 'KVIS_SCRIPT' },
];

test('a refused setting: the machine\'s own refusal on the page, as natively, and nothing runs', async () => {
  for (const c of REFUSED) {
    const native = runNative('filepick', { [c.variable]: c.value });
    assert.equal(native.code, 2, `${c.variable}=${c.value} natively: ${native.err}`);
    assert.equal(native.out, '');
    const page = await openPage(browser, `?program=filepick&${c.setting}=${encodeURIComponent(c.value)}`);
    assert.equal(await waitForEnd(page), 2, c.setting);
    assert.deepEqual(await terminalLines(page), lines(native.err), c.setting);
    const status = await page.textContent('#status');
    assert.ok(status.includes(lines(native.err)[0]), `the status names the refusal: ${status}`);
    assert.equal(await page.evaluate(() => document.getElementById('screen').dataset.frames), undefined,
                 'no screen was shown');
    await close(page);
  }
});

test('the page\'s own refusals: an unknown program or setting starts nothing', async () => {
  const cases = [
    { query: '?program=nosuch', says: 'program=nosuch is not one of the programs' },
    { query: '?program=filepick&colour=3', says: 'colour=3 is not a setting of this page' },
    { query: '?colour=3', says: 'colour=3 is not a setting of this page' },
  ];
  for (const c of cases) {
    const page = await openPage(browser, c.query);
    await page.waitForSelector('#refusal:not([hidden])');
    assert.ok((await page.textContent('#refusal')).includes(c.says), c.query);
    assert.equal(await page.evaluate(() => document.body.dataset.state), 'idle', c.query);
    assert.deepEqual(await terminalLines(page), []);
    await close(page);
  }
});

// The script's `shot NAME` lines saving into the page's own folder.
function scriptInPage(scenario) {
  return scenario.text.replace(/^shot (.+)$/gm, 'shot /page/$1');
}

async function pageShot(page, name) {
  const base64 = await page.evaluate(async (alt) => {
    const image = document.querySelector(`#shot-list img[alt="${alt}"]`);
    if (!image) return null;
    const bytes = new Uint8Array(await (await fetch(image.src)).arrayBuffer());
    let binary = '';
    for (const b of bytes) binary += String.fromCharCode(b);
    return btoa(binary);
  }, name);
  assert.ok(base64, `the page shows the screenshot ${name}`);
  return readPng(Buffer.from(base64, 'base64'));
}

test('a script in the address replays to the same screens, and its screenshots are on the page', async () => {
  const scenario = readScenario('drawdemo');
  const page = await openPage(browser, `?program=drawdemo${scenario.query}&script=${encodeURIComponent(scriptInPage(scenario))}`);
  assert.equal(await waitForEnd(page), 0);
  const shots = scenario.actions.filter((a) => a.kind === 'shot').map((a) => a.file);
  assert.ok(shots.length >= 2);
  for (const name of shots)
    assert.equal(differingPixels(await pageShot(page, name), golden(name)), 0, `page screenshot ${name}`);
  // The canvas keeps the last screen shown before text mode.
  assert.equal(differingPixels(await canvasImage(page), golden(shots[shots.length - 1])), 0, 'canvas');
  await close(page);
});

test('trace=1 shows the trace of the driver requests, line for line as natively', async () => {
  const scenario = readScenario('filepick');
  const script = scenario.text.replace(/^shot .+$/gm, '');
  writeFileSync(join(scratch, 'script.txt'), script);
  const native = runNative('filepick', {
    KVIS_CLOCK: 'steady', KVIS_SCRIPT: join(scratch, 'script.txt'), KVIS_TRACE: join(scratch, 'trace.txt'),
  });
  assert.equal(native.code, 0, native.err);
  const nativeTrace = readFileSync(join(scratch, 'trace.txt'), 'utf8');
  assert.ok(nativeTrace.split('\n').length > 20);

  const page = await openPage(browser, `?program=filepick&clock=steady&trace=1&script=${encodeURIComponent(script)}`);
  assert.equal(await waitForEnd(page), 0);
  assert.deepEqual(await terminalLines(page), lines(native.out));
  assert.equal(await page.textContent('#trace'), nativeTrace);
  assert.equal(await page.isVisible('#trace-panel'), true);
  await close(page);
});

test('while a program waits, another program\'s button answers: the first ends, the second starts', async () => {
  const page = await openPage(browser, '?program=filepick');
  await waitForState(page, 'waiting');
  const started = Date.now();
  await page.click('button[data-program="textdemo"]');
  await page.waitForFunction(() => document.getElementById('status').textContent === 'textdemo is running.');
  await waitForState(page, 'waiting');
  const answeredMs = Date.now() - started;
  console.log(`another program's button: its mode chooser waits ${answeredMs} ms after the click`);
  assert.equal(differingPixels(await canvasImage(page), golden('chooser_list.png')), 0);
  assert.match(page.url(), /program=textdemo/);
  await close(page);
});

// The screens of the filepick_wheel scenario, where one notch turns the list
// a page, reached with other wheels: a touchpad's small deltas (ten of 10
// pixels are one notch's worth, not ten notches) and Firefox's lines (3 a
// notch). Ten pages down, the notch up would not bring the first page back.
test('the wheel turns in notches however the browser measures it: small deltas add up', async () => {
  const page = await openPage(browser, '?program=filepick');
  await waitForState(page, 'waiting');
  await page.mouse.click(...await pagePoint(page, 315, 171));
  await waitForState(page, 'waiting');
  await page.mouse.move(...await pagePoint(page, 356, 240));
  for (let i = 0; i < 10; ++i) await page.mouse.wheel(0, 10);
  await waitForState(page, 'waiting');
  assert.equal(differingPixels(await canvasImage(page), golden('filepick_wheel_next_page.png')), 0, 'a page down');
  // deltaMode 1 (lines), as Firefox sends a notch; playwright sends pixels.
  await page.dispatchEvent('#screen', 'wheel', { deltaY: -3, deltaMode: 1 });
  await waitForState(page, 'waiting');
  assert.equal(differingPixels(await canvasImage(page), golden('filepick_wheel_first_page.png')), 0, 'a page up');
  await close(page);
});

test('after a run the panel keeps its output; Run again starts a fresh machine', async () => {
  const page = await openPage(browser, '?program=filepick');
  const click = async (x, y) => {
    await waitForState(page, 'waiting');
    const [px, py] = await pagePoint(page, x, y);
    await page.mouse.click(px, py);
  };
  await click(315, 171);  // standard VGA
  await click(157, 435);  // OK
  assert.equal(await waitForEnd(page), 0);
  await page.waitForTimeout(300);
  assert.deepEqual(await terminalLines(page), ['You selected:']);
  assert.equal(await page.isDisabled('#again'), false);

  await page.click('#again');
  await waitForState(page, 'waiting');
  assert.deepEqual(await terminalLines(page), []);
  // A new machine: the chooser as on a first run, its pointer where a run
  // starts it (the host pointer brought back over the canvas, onto it).
  const [px, py] = await pagePoint(page, 210, 150);
  await page.mouse.move(px, py);
  await waitForState(page, 'waiting');
  await page.waitForTimeout(200);
  assert.equal(differingPixels(await canvasImage(page), golden('chooser_list.png')), 0);
  await page.click('#stop');
  assert.equal(await waitForEnd(page), 0);
  assert.match(await page.textContent('#status'), /filepick ended \(stopped\)/);
  await close(page);
});

test('an ended run leaves nothing behind: run after run, the page holds no more memory', async () => {
  const script = encodeURIComponent('click 315 171\nkey SPACE\n');
  const page = await openPage(browser, `?program=drawdemo&clock=steady&script=${script}`);
  assert.equal(await waitForEnd(page), 0);
  const session = await page.context().newCDPSession(page);
  // What the page's array buffers hold once the garbage is collected (an
  // ended run still referenced keeps its buffers, megabytes of them).
  const held = async () => {
    await session.send('HeapProfiler.collectGarbage');
    return (await session.send('Runtime.getHeapUsage')).backingStorageSize;
  };
  const afterOne = await held();
  for (let i = 0; i < 6; ++i) {
    await page.click('#again');
    await page.waitForFunction(() => document.body.dataset.state === 'ended' && document.body.dataset.runMs);
  }
  const afterSeven = await held();
  assert.ok(afterSeven - afterOne < 1024 * 1024, `${afterOne} bytes held after one run, ${afterSeven} after seven`);
  await close(page);
});

test('the canvas keeps TAB, the arrows, Page Down and Space: the page neither scrolls nor moves the focus', async () => {
  const context = await browser.newContext({ viewport: { width: 900, height: 500 } });
  const page = await context.newPage();
  page.problems = [];
  page.on('pageerror', (error) => page.problems.push(error.message));
  await page.goto(`${process.env.KVIS_PAGE_URL || 'http://127.0.0.1:8000/'}?program=iconshow`);
  await waitForState(page, 'waiting');
  assert.ok(await page.evaluate(() => document.scrollingElement.scrollHeight > window.innerHeight + 100),
            'the page is taller than the window, so keys could scroll it');
  await page.focus('#screen');
  for (const key of ['ArrowDown', 'PageDown', 'Space', 'Tab', 'ArrowDown', 'End']) {
    await page.keyboard.press(key);
    assert.equal(await page.evaluate(() => window.scrollY), 0, `after ${key}`);
    assert.equal(await page.evaluate(() => document.activeElement.id), 'screen', `after ${key}`);
  }
  await close(page);
});

test('the screen is scaled by a whole number of device pixels, without smoothing', async () => {
  for (const ratio of [1, 2, 1.5]) {
    const context = await browser.newContext({ viewport: { width: 1400, height: 1200 }, deviceScaleFactor: ratio });
    const page = await context.newPage();
    await page.goto(`${process.env.KVIS_PAGE_URL || 'http://127.0.0.1:8000/'}?program=drawdemo`);
    await waitForState(page, 'waiting');
    const shown = await page.evaluate(() => {
      const canvas = document.getElementById('screen');
      const rect = canvas.getBoundingClientRect();
      return { width: rect.width * devicePixelRatio, height: rect.height * devicePixelRatio,
               rendering: getComputedStyle(canvas).imageRendering, scale: Number(canvas.dataset.scale) };
    });
    assert.ok(Number.isInteger(shown.scale) && shown.scale >= 2, `ratio ${ratio}: scale ${shown.scale}`);
    assert.ok(Math.abs(shown.width - 640 * shown.scale) < 0.01, `ratio ${ratio}: width ${shown.width}`);
    assert.ok(Math.abs(shown.height - 480 * shown.scale) < 0.01, `ratio ${ratio}: height ${shown.height}`);
    assert.equal(shown.rendering, 'pixelated');
    await context.close();
  }
});

// drawdemo's pixel phase draws 160,005 pixels without waiting: the machine
// composes no frame then that the page would only throw away. (A frame given
// at one of the script's waits before the pixels may be replaced before the
// page draws it: those are the few allowed; composing every few milliseconds
// replaces twice as many.)
test('a long drawing composes only the frames the page draws', async () => {
  const page = await openPage(browser, `?program=drawdemo&clock=steady&script=${encodeURIComponent('click 315 171\n')}`);
  assert.equal(await waitForEnd(page), 2, 'the script used up at the wait after the pixels');
  const { drawn, given } = await page.evaluate(() => {
    const { frames, framesGiven } = document.getElementById('screen').dataset;
    return { drawn: Number(frames), given: Number(framesGiven) };
  });
  assert.ok(drawn > 0 && given - drawn <= 3, `${given} frames given, ${drawn} drawn`);
  await close(page);
});
