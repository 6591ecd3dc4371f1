// The page when the virtual PC cannot be had, and the keyboard when no
// program runs: every failure ends in words the user can read, with the
// buttons still answering, and the canvas gives the keyboard back.
import assert from 'node:assert/strict';
import { after, before, test } from 'node:test';
import { PAGE_URL, launchBrowser, waitForState } from './support.mjs';

let browser;
before(async () => { browser = await launchBrowser(); });
after(async () => { await browser.close(); });

// A page whose requests for `file` the test answers itself.
async function pageWithRoute(file, answer) {
  const context = await browser.newContext({ viewport: { width: 1200, height: 900 } });
  const page = await context.newPage();
  page.problems = [];
  page.on('pageerror', (error) => page.problems.push(error.message));
  await page.route(`**/${file}`, answer);
  return page;
}

function readout(page) {
  return page.evaluate(() => ({
    state: document.body.dataset.state,
    status: document.getElementById('status').textContent,
    refusal: document.getElementById('refusal').hidden ? '' : document.getElementById('refusal').textContent,
  }));
}

const FAILURES = [
  { what: 'the module is missing', file: 'kvis.wasm', answer: (route) => route.fulfill({ status: 404, body: 'gone' }),
    says: /kvis\.wasm could not be fetched: the server answered 404/ },
  { what: 'the network fails', file: 'kvis.wasm', answer: (route) => route.abort('failed'),
    says: /kvis\.wasm could not be fetched/ },
  { what: 'the module is not WebAssembly', file: 'kvis.wasm',
    answer: (route) => route.fulfill({ status: 200, contentType: 'text/html', body: '<html>not found</html>' }),
    says: /kvis\.wasm did not compile .*as text\/html/ },
  { what: 'the loader is missing', file: 'kvis.js', answer: (route) => route.fulfill({ status: 404, body: '' }),
    says: /kvis\.js, the virtual PC's loader, could not be loaded/ },
];

for (const failure of FAILURES) {
  test(`${failure.what}: the page says so, and a program button answers with the same reason`, async () => {
    const page = await pageWithRoute(failure.file, failure.answer);
    await page.goto(PAGE_URL);
    await waitForState(page, 'failed', 30000);
    assert.match((await readout(page)).refusal, failure.says);
    await page.click('button[data-program="drawdemo"]');
    await waitForState(page, 'failed', 30000);
    const after = await readout(page);
    assert.match(after.refusal, failure.says);
    assert.equal(after.status, 'drawdemo could not start.');
    assert.equal(await page.isDisabled('#stop'), true, 'Stop is off: nothing runs');
    await page.context().close();
  });
}

test('a module served as application/octet-stream still runs', async () => {
  const page = await pageWithRoute('kvis.wasm', async (route) => {
    const response = await route.fetch();
    await route.fulfill({ response, contentType: 'application/octet-stream' });
  });
  await page.goto(`${PAGE_URL}?program=drawdemo`);
  await waitForState(page, 'waiting', 60000);  // the mode chooser
  assert.deepEqual(page.problems, []);
  await page.context().close();
});

test('Stop while the module loads ends the run at once, and another program then starts', async () => {
  let release;
  const held = new Promise((resolve) => { release = resolve; });
  const page = await pageWithRoute('kvis.wasm', async (route) => {
    const response = await route.fetch();
    await held;
    await route.fulfill({ response });
  });
  await page.goto(`${PAGE_URL}?program=filepick`);
  await page.waitForFunction(() => document.getElementById('status').textContent.startsWith('Loading'));
  await page.click('#stop');
  await waitForState(page, 'ended', 10000);
  assert.match((await readout(page)).status, /filepick ended \(stopped\)/);
  await page.click('button[data-program="iconshow"]');
  release();
  await waitForState(page, 'waiting', 60000);
  assert.match((await readout(page)).status, /iconshow is running/);
  await page.context().close();
});

test('with no program running the keyboard is the page\'s: TAB leaves the canvas', async () => {
  const context = await browser.newContext({ viewport: { width: 1200, height: 900 } });
  const page = await context.newPage();
  await page.goto(PAGE_URL);
  await waitForState(page, 'idle');
  await page.focus('#screen');
  await page.keyboard.press('Tab');
  assert.notEqual(await page.evaluate(() => document.activeElement.id), 'screen');
  await context.close();
});

test('while a program runs, F6 moves the focus from the canvas to the Stop button', async () => {
  const context = await browser.newContext({ viewport: { width: 1200, height: 900 } });
  const page = await context.newPage();
  await page.goto(`${PAGE_URL}?program=textdemo`);
  await waitForState(page, 'waiting', 60000);
  await page.focus('#screen');
  await page.keyboard.press('Tab');  // the program's: the focus stays
  assert.equal(await page.evaluate(() => document.activeElement.id), 'screen');
  await page.keyboard.press('F6');
  assert.equal(await page.evaluate(() => document.activeElement.id), 'stop');
  await context.close();
});
