// The page's figures, measured in Chromium and printed (medians): its files'
// compressed size, the time from opening the page to the mode chooser drawn,
// and the CPU a waiting program uses (each held to its target), and
// drawdemo's pixel phase against the native headless program's, both
// measured here in the same way (printed with its target).
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { mkdtempSync, readFileSync, readdirSync, rmSync, statSync, writeFileSync } from 'node:fs';
import { cpus, loadavg, tmpdir } from 'node:os';
import { join } from 'node:path';
import { after, before, test } from 'node:test';
import { gzipSync } from 'node:zlib';
import { SOURCE_DIR, launchBrowser, median, openPage, waitForEnd, waitForState } from './support.mjs';

const SITE_DIR = process.env.KVIS_SITE_DIR || join(SOURCE_DIR, 'build-web', 'site');
const NATIVE_BIN_DIR = process.env.KVIS_NATIVE_BIN_DIR || join(SOURCE_DIR, 'build', 'demos');
const DATA_DIR = join(SOURCE_DIR, 'data');
const CORES = cpus().length;

let browser;
let scratch;
before(async () => {
  browser = await launchBrowser();
  scratch = mkdtempSync(join(tmpdir(), 'kvis-page-measure-'));
});
after(async () => {
  await browser.close();
  rmSync(scratch, { recursive: true, force: true });
});

// With the machine's load (the last minute's average), as the figures are
// wall times: a machine busy with more than it has cores stretches the page's
// more than the native program's.
function report(text) {
  console.log(`measure: ${text} (${CORES} cores, load ${loadavg()[0].toFixed(1)})`);
}

test('the page\'s files together are under 4 MB compressed', () => {
  let total = 0;
  const sizes = [];
  for (const name of readdirSync(SITE_DIR)) {
    const path = join(SITE_DIR, name);
    if (!statSync(path).isFile()) continue;
    const compressed = gzipSync(readFileSync(path), { level: 9 }).length;
    sizes.push(`${name} ${(compressed / 1024).toFixed(0)} KiB`);
    total += compressed;
  }
  report(`page files gzipped: ${(total / 1024 / 1024).toFixed(2)} MiB (${sizes.join(', ')})`);
  assert.ok(sizes.some((s) => s.startsWith('kvis.wasm')));
  assert.ok(total < 4 * 1024 * 1024, `${total} bytes`);
});

test('from opening the page to the mode chooser drawn: under 1 s on localhost', async () => {
  const times = [];
  for (let i = 0; i < 5; ++i) {
    const page = await openPage(browser, '?program=filepick');
    await waitForState(page, 'waiting');
    times.push(Number(await page.evaluate(() => document.body.dataset.firstWaitMs)));
    await page.context().close();
  }
  report(`page open to mode chooser drawn: median ${median(times).toFixed(0)} ms of ${times.map((t) => t.toFixed(0)).join(', ')}`);
  assert.ok(median(times) < 1000);
});

// A slow link as a phone on the move has it: 1.6 Mbit/s, 150 ms each way,
// through Chromium's own throttling; the site served compressed, as the
// README serves it. Printed, with the target of 3 s.
test('from opening the page to the mode chooser drawn over a 1.6 Mbit/s link', async () => {
  const times = [];
  for (let i = 0; i < 3; ++i) {
    const context = await browser.newContext({ viewport: { width: 1400, height: 1200 } });
    const page = await context.newPage();
    const cdp = await context.newCDPSession(page);
    await cdp.send('Network.enable');
    await cdp.send('Network.emulateNetworkConditions', {
      offline: false, latency: 150, downloadThroughput: 1.6e6 / 8, uploadThroughput: 0.75e6 / 8,
    });
    await cdp.send('Network.setCacheDisabled', { cacheDisabled: true });
    const started = Date.now();
    await page.goto(`${process.env.KVIS_PAGE_URL || 'http://127.0.0.1:8000/'}?program=filepick`);
    await waitForState(page, 'waiting', 120000);
    times.push(Date.now() - started);
    await context.close();
  }
  report(`page open to mode chooser drawn over 1.6 Mbit/s and 150 ms: median ${median(times).toFixed(0)} ms ` +
         `of ${times.join(', ')} (target: under 3000 ms)`);
});

test('a waiting program uses no CPU: no busy loop between the browser\'s frames', async () => {
  const page = await openPage(browser, '?program=filepick');
  await waitForState(page, 'waiting');
  const session = await page.context().newCDPSession(page);
  await session.send('Performance.enable');
  const busy = async () => {
    const { metrics } = await session.send('Performance.getMetrics');
    return metrics.find((m) => m.name === 'TaskDuration').value;
  };
  const before = await busy();
  const wallMs = 3000;
  await new Promise((resolve) => setTimeout(resolve, wallMs));  // the page left alone meanwhile
  const usedMs = (await busy() - before) * 1000;
  assert.equal(await page.evaluate(() => document.body.dataset.state), 'waiting');
  report(`waiting at the mode chooser: the page's main thread busy ${usedMs.toFixed(1)} ms in ${wallMs} ms (${(100 * usedMs / wallMs).toFixed(2)} %)`);
  assert.ok(usedMs < 0.03 * wallMs, `${usedMs} ms busy`);
  await page.context().close();
});

// drawdemo with the steady clock, once until the script is used up at the
// wait after every pixel (exit 2), once with a key waiting from the start
// (one pixel, exit 0): the difference is the pixel phase as the program runs
// it, natively as in the page.
const ALL_PIXELS = 'click 315 171\n';
const ONE_PIXEL = 'click 315 171\nkey SPACE\n';

function nativeRunMs(script) {
  const file = join(scratch, 'pixels.txt');
  writeFileSync(file, script);
  const started = process.hrtime.bigint();
  const result = spawnSync(join(NATIVE_BIN_DIR, 'drawdemo'), [], {
    cwd: scratch,
    env: { PATH: process.env.PATH, KVIS_DISPLAY: 'headless', KVIS_CLOCK: 'steady', KVIS_SCRIPT: file,
           KVIS_DRIVES: `C=${DATA_DIR}`, KVIS_HOME: DATA_DIR },
    timeout: 60000,
  });
  const ms = Number(process.hrtime.bigint() - started) / 1e6;
  return { code: result.status, ms };
}

// Runs in one page, as "Run again" does: the module compiled once (and so,
// after the first runs, by the browser's optimising tier), a fresh machine
// for each run; the script is changed in the address before each.
async function pageRunMs(page, script) {
  await page.evaluate((query) => history.replaceState(null, '', query),
                      `?program=drawdemo&clock=steady&script=${encodeURIComponent(script)}`);
  await page.click('#again');
  const code = await waitForEnd(page);
  return { code, ms: Number(await page.evaluate(() => document.body.dataset.runMs)) };
}

// A figure, not a gate: the target is within 3 times the native figure; the
// ratio is printed with the verdict, and the run fails only when a phase
// could not be measured.
test('drawdemo\'s pixel phase in Chromium against the native headless figure', async () => {
  const rounds = 15;
  const page = await openPage(browser, `?program=drawdemo&clock=steady&script=${encodeURIComponent(ONE_PIXEL)}`);
  assert.equal(await waitForEnd(page), 0);
  const native = [], web = [];
  for (let i = 0; i <= rounds; ++i) {
    const all = nativeRunMs(ALL_PIXELS), one = nativeRunMs(ONE_PIXEL);
    assert.deepEqual([all.code, one.code], [2, 0], 'native exit codes');
    const allWeb = await pageRunMs(page, ALL_PIXELS), oneWeb = await pageRunMs(page, ONE_PIXEL);
    assert.deepEqual([allWeb.code, oneWeb.code], [2, 0], 'page exit codes');
    if (i === 0) {
      report(`drawdemo pixel phase, the page's first run: ${(allWeb.ms - oneWeb.ms).toFixed(0)} ms`);
      continue;  // the browser's optimising tier takes over after it
    }
    native.push(all.ms - one.ms);
    web.push(allWeb.ms - oneWeb.ms);
  }
  await page.context().close();
  const nativeMs = median(native), webMs = median(web);
  const ratio = webMs / nativeMs;
  report(`drawdemo pixel phase (160,005 pixels): native headless median ${nativeMs.toFixed(0)} ms, ` +
         `Chromium page median ${webMs.toFixed(0)} ms, ratio ${ratio.toFixed(2)} ` +
         `(target 3: ${ratio <= 3 ? 'met' : 'NOT met'})`);
  assert.ok(nativeMs > 0 && webMs > 0, 'both phases measured');
});
