// A person at the page: real DOM key and mouse events type a file name into
// File Name..., plot and fit through the menus, load files by the file
// picker and by dropping them on the screen, and print; the results panel
// is read off the canvas through the program's font and checked against
// the mean and the standard deviation computed here from the data.
'use strict';

const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const web = require('./browser.js');

// C's "%-g": six significant digits, trailing zeros dropped, an exponent
// below 1e-4 and from 1e6 on.
function formatG(v) {
  if (v === 0) return '0';
  const exponent = Math.floor(Math.log10(Math.abs(Number(v.toPrecision(6)))));
  if (exponent < -4 || exponent >= 6) {
    const [m, e] = v.toExponential(5).split('e');
    const mantissa = m.includes('.') ? m.replace(/0+$/, '').replace(/\.$/, '') : m;
    const n = Number(e);
    return mantissa + 'e' + (n < 0 ? '-' : '+') + String(Math.abs(n)).padStart(2, '0');
  }
  const fixed = v.toFixed(Math.max(0, 5 - exponent));
  return fixed.includes('.') ? fixed.replace(/0+$/, '').replace(/\.$/, '') : fixed;
}

function meanAndVariance(values) {
  const mean = values.reduce((a, b) => a + b, 0) / values.length;
  const squares = values.reduce((a, v) => a + (v - mean) * (v - mean), 0);
  return [mean, squares / (values.length - 1)];
}

test('typing and clicking through fits in the page', async (t) => {
  const server = await web.startServer();
  const chromium = await web.startBrowser();
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'veldrix-web-fit-'));
  t.after(async () => {
    await chromium.close();
    server.stop();
    fs.rmSync(dir, {recursive: true, force: true});
  });
  const page = await web.openPage(chromium.browser, server.url);
  const glyphs = await web.font(page);
  const {sleep, settle, move, click, choose} = await web.driver(page);
  async function screen() {
    return (await web.canvasIndices(page)).indices;
  }
  // A row of the results panel (32 columns from screen (4, 95), colour 15).
  async function panelRow(indices, row) {
    return web.textAt(indices, glyphs, 4, 95 + 8 * row, 32, 15).trimEnd();
  }
  function fileField(indices) {
    return web.textAt(indices, glyphs, 4 + 8 * 14, 18 + 5 + 8, 18, 15).trimEnd();
  }
  // Plots the data and fits the Normal distribution; the pointer then rests
  // in a corner of the graph, away from the panel.
  async function plotAndFitNormal() {
    await choose(80, 22);  // Analyze > Continuous
    await settle();
    await choose(140, 40);  // Fit > Normal
    await move(630, 340);
    return screen();
  }
  async function checkNormalFit(values) {
    const indices = await plotAndFitNormal();
    const [mean, variance] = meanAndVariance(values);
    assert.equal(await panelRow(indices, 1), 'u = ' + formatG(mean));
    assert.equal(await panelRow(indices, 3), 's = ' + formatG(Math.sqrt(variance)));
    assert.match(await panelRow(indices, 5), /^mag = [0-9.e+-]+$/);
    assert.match(await panelRow(indices, 7), /^mse = [0-9.e+-]+$/);
    assert.equal(await panelRow(indices, 18), 'mean = ' + formatG(mean));
    assert.equal(await panelRow(indices, 19), 'variance = ' + formatG(variance));
    return indices;
  }

  await t.test('File Name... typed in, then Continuous and Normal with the mouse', async () => {
    await page.click('#screen');
    await settle();
    await choose(20, 22);  // File > File Name...
    await sleep(500);      // the dialog zooms open
    // The field takes 18 characters.
    await page.keyboard.type('samples/counts.txt', {delay: 15});
    await sleep(200);
    await page.keyboard.press('Escape');
    await settle();
    assert.equal(fileField(await screen()), 'samples/counts.txt');
    const values = fs.readFileSync(path.join(web.ROOT, 'samples', 'counts.txt'), 'utf8')
                       .split('\n').filter((l) => l.trim() !== '').map(Number);
    await checkNormalFit(values);
  });

  await t.test('a file from the file picker', async () => {
    const file = path.join(dir, 'four values.txt');
    fs.writeFileSync(file, '1\n2\n3\n4\n');
    await (await page.$('#file-input')).uploadFile(file);
    await sleep(300);
    await settle();
    // A plain name in the working directory: the blank became '_'.
    assert.equal(fileField(await screen()), 'four_values.txt');
    await checkNormalFit([1, 2, 3, 4]);
  });

  await t.test('a file dropped on the screen', async () => {
    await page.evaluate(() => {
      const transfer = new DataTransfer();
      transfer.items.add(new File(['10\n20\n40\n'], 'dropped.txt', {type: 'text/plain'}));
      const frame = document.getElementById('frame');
      frame.dispatchEvent(new DragEvent('dragover', {dataTransfer: transfer, bubbles: true}));
      frame.dispatchEvent(new DragEvent('drop', {dataTransfer: transfer, bubbles: true}));
    });
    await sleep(300);
    await settle();
    assert.equal(fileField(await screen()), 'dropped.txt');
    await checkNormalFit([10, 20, 40]);
  });

  await t.test('a sample one click away, and a print to download', async () => {
    await page.click('button[data-sample="samples/lifetimes.txt"]');
    await sleep(300);
    await settle();
    // The field shows the last 18 characters of the name.
    assert.equal(fileField(await screen()), 'ples/lifetimes.txt');
    const values = fs.readFileSync(path.join(web.ROOT, 'samples', 'lifetimes.txt'), 'utf8')
                       .split('\n').filter((l) => l.trim() !== '').map(Number);
    await checkNormalFit(values);
    await page.click('#screen', {offset: {x: 1, y: 1}});
    await choose(320, 22);  // Utilities > Printer type...
    await sleep(500);
    await page.keyboard.type('hplasjet', {delay: 15});
    await page.keyboard.press('Escape');
    await settle();
    await choose(20, 40);  // File > Print
    await page.waitForFunction(() => window.veldrix.prints.length === 1 &&
                                     window.veldrix.prints[0].pages.length === 1,
                               {timeout: 60000});
    const print = await page.evaluate(() => ({
      stream: window.veldrix.prints[0].stream.length,
      png: Array.from(window.veldrix.prints[0].pages[0]),
      links: Array.from(document.querySelectorAll('#print-list a')).map((a) => a.download),
    }));
    assert.ok(print.stream > 10000, 'a LaserJet stream of the screen');
    assert.deepEqual(print.links, ['veldrix-1.prn', 'veldrix-1.png']);
    const sheet = web.decodePng(print.png);
    assert.deepEqual([sheet.width, sheet.height], [352, 640]);
  });

  assert.deepEqual(page.veldrixErrors, []);
});
