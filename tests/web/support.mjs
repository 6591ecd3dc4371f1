// What the page's browser tests share: Debian's Chromium through
// playwright-core, the page's address (KVIS_PAGE_URL, served by
// tools/stages/browser.sh), the scenario files, reading the canvas, and a
// PNG reader for the reference images (8-bit RGB or RGBA, as libpng writes
// them here), built on node's zlib.
import { readFileSync, readdirSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { inflateSync } from 'node:zlib';
import { chromium } from 'playwright-core';

export const HERE = dirname(fileURLToPath(import.meta.url));
export const SOURCE_DIR = join(HERE, '..', '..');
export const GOLDEN_DIR = join(SOURCE_DIR, 'tests', 'golden');
export const SCENARIO_DIR = join(HERE, 'scenarios');
export const PAGE_URL = process.env.KVIS_PAGE_URL || 'http://127.0.0.1:8000/';

export async function launchBrowser() {
  return chromium.launch({
    executablePath: process.env.KVIS_CHROMIUM || '/usr/bin/chromium',
    args: ['--no-sandbox', '--disable-gpu'],
  });
}

// A fresh page (its own browser context) at the page's address with `query`.
export async function openPage(browser, query = '') {
  const context = await browser.newContext({ viewport: { width: 1400, height: 1200 } });
  const page = await context.newPage();
  const problems = [];
  page.on('pageerror', (error) => problems.push(error.message));
  page.problems = problems;
  await page.goto(PAGE_URL + query);
  return page;
}

export function state(page) {
  return page.evaluate(() => document.body.dataset.state);
}

export async function waitForState(page, wanted, timeout = 60000) {
  await page.waitForFunction((s) => document.body.dataset.state === s, wanted, { timeout, polling: 10 });
}

export async function waitForEnd(page, timeout = 60000) {
  await waitForState(page, 'ended', timeout);
  return Number(await page.evaluate(() => document.body.dataset.exitCode));
}

export function terminalLines(page) {
  return page.evaluate(() => {
    const text = document.getElementById('terminal').textContent;
    return text === '' ? [] : text.replace(/\n$/, '').split('\n');
  });
}

// The canvas's pixels as 0xRRGGBB numbers, with its size.
export async function canvasImage(page) {
  const { width, height, base64 } = await page.evaluate(() => {
    const canvas = document.getElementById('screen');
    const data = canvas.getContext('2d').getImageData(0, 0, canvas.width, canvas.height).data;
    let binary = '';
    for (let i = 0; i < data.length; i += 0x8000) binary += String.fromCharCode(...data.subarray(i, i + 0x8000));
    return { width: canvas.width, height: canvas.height, base64: btoa(binary) };
  });
  const rgba = Buffer.from(base64, 'base64');
  const pixels = new Uint32Array(width * height);
  for (let i = 0; i < pixels.length; ++i)
    pixels[i] = (rgba[4 * i] << 16) | (rgba[4 * i + 1] << 8) | rgba[4 * i + 2];
  return { width, height, pixels };
}

// The page point at the middle of screen pixel (x, y) of the canvas.
export async function pagePoint(page, x, y) {
  const box = await page.locator('#screen').boundingBox();
  const width = await page.evaluate(() => document.getElementById('screen').width);
  const height = await page.evaluate(() => document.getElementById('screen').height);
  return [box.x + (x + 0.5) * box.width / width, box.y + (y + 0.5) * box.height / height];
}

// ------------------------------------------------------------------ PNG
export function readPng(bytes) {
  const signature = [0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a];
  if (!signature.every((b, i) => bytes[i] === b)) throw new Error('not a PNG file');
  let at = 8, width = 0, height = 0, depth = 0, type = 0, interlace = 0;
  const idat = [];
  while (at < bytes.length) {
    const length = bytes.readUInt32BE(at);
    const kind = bytes.toString('latin1', at + 4, at + 8);
    const data = bytes.subarray(at + 8, at + 8 + length);
    if (kind === 'IHDR') {
      width = data.readUInt32BE(0);
      height = data.readUInt32BE(4);
      depth = data[8];
      type = data[9];
      interlace = data[12];
    } else if (kind === 'IDAT') {
      idat.push(data);
    } else if (kind === 'IEND') {
      break;
    }
    at += 12 + length;
  }
  if (depth !== 8 || (type !== 2 && type !== 6) || interlace !== 0)
    throw new Error(`PNG of depth ${depth}, colour type ${type}, interlace ${interlace}: not read here`);
  const channels = type === 2 ? 3 : 4;
  const stride = width * channels;
  const raw = inflateSync(Buffer.concat(idat));
  const rows = Buffer.alloc(stride * height);
  for (let y = 0; y < height; ++y) {
    const filter = raw[y * (stride + 1)];
    const line = raw.subarray(y * (stride + 1) + 1, (y + 1) * (stride + 1));
    for (let i = 0; i < stride; ++i) {
      const left = i >= channels ? rows[y * stride + i - channels] : 0;
      const up = y > 0 ? rows[(y - 1) * stride + i] : 0;
      const upLeft = y > 0 && i >= channels ? rows[(y - 1) * stride + i - channels] : 0;
      let value = line[i];
      if (filter === 1) value += left;
      else if (filter === 2) value += up;
      else if (filter === 3) value += (left + up) >> 1;
      else if (filter === 4) {
        const p = left + up - upLeft;
        const pa = Math.abs(p - left), pb = Math.abs(p - up), pc = Math.abs(p - upLeft);
        value += pa <= pb && pa <= pc ? left : pb <= pc ? up : upLeft;
      } else if (filter !== 0) throw new Error(`PNG row filter ${filter}`);
      rows[y * stride + i] = value & 0xff;
    }
  }
  const pixels = new Uint32Array(width * height);
  for (let i = 0; i < pixels.length; ++i)
    pixels[i] = (rows[i * channels] << 16) | (rows[i * channels + 1] << 8) | rows[i * channels + 2];
  return { width, height, pixels };
}

export function golden(name) {
  return readPng(readFileSync(join(GOLDEN_DIR, name)));
}

// How many pixels differ (every pixel, when the sizes differ).
export function differingPixels(a, b) {
  if (a.width !== b.width || a.height !== b.height) return Math.max(a.pixels.length, b.pixels.length);
  let count = 0;
  for (let i = 0; i < a.pixels.length; ++i) if (a.pixels[i] !== b.pixels[i]) ++count;
  return count;
}

// ------------------------------------------------------------ scenarios
// A scenario file: a script of the machine plus `#!` lines naming the
// program, the page's settings that stand for the headless defaults, its
// exit code and the lines it prints (tests/web/scenarios). A `wheel` line
// turns one notch (a mouse's wheel event is one notch; more would be several
// events on the page but one scripted turn).
export function readScenario(name) {
  const text = readFileSync(join(SCENARIO_DIR, name + '.txt'), 'utf8');
  const scenario = { name, text, program: '', query: '', exitCode: 0, printed: [], actions: [] };
  for (const line of text.split('\n')) {
    let m;
    if ((m = /^#! program (.*)$/.exec(line))) scenario.program = m[1];
    else if ((m = /^#! exit (-?\d+)$/.exec(line))) scenario.exitCode = Number(m[1]);
    else if ((m = /^#! page (.*)$/.exec(line))) scenario.query += '&' + m[1];
    else if ((m = /^#! print (.*)$/.exec(line))) scenario.printed.push(m[1]);
    else if (line.trim() === '' || line.startsWith('#')) continue;
    else if ((m = /^click (\d+) (\d+)$/.exec(line))) scenario.actions.push({ kind: 'click', x: +m[1], y: +m[2] });
    else if ((m = /^wheel (\d+) (\d+) (-?1)$/.exec(line))) scenario.actions.push({ kind: 'wheel', x: +m[1], y: +m[2], steps: +m[3] });
    else if ((m = /^key (.+)$/.exec(line))) scenario.actions.push({ kind: 'key', name: m[1] });
    else if ((m = /^type (.*)$/.exec(line))) scenario.actions.push({ kind: 'type', text: m[1] });
    else if ((m = /^shot (.+)$/.exec(line))) scenario.actions.push({ kind: 'shot', file: m[1] });
    else throw new Error(`scenario ${name}: the browser tests do not play "${line}"`);
  }
  return scenario;
}

export function scenarioNames() {
  return readdirSync(SCENARIO_DIR).filter((f) => f.endsWith('.txt')).map((f) => f.slice(0, -4)).sort();
}

// Script key names as the keyboard's keys (playwright names).
const KEY_NAMES = {
  TAB: 'Tab', ENTER: 'Enter', ESC: 'Escape', SPACE: 'Space', BACKSPACE: 'Backspace', DELETE: 'Delete',
  UP: 'ArrowUp', DOWN: 'ArrowDown', LEFT: 'ArrowLeft', RIGHT: 'ArrowRight', HOME: 'Home', END: 'End',
  PGUP: 'PageUp', PGDN: 'PageDown',
};
export function keyboardKey(name) {
  const parts = name.split('+');
  const key = parts.pop();
  const modifiers = parts.map((m) => ({ SHIFT: 'Shift', CTRL: 'Control', ALT: 'Alt' })[m]);
  return [...modifiers, KEY_NAMES[key] || key].join('+');
}

export function median(values) {
  const sorted = [...values].sort((a, b) => a - b);
  const middle = sorted.length >> 1;
  return sorted.length % 2 ? sorted[middle] : (sorted[middle - 1] + sorted[middle]) / 2;
}
