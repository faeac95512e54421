// Not a test: writes docs/screens/web-chromium.png, the README's picture of
// the page in Chromium, after a sample was loaded, plotted and fitted with
// real mouse events.  Run: node tests/web/readme_screen.js (after
// scripts/web --no-serve and npm ci in tests/web).
'use strict';

const path = require('node:path');
const web = require('./browser.js');

(async () => {
  const server = await web.startServer();
  const chromium = await web.startBrowser();
  const page = await web.openPage(chromium.browser, server.url);
  await page.setViewport({width: 1330, height: 1000, deviceScaleFactor: 1});
  const {sleep, settle, move, choose} = await web.driver(page);
  await page.click('button[data-sample="samples/measurements.txt"]');
  await sleep(300);
  await settle();
  await choose(80, 22);  // Analyze > Continuous
  await settle();
  await choose(140, 40);  // Fit > Normal
  await move(600, 200);
  await page.screenshot({path: path.join(web.ROOT, 'docs', 'screens', 'web-chromium.png'),
                         clip: {x: 0, y: 0, width: 1330, height: 900}});
  await chromium.close();
  server.stop();
})();
