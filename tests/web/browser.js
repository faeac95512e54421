// What the browser tests share: the page served from build/web, headless
// Chromium driven by puppeteer-core, and reading back what the page shows
// (PNG files, the canvas, text through the program's own font).
'use strict';

const assert = require('node:assert/strict');
const childProcess = require('node:child_process');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const readline = require('node:readline');
const zlib = require('node:zlib');
const puppeteer = require('puppeteer-core');

const ROOT = path.resolve(__dirname, '..', '..');
const WEB_BUILD = process.env.VELDRIX_WEB_BUILD || path.join(ROOT, 'build', 'web');
const NATIVE = process.env.VELDRIX_NATIVE || path.join(ROOT, 'build', 'default', 'veldrix');

const W = 640;
const H = 350;
const PALETTE = [
  0x000000, 0x0000aa, 0x00aa00, 0x00aaaa, 0xaa0000, 0xaa00aa, 0xaa5500, 0xaaaaaa,
  0x555555, 0x5555ff, 0x55ff55, 0x55ffff, 0xff5555, 0xff55ff, 0xffff55, 0xffffff,
];

function findChromium() {
  if (process.env.CHROMIUM) return process.env.CHROMIUM;
  const candidates = ['/usr/bin/chromium'];
  for (const dir of (process.env.PATH || '').split(':')) {
    for (const name of ['chromium', 'chromium-browser']) candidates.push(path.join(dir, name));
  }
  const found = candidates.find((file) => fs.existsSync(file));
  if (!found) throw new Error('no chromium found (install Debian\'s chromium package)');
  return found;
}

// Serves build/web (or another folder) through scripts/web_serve.py on a
// free port.
async function startServer(folder = WEB_BUILD) {
  const server = childProcess.spawn(
      '/usr/bin/python3', [path.join(ROOT, 'scripts', 'web_serve.py'), folder, '--port', '0'],
      {stdio: ['ignore', 'pipe', 'inherit']});
  const lines = readline.createInterface({input: server.stdout});
  const url = await new Promise((resolve, reject) => {
    lines.once('line', resolve);
    server.once('exit', (code) => reject(new Error('the server ended with ' + code)));
  });
  return {url, stop: () => server.kill()};
}

async function startBrowser() {
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'veldrix-chromium-'));
  const args = [
    '--headless', '--disable-gpu', '--no-first-run', '--disable-background-networking',
    '--disable-component-update', '--disable-sync', '--user-data-dir=' + profile,
  ];
  if (process.getuid && process.getuid() === 0) args.push('--no-sandbox');
  const browser = await puppeteer.launch({
    executablePath: findChromium(),
    ignoreDefaultArgs: true,
    args,
    defaultViewport: {width: 1400, height: 1000, deviceScaleFactor: 1},
  });
  return {
    browser,
    async close() {
      await browser.close();
      fs.rmSync(profile, {recursive: true, force: true});
    },
  };
}

// Opens the page (with the program's command line in ?args=) and waits
// until the program runs.  Console errors of the page fail the test.
async function openPage(browser, url, args) {
  const page = await browser.newPage();
  const errors = [];
  page.on('pageerror', (error) => errors.push(String(error)));
  page.on('console', (message) => {
    if (message.type() === 'error') errors.push(message.text());
  });
  const query = args ? '?args=' + encodeURIComponent(args) : '';
  await page.goto(url + 'index.html' + query);
  await page.waitForFunction(() => window.veldrix && window.veldrix.ready && window.veldrix.frames > 0,
                             {timeout: 60000});
  page.veldrixErrors = errors;
  return page;
}

// --- PNG files --------------------------------------------------------------

// Decodes a PNG of 8-bit RGB, 8-bit RGBA, grey or palette pixels (any bit
// depth, every filter, not interlaced) into 0xRRGGBB values.
function decodePng(bytes) {
  const buf = Buffer.from(bytes);
  assert.equal(buf.subarray(0, 8).toString('binary'), '\x89PNG\r\n\x1a\n', 'a PNG signature');
  let pos = 8;
  let width = 0;
  let height = 0;
  let depth = 0;
  let colour = 0;
  let palette = [];
  const data = [];
  while (pos < buf.length) {
    const length = buf.readUInt32BE(pos);
    const type = buf.subarray(pos + 4, pos + 8).toString('ascii');
    const body = buf.subarray(pos + 8, pos + 8 + length);
    if (type === 'IHDR') {
      width = body.readUInt32BE(0);
      height = body.readUInt32BE(4);
      depth = body[8];
      colour = body[9];
      assert.equal(body[12], 0, 'not interlaced');
    } else if (type === 'PLTE') {
      for (let i = 0; i < body.length; i += 3) palette.push((body[i] << 16) | (body[i + 1] << 8) | body[i + 2]);
    } else if (type === 'IDAT') {
      data.push(body);
    }
    pos += 12 + length;
  }
  const raw = zlib.inflateSync(Buffer.concat(data));
  const channels = {0: 1, 2: 3, 3: 1, 6: 4}[colour];
  const bitsPerPixel = channels * depth;
  const stride = Math.ceil(width * bitsPerPixel / 8);
  const step = Math.max(1, bitsPerPixel >> 3);
  const pixels = new Uint32Array(width * height);
  let previous = Buffer.alloc(stride);
  for (let y = 0; y < height; y++) {
    const filter = raw[y * (stride + 1)];
    const line = Buffer.from(raw.subarray(y * (stride + 1) + 1, (y + 1) * (stride + 1)));
    for (let i = 0; i < stride; i++) {
      const a = i >= step ? line[i - step] : 0;
      const b = previous[i];
      const c = i >= step ? previous[i - step] : 0;
      let add = 0;
      if (filter === 1) add = a;
      else if (filter === 2) add = b;
      else if (filter === 3) add = (a + b) >> 1;
      else if (filter === 4) {
        const p = a + b - c;
        const pa = Math.abs(p - a);
        const pb = Math.abs(p - b);
        const pc = Math.abs(p - c);
        add = pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
      }
      line[i] = (line[i] + add) & 255;
    }
    for (let x = 0; x < width; x++) {
      let value;
      if (depth === 8) {
        const o = x * channels;
        value = colour === 0 ? line[o] * 0x010101 :
                colour === 3 ? palette[line[o]] : (line[o] << 16) | (line[o + 1] << 8) | line[o + 2];
      } else {
        const bit = x * depth;
        const sample = (line[bit >> 3] >> (8 - depth - (bit & 7))) & ((1 << depth) - 1);
        value = colour === 3 ? palette[sample] : Math.round(sample * 255 / ((1 << depth) - 1)) * 0x010101;
      }
      pixels[y * width + x] = value;
    }
    previous = line;
  }
  return {width, height, pixels};
}

// --- the canvas ---------------------------------------------------------------

// The picture on the page's canvas as 640 x 350 colour indices (-1 for a
// colour outside the palette: the pointer's white is 15, its black 0).
// Every screen pixel is a block of scale x scale canvas pixels; the block
// must be of one colour.
async function canvasIndices(page) {
  const {scale, rgba} = await page.evaluate(() => {
    const canvas = document.getElementById('screen');
    const data = canvas.getContext('2d').getImageData(0, 0, canvas.width, canvas.height).data;
    return {scale: canvas.width / 640, rgba: Array.from(data)};
  });
  assert.ok(Number.isInteger(scale) && scale >= 1, 'a whole scale, not ' + scale);
  const indices = new Int8Array(W * H);
  const rowWidth = W * scale;
  for (let y = 0; y < H; y++) {
    for (let x = 0; x < W; x++) {
      let first = -2;
      for (let dy = 0; dy < scale; dy++) {
        for (let dx = 0; dx < scale; dx++) {
          const o = ((y * scale + dy) * rowWidth + x * scale + dx) * 4;
          const rgb = (rgba[o] << 16) | (rgba[o + 1] << 8) | rgba[o + 2];
          if (first === -2) first = rgb;
          else assert.equal(rgb, first, `screen pixel ${x},${y} is one colour at scale ${scale}`);
        }
      }
      indices[y * W + x] = PALETTE.indexOf(first);
    }
  }
  return {scale, indices};
}

// The program's font, from its own table.
async function font(page) {
  return page.evaluate(() => Array.from(Module.HEAPU8.subarray(Module._veldrix_font(),
                                                               Module._veldrix_font() + 2048)));
}

// n cells of text from the cell whose top-left pixel is (x, y), in the
// colour: each cell reads as the printable character whose glyph is exactly
// its pixels of that colour ('?' for none).
function textAt(indices, glyphs, x, y, n, colour) {
  let text = '';
  for (let cell = 0; cell < n; cell++) {
    let found = '?';
    for (let code = 32; code < 127 && found === '?'; code++) {
      let same = true;
      for (let row = 0; row < 8 && same; row++) {
        for (let col = 0; col < 8 && same; col++) {
          const ink = (glyphs[code * 8 + row] >> (7 - col)) & 1;
          const on = indices[(y + row) * W + x + cell * 8 + col] === colour ? 1 : 0;
          same = ink === on;
        }
      }
      if (same) found = String.fromCharCode(code);
    }
    text += found;
  }
  return text;
}

// Drives the page as a person would, with real DOM mouse events on the
// canvas, in screen pixels.
async function driver(page) {
  const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));
  const box = await (await page.$('#screen')).boundingBox();
  // Screen pixel (x, y) as a page position: the middle of its block.
  const at = (x, y) => [box.x + (x + 0.5) * box.width / W, box.y + (y + 0.5) * box.height / H];
  const d = {
    sleep,
    // Waits until the page has shown no new frame for a while: the program
    // waits for the user.
    async settle() {
      let frames = -1;
      for (let i = 0; i < 200; i++) {
        const now = await page.evaluate(() => window.veldrix.frames);
        if (now === frames) return;
        frames = now;
        await sleep(150);
      }
      assert.fail('the page never settled');
    },
    async move(x, y) {
      await page.mouse.move(...at(x, y));
      await d.settle();
    },
    async click(x, y) {
      await page.mouse.click(...at(x, y));
    },
    // A menu item: onto the menu's title, down to the item, click.
    async choose(titleX, itemY) {
      await d.move(titleX, 13);
      await d.move(titleX, itemY);
      await d.click(titleX, itemY);
      await sleep(400);  // the item blinks, the command runs
    },
  };
  return d;
}

// Runs the native headless program in a fresh folder with samples/ beside
// it; returns the folder.
function runNative(args) {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'veldrix-native-'));
  fs.symlinkSync(path.join(ROOT, 'samples'), path.join(dir, 'samples'));
  const run = childProcess.spawnSync(NATIVE, args, {cwd: dir, stdio: ['ignore', 'ignore', 'pipe']});
  assert.equal(run.status, 255, 'the native program ends with 255: ' + run.stderr);
  return dir;
}

module.exports = {
  ROOT, W, H, PALETTE, startServer, startBrowser, openPage, decodePng, canvasIndices, font, textAt,
  driver, runNative,
};
