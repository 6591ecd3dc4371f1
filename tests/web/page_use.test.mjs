// The page as its users use it beyond the programs: a screenshot button, full
// screen, a screen larger than the window, and refusals of hostile address
// values shown harmlessly.
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { after, before, test } from 'node:test';
import { PAGE_URL, SOURCE_DIR, canvasImage, launchBrowser, pagePoint, readPng, waitForState } from './support.mjs';

let browser;
before(async () => { browser = await launchBrowser(); });
after(async () => { await browser.close(); });

async function open(query, viewport = { width: 1200, height: 900 }) {
  const context = await browser.newContext({ viewport, acceptDownloads: true });
  const page = await context.newPage();
  page.problems = [];
  page.on('pageerror', (error) => page.problems.push(error.message));
  await page.goto(PAGE_URL + query);
  return page;
}

test('Screenshot saves what the canvas shows as a PNG file', async () => {
  const page = await open('?program=iconshow');
  await waitForState(page, 'waiting', 60000);
  const shown = await canvasImage(page);
  const [download] = await Promise.all([page.waitForEvent('download'), page.click('#shot')]);
  assert.match(download.suggestedFilename(), /^iconshow-1\.png$/);
  const saved = readPng(readFileSync(await download.path()));
  assert.equal(saved.width, shown.width);
  assert.equal(saved.height, shown.height);
  let differing = 0;
  for (let i = 0; i < shown.pixels.length; ++i) if (saved.pixels[i] !== shown.pixels[i]) ++differing;
  assert.equal(differing, 0);
  assert.deepEqual(page.problems, []);
  await page.context().close();
});

test('a 1024 x 768 screen in a narrow window is scaled down to fit, never cut off', async () => {
  const page = await open(`?program=drawdemo&script=${encodeURIComponent('pick 220 160 4\n')}`,
                          { width: 700, height: 600 });
  await page.waitForFunction(() => document.getElementById('screen').width === 1024, null, { timeout: 60000 });
  const box = await page.locator('#screen').boundingBox();
  const stage = await page.locator('#stage').boundingBox();
  assert.ok(box.x >= stage.x, `the screen starts at ${box.x}, left of the stage at ${stage.x}`);
  assert.ok(box.x + box.width <= stage.x + stage.width + 0.5, 'the screen is wider than the stage');
  assert.ok(box.height <= 600, 'the screen is taller than the window');
  await page.context().close();
});

test('Full screen shows the screen alone at the largest whole scale, and comes back', async () => {
  const page = await open('?program=filepick', { width: 1400, height: 1000 });
  await waitForState(page, 'waiting', 60000);
  const before = await page.locator('#screen').boundingBox();
  await page.click('#full');
  await page.waitForFunction(() => document.fullscreenElement?.id === 'stage', null, { timeout: 10000 });
  const inFull = await page.locator('#screen').boundingBox();
  assert.ok(inFull.width >= before.width, 'full screen is no smaller than the page');
  assert.equal(await page.evaluate(() => document.activeElement.id), 'screen');
  await page.evaluate(() => document.exitFullscreen());
  await page.waitForFunction(() => !document.fullscreenElement);
  await page.context().close();
});

test('a refused value that turns the text around or runs for pages is shown harmlessly', async () => {
  const long = 'x'.repeat(10000);
  const page = await open(`?program=drawdemo&vram=${encodeURIComponent('1024\u202Ecba')}`);
  await page.waitForFunction(() => !document.getElementById('refusal').hidden || document.body.dataset.state === 'ended',
                             null, { timeout: 60000 });
  const text = await page.evaluate(() => document.getElementById('status').textContent +
                                         document.getElementById('refusal').textContent);
  assert.ok(!text.includes('\u202E'), `the direction mark reached the page: ${text}`);
  const second = await open(`?nosuch=${long}`);
  await page.context().close();
  const refused = await second.evaluate(() => document.getElementById('refusal').textContent);
  assert.ok(refused.length < 500, `the refusal is ${refused.length} characters long`);
  assert.ok(await second.evaluate(() => document.scrollingElement.scrollWidth <= window.innerWidth),
            'the page grew wider than the window');
  await second.context().close();
});

test('typed through the page\'s own keys and text field, textdemo shows what the keyboard would give', async () => {
  const scratch = mkdtempSync(join(tmpdir(), 'kvis-page-keys-'));
  const data = join(SOURCE_DIR, 'data');
  writeFileSync(join(scratch, 'script.txt'), 'pick 220 160 1\ntype K\u00e4se 1\nkey TAB\nshot typed.png\nkey SPACE\n');
  const native = spawnSync(join(process.env.KVIS_NATIVE_BIN_DIR || join(SOURCE_DIR, 'build', 'demos'), 'textdemo'), [], {
    cwd: scratch,
    env: { PATH: process.env.PATH, KVIS_DISPLAY: 'headless', KVIS_DRIVES: `C=${data}`, KVIS_HOME: data,
           KVIS_SCRIPT: join(scratch, 'script.txt') },
    encoding: 'utf8',
    timeout: 60000,
  });
  assert.equal(native.status, 0, native.stderr);
  const expected = readPng(readFileSync(join(scratch, 'typed.png')));
  rmSync(scratch, { recursive: true, force: true });

  const page = await open('?program=textdemo');
  await waitForState(page, 'waiting', 60000);
  await page.mouse.click(...await pagePoint(page, 300, 171));  // the chooser's first row
  await waitForState(page, 'waiting', 60000);
  await page.fill('#typing', 'K\u00e4se 1');
  await page.click('#keys button[data-key="Tab"]');
  await waitForState(page, 'waiting', 60000);
  // The drawn pointer shows while the host's is over the canvas: bring it
  // back to where the program put it (the keys lie outside the canvas).
  const framesBefore = Number(await page.evaluate(() => document.getElementById('screen').dataset.frames));
  await page.mouse.move(...await pagePoint(page, 10, 10));
  await page.waitForFunction((n) => Number(document.getElementById('screen').dataset.frames) > n, framesBefore);
  await waitForState(page, 'waiting', 60000);
  const shown = await canvasImage(page);
  let differing = 0;
  for (let i = 0; i < shown.pixels.length; ++i) if (expected.pixels[i] !== shown.pixels[i]) ++differing;
  assert.equal(differing, 0, 'the page\'s screen differs from the native run\'s');
  await page.click('#keys button[data-text=" "]');
  await waitForState(page, 'ended', 60000);
  assert.equal(await page.evaluate(() => document.body.dataset.exitCode), '0');
  await page.context().close();
});

test('files chosen on the page are drive D of the next run: filepick lists and picks one by its short name', async () => {
  const page = await open('');
  await waitForState(page, 'idle');
  await page.setInputFiles('#mine-files', {
    name: 'picture-of-the-day.bmp', mimeType: 'image/bmp',
    buffer: readFileSync(join(SOURCE_DIR, 'data', 'images', 'flower16.bmp')),
  });
  await page.waitForFunction(() => document.getElementById('mine-list').textContent.startsWith('1 file'));
  const script = 'pick 220 160 1\npick 120 120 3\npick 220 120 1\npress 120 425\n';
  await page.evaluate((s) => history.replaceState(null, '', `?script=${encodeURIComponent(s)}`), script);
  await page.click('button[data-program="filepick"]');
  await waitForState(page, 'ended', 60000);
  const text = await page.evaluate(() => document.getElementById('terminal').textContent);
  assert.match(text, /You selected:\s+PICTUR~1\.BMP/);
  assert.equal(await page.evaluate(() => document.body.dataset.exitCode), '0');
  assert.equal(await page.isHidden('#written'), true, 'filepick writes nothing');
  await page.context().close();
});
