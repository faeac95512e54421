// The page as people use it: the browser keeps its own keys, the keyboard
// reaches every control and leaves the screen, menus work from the
// keyboard alone and by touch, the screen's text is the page's text, a
// table asks for its column, files keep their own names, what was loaded
// is there after a reload, and the page works offline.
'use strict';

const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const http = require('node:http');
const os = require('node:os');
const path = require('node:path');
const web = require('./browser.js');

// C's "%-g" (six significant digits), for the results panel.
function formatG(v) {
  const exponent = Math.floor(Math.log10(Math.abs(Number(v.toPrecision(6)))));
  const fixed = v.toFixed(Math.max(0, 5 - exponent));
  return fixed.includes('.') ? fixed.replace(/0+$/, '').replace(/\.$/, '') : fixed;
}

const mean = (values) => values.reduce((a, b) => a + b, 0) / values.length;

async function screenText(page) {
  // The page reads the screen a moment after it changes.
  await new Promise((resolve) => setTimeout(resolve, 600));
  return page.evaluate(() => document.getElementById('screen-text').textContent);
}

async function waitForText(page, pattern, what) {
  try {
    await page.waitForFunction(
        (source) => new RegExp(source).test(document.getElementById('screen-text').textContent),
        {timeout: 20000, polling: 100}, pattern.source);
  } catch (error) {
    assert.fail(what + ': the screen text never matched ' + pattern + ', it is:\n' +
                await screenText(page));
  }
}

function get(url, headers) {
  return new Promise((resolve, reject) => {
    http.get(url, {headers}, (response) => {
      const chunks = [];
      response.on('data', (c) => chunks.push(c));
      response.on('end', () => resolve({status: response.statusCode, headers: response.headers,
                                        body: Buffer.concat(chunks)}));
    }).on('error', reject);
  });
}

test('the page for people', async (t) => {
  const server = await web.startServer();
  const chromium = await web.startBrowser();
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'veldrix-web-page-'));
  t.after(async () => {
    await chromium.close();
    server.stop();
    fs.rmSync(dir, {recursive: true, force: true});
  });

  await t.test('the program takes its own keys and the browser keeps the rest', async () => {
    const page = await web.openPage(chromium.browser, server.url);
    await page.evaluate(() => {
      window.keysSeen = [];
      // After the page's handler on the screen: whether it kept the key
      // from the browser.  The test then keeps it itself, so that F5 does
      // not reload the page under the test.
      window.addEventListener('keydown', (event) => {
        window.keysSeen.push(event.defaultPrevented);
        event.preventDefault();
      });
    });
    await page.focus('#screen');
    const cases = [
      // [keys, held, taken by the program]
      ['a', [], true],
      ['Escape', [], true],
      ['ArrowDown', [], true],
      ['Backspace', [], true],
      ['Tab', [], false],
      ['Tab', ['Shift'], false],
      ['F5', [], false],
      ['F11', [], false],
      ['KeyR', ['Control'], false],
      ['Equal', ['Control'], false],
      ['KeyV', ['Control'], false],
      ['PageDown', [], false],
    ];
    for (const [key, held, taken] of cases) {
      await page.evaluate(() => {
        window.keysSeen = [];
      });
      for (const h of held) await page.keyboard.down(h);
      await page.keyboard.press(key);
      for (const h of held.reverse()) await page.keyboard.up(h);
      const seen = await page.evaluate(() => window.keysSeen);
      // The last keydown is the key itself (after its modifiers).
      assert.equal(seen[seen.length - 1], taken, [...held, key].join('+'));
    }
    // F12 saves the screen, Alt+Enter goes to full screen and back.
    await page.keyboard.press('F12');
    await page.waitForFunction(
        () => /Screen saved as veldrix-shot-1[.]png/.test(document.getElementById('status').textContent),
        {timeout: 5000});
    await page.keyboard.down('Alt');
    await page.keyboard.press('Enter');
    await page.keyboard.up('Alt');
    await page.waitForFunction(() => document.fullscreenElement === document.getElementById('frame'),
                               {timeout: 5000});
    await page.keyboard.down('Alt');
    await page.keyboard.press('Enter');
    await page.keyboard.up('Alt');
    await page.waitForFunction(() => document.fullscreenElement === null, {timeout: 5000});
    assert.deepEqual(page.veldrixErrors, []);
    await page.close();
  });

  await t.test('the keyboard reaches every control, with its focus in sight', async () => {
    // From the page as it opens (nothing takes the focus), Tab after Tab.
    const page = await web.openPage(chromium.browser, server.url);
    const order = [];
    for (let i = 0; i < 14; i++) {
      await page.keyboard.press('Tab');
      if (await page.evaluate(() => document.activeElement === document.body)) break;
      order.push(await page.evaluate(() => {
        const e = document.activeElement;
        // What shows the focus: the element's own outline, or its label's.
        const shown = e.id === 'file-input' ? e.parentElement : e;
        const style = getComputedStyle(shown);
        const outline = style.outlineStyle !== 'none' && parseFloat(style.outlineWidth) >= 2;
        return {id: e.id || e.dataset.sample || e.className || e.tagName, outline};
      }));
    }
    const ids = order.map((o) => o.id);
    for (const id of ['skip', 'screen', 'file-input', 'samples/measurements.txt',
                      'samples/lifetimes.txt', 'samples/counts.txt', 'keyboard-menus',
                      'show-keyboard', 'scale', 'screen-text']) {
      assert.ok(ids.includes(id), id + ' is reached by Tab: ' + ids.join(', '));
    }
    for (const o of order) assert.ok(o.outline, o.id + ' shows its focus');
    // Loading a sample leaves the focus where it was.
    await page.focus('button[data-sample="samples/counts.txt"]');
    await page.keyboard.press('Enter');
    await waitForText(page, /samples\/counts[.]txt/, 'the sample');
    assert.equal(await page.evaluate(() => document.activeElement.dataset.sample),
                 'samples/counts.txt');
    // On the screen, Tab goes on to the controls and Shift+Tab comes back.
    await page.focus('#screen');
    await page.keyboard.press('Tab');
    assert.equal(await page.evaluate(() => document.activeElement.id), 'file-input');
    await page.keyboard.down('Shift');
    await page.keyboard.press('Tab');
    await page.keyboard.up('Shift');
    assert.equal(await page.evaluate(() => document.activeElement.id), 'screen');
    await page.close();
  });

  await t.test('keyboard menus from the default page: a file read, a box closed', async () => {
    const page = await web.openPage(chromium.browser, server.url);
    await page.focus('#keyboard-menus');
    await Promise.all([page.waitForNavigation(), page.keyboard.press('Space')]);
    await page.waitForFunction(() => window.veldrix && window.veldrix.ready && window.veldrix.frames > 0,
                               {timeout: 60000});
    assert.match(await page.evaluate(() => location.search), /args=--no-mouse/);
    assert.equal(await page.evaluate(() => document.getElementById('keyboard-menus').checked), true);
    // Tab to the screen: past the skip link.
    await page.keyboard.press('Tab');
    await page.keyboard.press('Tab');
    assert.equal(await page.evaluate(() => document.activeElement.id), 'screen');
    // Home, Down to File Name..., Enter; the name typed; Escape reads it.
    await page.keyboard.press('Home');
    await page.keyboard.press('ArrowDown');
    await page.keyboard.press('Enter');
    await waitForText(page, /Enter input file name/, 'File Name... open');
    await page.keyboard.type('samples/none.txt', {delay: 10});
    await page.keyboard.press('Escape');
    await waitForText(page, /not found/, 'the message of a missing file');
    // The box closes with Enter.
    await page.keyboard.press('Enter');
    await page.waitForFunction(
        () => !/not found/.test(document.getElementById('screen-text').textContent),
        {timeout: 20000});
    // The choice stays for the next visit, until it is taken back.
    await Promise.all([page.waitForNavigation(), page.goto(server.url + 'index.html')]);
    await page.waitForFunction(() => window.veldrix && window.veldrix.ready, {timeout: 60000});
    assert.equal(await page.evaluate(() => document.getElementById('keyboard-menus').checked), true);
    await page.evaluate(() => localStorage.removeItem('veldrix.keyboardMenus'));
    await page.close();
  });

  await t.test('the screen fits phones, tablets and laptops', async () => {
    const page = await chromium.browser.newPage();
    const views = [
      // [what, width, height, device pixels a CSS pixel, touch]
      ['phone upright', 390, 844, 3, true],
      ['phone on its side', 844, 390, 3, true],
      ['tablet', 1024, 768, 2, true],
      ['laptop', 1366, 768, 1, false],
      ['desktop', 1920, 1080, 1, false],
    ];
    for (const [what, width, height, ratio, touch] of views) {
      await page.emulate({
        viewport: {width, height, deviceScaleFactor: ratio, isMobile: touch, hasTouch: touch},
        userAgent: await chromium.browser.userAgent(),
      });
      await page.goto(server.url + 'index.html');
      await page.waitForFunction(() => window.veldrix && window.veldrix.ready, {timeout: 60000});
      const box = await page.evaluate(() => {
        const r = document.getElementById('screen').getBoundingClientRect();
        return {left: r.left, top: r.top, width: r.width, height: r.height,
                backing: document.getElementById('screen').width / 640};
      });
      assert.ok(box.left >= 0 && box.left + box.width <= width, what + ': fits across');
      assert.ok(box.top >= 0 && box.top + box.height <= height, what + ': fits down ' + JSON.stringify(box));
      // The largest that fits: one way or the other, most of the room.
      assert.ok(box.width >= 0.85 * (width - 20) || box.height >= 0.8 * (height - 60),
                what + ': ' + box.width + ' x ' + box.height + ' fills the room');
      assert.ok(Number.isInteger(box.backing), what + ': a whole scale behind it');
    }
    await page.close();
  });

  await t.test('touch: a tap chooses an item, types into a field, closes a box', async () => {
    const page = await chromium.browser.newPage();
    await page.emulate({
      viewport: {width: 844, height: 390, deviceScaleFactor: 2, isMobile: true, hasTouch: true},
      userAgent: await chromium.browser.userAgent(),
    });
    const errors = [];
    page.on('pageerror', (error) => errors.push(String(error)));
    await page.goto(server.url + 'index.html');
    await page.waitForFunction(() => window.veldrix && window.veldrix.ready && window.veldrix.frames > 0,
                               {timeout: 60000});
    await (await web.driver(page)).settle();
    const box = await (await page.$('#screen')).boundingBox();
    const tap = async (x, y) => {
      await page.touchscreen.tap(box.x + (x + 0.5) * box.width / 640,
                                 box.y + (y + 0.5) * box.height / 350);
      await new Promise((resolve) => setTimeout(resolve, 500));
    };
    await tap(20, 13);  // File
    await waitForText(page, /File Name[.][.][.]/, 'the File menu');
    await tap(20, 22);  // File Name...
    await waitForText(page, /Enter input file name/, 'File Name... chosen by a tap');
    // The field: the keyboard comes up, the dialog stays.
    const field = await page.evaluate(() => {
      // The dialog's black field, found on the picture.
      const canvas = document.getElementById('screen');
      const s = canvas.width / 640;
      const data = canvas.getContext('2d').getImageData(0, 0, canvas.width, canvas.height).data;
      for (let y = 100; y < 300; y++) {
        for (let x = 100; x < 540; x++) {
          let black = true;
          for (let d = 0; d < 12 && black; d++) {
            const o = ((y * s) * canvas.width + (x + d) * s) * 4;
            black = data[o] === 0 && data[o + 1] === 0 && data[o + 2] === 0;
          }
          const o = ((y * s) * canvas.width + (x - 1) * s) * 4;
          if (black && data[o + 2] !== 0) {
            // And the dialog's own grey to its left, inside the dialog.
            for (let g = x - 2; g > x - 40; g--) {
              const p = ((y * s) * canvas.width + g * s) * 4;
              if (data[p] === 0x55 && data[p + 1] === 0x55 && data[p + 2] === 0x55) {
                return [x + 6, y + 2, g];
              }
            }
          }
        }
      }
      return null;
    });
    assert.ok(field, 'a field in the dialog');
    await tap(field[0], field[1]);
    assert.equal(await page.evaluate(() => document.activeElement.id), 'type-in');
    assert.match(await screenText(page), /Enter input file name/, 'the dialog is still open');
    await page.keyboard.type('samples/counts.txt', {delay: 10});
    await waitForText(page, /samples\/counts[.]txt/, 'the name typed on the on-screen keyboard');
    await tap(field[2], field[1]);  // the dialog outside its field ends it
    await waitForText(page, /Current File:\s+samples\/counts[.]txt/, 'the file read');
    await tap(80, 13);  // Analyze
    await tap(80, 22);  // Continuous
    await tap(140, 13);  // Fit
    await tap(140, 40);  // Normal
    const counts = fs.readFileSync(path.join(web.ROOT, 'samples', 'counts.txt'), 'utf8')
                       .split('\n').filter((l) => l.trim() !== '').map(Number);
    await waitForText(page, new RegExp('u = ' + formatG(mean(counts)).replace('.', '[.]')),
                      'the Normal fit chosen by taps');
    await tap(80, 13);  // Analyze
    await tap(80, 31);  // Discrete: a box, closed by a tap inside it
    await tap(80, 13);
    await tap(80, 40);  // Compare
    await waitForText(page, /Normal/, 'the Compare report');
    const before = await screenText(page);
    await tap(320, 175);
    await page.waitForFunction((b) => document.getElementById('screen-text').textContent !== b,
                               {timeout: 20000}, before);
    assert.deepEqual(errors, []);
    await page.close();
  });

  // Walks the accessibility tree for nodes whose name matches.
  function findNodes(node, test, found = []) {
    if (!node) return found;
    if (test(node)) found.push(node);
    for (const child of node.children || []) findNodes(child, test, found);
    return found;
  }

  await t.test('the screen as text: for a screen reader and to copy', async () => {
    const page = await web.openPage(chromium.browser, server.url);
    const {move, click, choose, settle} = await web.driver(page);
    await page.click('button[data-sample="samples/counts.txt"]');
    await waitForText(page, /Current File:\s+samples\/counts[.]txt/, 'the Current File line');
    await choose(80, 22);  // Analyze > Continuous
    await settle();
    await choose(140, 40);  // Fit > Normal
    await move(630, 340);
    const counts = fs.readFileSync(path.join(web.ROOT, 'samples', 'counts.txt'), 'utf8')
                       .split('\n').filter((l) => l.trim() !== '').map(Number);
    const u = 'u = ' + formatG(mean(counts));
    await waitForText(page, /Current Fit:\s+Normal/, 'the Current Fit line');
    assert.ok((await screenText(page)).split('\n').includes(u), 'the parameters panel has ' + u);
    // The open menu.
    await move(140, 13);
    await waitForText(page, /Weibull/, 'the Fit menu\'s items');
    await move(630, 340);
    // A message box, as the page's text and in the live region.
    await choose(80, 31);  // Analyze > Discrete: the counts are whole, so it plots
    await settle();
    await choose(80, 40);  // Compare
    await waitForText(page, /Normal/, 'the Compare report');
    const news = await page.evaluate(() => document.getElementById('screen-news').textContent);
    const shown = await screenText(page);
    const tree = await page.accessibility.snapshot({interestingOnly: false});
    const canvasNodes = findNodes(tree, (n) => n.role === 'application' &&
                                                   /Veldrix screen/.test(n.name || ''));
    assert.equal(canvasNodes.length, 1, 'the screen has a label');
    const texts = findNodes(tree, (n) => n.role === 'StaticText' || n.role === 'text');
    const words = (text) => text.replace(/\s+/g, ' ').trim();
    const spoken = words(texts.map((n) => n.name).join(' '));
    for (const line of shown.split('\n').filter((l) => l !== '')) {
      assert.ok(spoken.includes(words(line)), 'the tree has the line "' + line + '"');
    }
    assert.ok(news.length > 0, 'what appeared is in the live region');
    assert.equal(await page.evaluate(() => document.getElementById('screen-news')
                                               .getAttribute('aria-live')), 'polite');
    await click(320, 175);
    await settle();
    assert.deepEqual(page.veldrixErrors, []);
    await page.close();
  });

  await t.test('paste types, a hidden tab loads without timers, the end is in words', async () => {
    const context = chromium.browser.defaultBrowserContext();
    await context.overridePermissions(server.url.replace(/\/$/, ''),
                                      ['clipboard-read', 'clipboard-write',
                                       'clipboard-sanitized-write']);
    const page = await web.openPage(chromium.browser, server.url);
    const {sleep, settle, choose} = await web.driver(page);
    await page.click('#screen');
    await settle();
    await choose(20, 22);  // File > File Name...
    await sleep(500);
    await page.evaluate(() => navigator.clipboard.writeText('samples/counts.txt\nsecond line'));
    await page.keyboard.down('Control');
    await page.keyboard.press('KeyV');
    await page.keyboard.up('Control');
    await waitForText(page, /samples\/counts[.]txt/, 'the pasted name in the field');
    await page.keyboard.press('Escape');
    await waitForText(page, /Current File:\s+samples\/counts[.]txt/, 'the pasted name read');

    // In a hidden tab a load arms no timer of its own: the program's pauses
    // there take a turn of the event loop, which a hidden tab does not slow.
    const other = await chromium.browser.newPage();
    await other.bringToFront();
    assert.equal(await page.evaluate(() => document.hidden), true);
    const timers = await page.evaluate(async () => {
      const armed = [];
      let recording = true;
      const original = window.setTimeout;
      window.setTimeout = (f, ms, ...rest) => {
        if (ms > 0 && recording) armed.push(ms);
        return original(f, ms, ...rest);
      };
      const read = new Promise((resolve) => {
        const loaded = Module.veldrixPage.loaded;
        Module.veldrixPage.loaded = (name) => {
          // What the program does next (its wait at the menus) is not the load.
          recording = false;
          Module.veldrixPage.loaded = loaded;
          loaded(name);
          resolve();
        };
      });
      document.querySelector('button[data-sample="samples/lifetimes.txt"]').click();
      await read;
      window.setTimeout = original;
      return armed;
    });
    assert.deepEqual(timers, [], 'timers armed while the file was read');
    await other.close();
    await page.bringToFront();

    // File > Quit: the page says so and offers to start again.
    await choose(20, 49);
    await page.waitForFunction(() => window.veldrix.ended, {timeout: 20000});
    const end = await page.evaluate(() => ({
      words: document.getElementById('ended-words').textContent,
      status: document.getElementById('status').textContent,
      focused: document.activeElement.id,
      shown: !document.getElementById('ended').hidden,
    }));
    assert.equal(end.words, 'Veldrix has ended.');
    assert.doesNotMatch(end.status, /status|255/);
    assert.deepEqual([end.focused, end.shown], ['restart', true]);
    await Promise.all([page.waitForNavigation(), page.keyboard.press('Enter')]);
    await page.waitForFunction(() => window.veldrix && window.veldrix.ready && !window.veldrix.ended,
                               {timeout: 60000});
    await page.close();
  });

  await t.test('a table asks for its column; files keep their own names', async () => {
    const page = await web.openPage(chromium.browser, server.url);
    const {settle, choose, move} = await web.driver(page);
    const table = path.join(dir, 'données été 2026.csv');
    fs.writeFileSync(table, 'id;weight;name\n1;2.5;a\n2;3.5;b\n3;7;c\n4;11.25;d\n');
    await (await page.$('#file-input')).uploadFile(table);
    await page.waitForFunction(() => !document.getElementById('columns').hidden, {timeout: 5000});
    const offered = await page.evaluate(() => ({
      options: Array.from(document.querySelectorAll('#column-choice option')).map((o) => o.value),
      chosen: document.getElementById('column-choice').value,
      focused: document.activeElement.id,
    }));
    assert.deepEqual(offered, {options: ['id', 'weight', 'name'], chosen: 'id',
                               focused: 'column-choice'});
    await page.select('#column-choice', 'weight');
    await page.click('#columns button[type="submit"]');
    await waitForText(page, /Current File:/, 'the table read');
    await page.waitForFunction(() => /données été 2026[.]csv/.test(document.title), {timeout: 10000});
    assert.match(await page.evaluate(() => document.getElementById('status').textContent),
                 /données été 2026[.]csv/);
    await choose(80, 22);  // Continuous
    await settle();
    await choose(140, 40);  // Normal
    await move(630, 340);
    await waitForText(page, new RegExp('u = ' + formatG(mean([2.5, 3.5, 7, 11.25])).replace('.', '[.]')),
                      'the weight column fitted');

    // Names that come out alike stay two files; a name in another script
    // is shown as it is.
    const cases = [
      ['a b.txt', '1\n2\n'],
      ['a_b.txt', '5\n6\n7\n'],
      ['数据.txt', '8\n9\n'],
    ];
    const plain = [];
    for (const [name, body] of cases) {
      const file = path.join(dir, name);
      fs.writeFileSync(file, body);
      await (await page.$('#file-input')).uploadFile(file);
      await page.waitForFunction((n) => document.title.startsWith(n), {timeout: 20000}, name);
      await settle();
      plain.push((await screenText(page)).match(/Current File:\s+(\S+)/)[1]);
      // The file the program read is this one.
      assert.equal(await page.evaluate((p) => new TextDecoder().decode(Module.FS.readFile(p)),
                                       plain[plain.length - 1]), body, name);
    }
    assert.equal(new Set(plain).size, cases.length, 'names of their own: ' + plain.join(', '));
    // Only the file read last stays in the program's memory.
    const present = await page.evaluate((names) => names.map((n) => {
      try {
        Module.FS.stat(n);
        return true;
      } catch (error) {
        return false;
      }
    }), plain);
    assert.deepEqual(present, [false, false, true]);
    assert.deepEqual(page.veldrixErrors, []);
    await page.close();
  });

  await t.test('after a reload the last file reopens; offline the page still runs', async () => {
    // The server compresses and lets the browser keep what is unchanged.
    for (const file of ['veldrix.wasm', 'veldrix.js', 'index.html']) {
      const first = await get(server.url + file, {'Accept-Encoding': 'gzip'});
      assert.equal(first.status, 200);
      assert.equal(first.headers['content-encoding'], 'gzip', file + ' compressed');
      assert.notEqual(first.headers['cache-control'], 'no-store', file);
      assert.ok(first.headers.etag, file + ' has an ETag');
      const again = await get(server.url + file, {'If-None-Match': first.headers.etag});
      assert.equal(again.status, 304, file + ' unchanged is not sent again');
      const plainBody = await get(server.url + file, {});
      assert.deepEqual(require('node:zlib').gunzipSync(first.body), plainBody.body);
    }

    const page = await web.openPage(chromium.browser, server.url);
    const file = path.join(dir, 'kept.txt');
    fs.writeFileSync(file, '3\n4\n8\n');
    await (await page.$('#file-input')).uploadFile(file);
    await waitForText(page, /Current File:\s+kept[.]txt/, 'the file read');
    // The printer type, chosen once.
    const {choose, settle, sleep} = await web.driver(page);
    await page.click('#screen', {offset: {x: 1, y: 1}});
    await choose(320, 22);  // Utilities > Printer type...
    await sleep(500);
    await page.keyboard.type('epson', {delay: 15});
    await page.keyboard.press('Escape');
    await settle();
    await page.evaluate(() => navigator.serviceWorker.ready);
    await page.reload();
    await page.waitForFunction(() => window.veldrix && window.veldrix.ready && window.veldrix.frames > 0,
                               {timeout: 60000});
    await page.waitForFunction(() => !document.getElementById('reopen').hidden, {timeout: 10000});
    assert.equal(await page.evaluate(() => document.getElementById('reopen').textContent),
                 'Reopen kept.txt');
    await page.click('#reopen');
    await waitForText(page, /Current File:\s+kept[.]txt/, 'the file reopened');
    // File > Print prints on the printer chosen before the reload.
    const again = await web.driver(page);
    await again.settle();
    await again.choose(20, 40);
    await page.waitForFunction(() => window.veldrix.prints.length === 1, {timeout: 60000});
    const stream = await page.evaluate(() => Array.from(window.veldrix.prints[0].stream.slice(0, 2)));
    // An Epson stream starts by setting the line spacing (ESC 3 n, ESC/P),
    // a LaserJet's with its reset (ESC E, PCL).
    assert.deepEqual(stream, [27, '3'.charCodeAt(0)], 'an Epson printer stream');

    // No network: the page, the program and its samples come from what the
    // service worker kept.
    assert.ok(await page.evaluate(() => navigator.serviceWorker.controller !== null),
              'the service worker serves the page');
    await page.setOfflineMode(true);
    await page.reload();
    await page.waitForFunction(() => window.veldrix && window.veldrix.ready && window.veldrix.frames > 0,
                               {timeout: 60000});
    await page.click('button[data-sample="samples/counts.txt"]');
    await waitForText(page, /Current File:\s+samples\/counts[.]txt/, 'a sample offline');
    await page.setOfflineMode(false);
    await page.close();
  });
});
