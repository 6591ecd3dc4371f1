// Each program in Chromium, played as a person would: the scenario's clicks,
// wheel turns and keys as real mouse and keyboard input on the page's
// canvas; at each screenshot of the scenario the canvas must equal the
// reference image that the headless run matches too
// (page_scenarios_test.cpp), pixel for pixel at the screen's own size; at the
// end the exit code and the text screen's lines.
import assert from 'node:assert/strict';
import { after, before, test } from 'node:test';
import {
  canvasImage, differingPixels, golden, keyboardKey, launchBrowser, openPage, pagePoint, readScenario,
  scenarioNames, terminalLines, waitForEnd, waitForState,
} from './support.mjs';

let browser;
before(async () => { browser = await launchBrowser(); });
after(async () => { await browser.close(); });

for (const name of scenarioNames()) {
  test(`${name}: played on the page, every screen as headless`, async () => {
    const scenario = readScenario(name);
    const page = await openPage(browser, `?program=${scenario.program}${scenario.query}`);
    for (const action of scenario.actions) {
      if (action.kind === 'click' || action.kind === 'wheel' || action.kind === 'shot') await waitForState(page, 'waiting');
      if (action.kind === 'click') {
        const [x, y] = await pagePoint(page, action.x, action.y);
        await page.mouse.click(x, y);
      } else if (action.kind === 'wheel') {
        // One notch as Chromium makes it for a mouse: 100 pixels, down the
        // page for a turn toward the user.
        const [x, y] = await pagePoint(page, action.x, action.y);
        await page.mouse.move(x, y);
        await page.mouse.wheel(0, -100 * action.steps);
      } else if (action.kind === 'key') {
        await page.keyboard.press(keyboardKey(action.name));
      } else if (action.kind === 'type') {
        await page.keyboard.type(action.text);
      } else {
        const screen = await canvasImage(page);
        const reference = golden(action.file);
        assert.deepEqual([screen.width, screen.height], [reference.width, reference.height], action.file);
        assert.equal(differingPixels(screen, reference), 0, `canvas against ${action.file}`);
      }
    }
    assert.equal(await waitForEnd(page), scenario.exitCode);
    assert.deepEqual(await terminalLines(page), scenario.printed);
    assert.deepEqual(page.problems, []);
    await page.context().close();
  });
}
