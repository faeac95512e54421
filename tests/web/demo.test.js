// The demo script played in the page on the headless host's virtual clock
// gives the same screens, pixel for pixel, and the same printer stream,
// byte for byte, as the native headless program; the canvas shows the
// screen at a whole scale in the EGA palette.
'use strict';

const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const web = require('./browser.js');

const SHOTS = ['01-start.png', '02-histogram.png', '03-normal.png', '04-compare.png',
               '05-titles-dialog.png', '06-titled.png', '07-printed.png'];
const COMMAND = '--headless --script samples/demo.vds samples/measurements.txt';

test('the demo in the page equals the native headless run', async (t) => {
  const server = await web.startServer();
  const chromium = await web.startBrowser();
  t.after(async () => {
    await chromium.close();
    server.stop();
  });
  const page = await web.openPage(chromium.browser, server.url, COMMAND);
  await page.waitForFunction(() => window.veldrix.ended, {timeout: 120000});
  assert.equal(await page.evaluate(() => window.veldrix.status), 255);

  const native = web.runNative([...COMMAND.split(' '), '--printer', 'demo.prn']);
  t.after(() => fs.rmSync(native, {recursive: true, force: true}));

  const inPage = await page.evaluate((names) => names.map((name) => {
    try {
      return Array.from(Module.FS.readFile(name));
    } catch (error) {
      return null;
    }
  }), SHOTS);
  for (let i = 0; i < SHOTS.length; i++) {
    assert.ok(inPage[i], SHOTS[i] + ' was written in the page');
    const got = web.decodePng(inPage[i]);
    const want = web.decodePng(fs.readFileSync(path.join(native, SHOTS[i])));
    assert.equal(got.width, 640);
    assert.equal(got.height, 350);
    let differ = 0;
    for (let p = 0; p < want.pixels.length; p++) differ += got.pixels[p] !== want.pixels[p];
    assert.equal(differ, 0, SHOTS[i] + ': pixels that differ from the native run');
  }

  // The one print of the demo, handed to the page as it ended.
  const prints = await page.evaluate(() => window.veldrix.prints.map((p) => ({
    stream: Array.from(p.stream), pages: p.pages.map((png) => Array.from(png)), error: p.error,
  })));
  assert.equal(prints.length, 1);
  assert.deepEqual(Buffer.from(prints[0].stream), fs.readFileSync(path.join(native, 'demo.prn')),
                   'the printer stream is the native one');
  assert.equal(prints[0].pages.length, 1, 'one printed page: ' + prints[0].error);
  const sheet = web.decodePng(prints[0].pages[0]);
  assert.deepEqual([sheet.width, sheet.height], [352, 640], 'a LaserJet page of 640 rows');
  const inked = sheet.pixels.filter((v) => v === 0).length;
  assert.equal(inked + sheet.pixels.filter((v) => v === 0xffffff).length, sheet.pixels.length,
               'black dots on white paper');
  assert.ok(inked > 1000, 'the page has the screen on it');

  // The canvas: every screen pixel a whole block in the palette.  After the
  // demo's Quit the screen is blank but for what the end left; it must be
  // what display memory holds.
  const {scale, indices} = await web.canvasIndices(page);
  assert.ok(scale >= 1);
  const last = await page.evaluate(() => {
    Module.ccall('veldrix_screenshot', 'number', ['string'], ['end.png']);
    return Array.from(Module.FS.readFile('end.png'));
  });
  const end = web.decodePng(last);
  let differ = 0;
  for (let p = 0; p < end.pixels.length; p++) {
    differ += web.PALETTE[indices[p]] !== end.pixels[p];
  }
  // The pointer is drawn over the picture, never into display memory.
  assert.ok(differ < 19 * 11, 'the canvas shows display memory (differs in ' + differ + ')');
  assert.deepEqual(page.veldrixErrors, []);
});
