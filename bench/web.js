// The browser version against the native program, in one run.
//
//   node bench/web.js SORTED_FILE SHUFFLED_FILE
//
// (scripts/bench-web makes the files and builds both programs.)  Three
// scripted sessions on the headless host's virtual clock (so that pauses
// cost nothing and only the work is timed): reading the file at start-up;
// reading, plotting and fitting a Normal distribution; the same and a
// Weibull fit.  Each runs in the page in headless Chromium, timed from the
// moment the program starts to its end (performance.now() in the page),
// and natively (build/release/veldrix) as a process, both on all cores
// (the native program's workers) and on one (taskset -c 0); the best of
// five runs counts.  Then a live page left alone at the menus: the CPU
// its renderer's main thread and all of Chromium's processes use.
'use strict';

const childProcess = require('node:child_process');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const web = require('../tests/web/browser.js');

const ROOT = web.ROOT;
const RELEASE = path.join(ROOT, 'build', 'release', 'veldrix');
const WEB_BUILD = path.join(ROOT, 'build', 'web');
const RUNS = 5;

const PLOT_AND_NORMAL = `idle
move 80 13
move 80 22
click 80 22
idle
move 140 13
move 140 40
click 140 40
idle
`;
const WEIBULL = `move 140 13
move 140 148
click 140 148
idle
`;
// Label, script, the fit shown at its end.
const SESSIONS = [
  ['read', 'idle\n', ''],
  ['read, plot, fit Normal', PLOT_AND_NORMAL, 'Normal'],
  ['read, plot, fit Normal and Weibull', PLOT_AND_NORMAL + WEIBULL, 'Weibull'],
];

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

function native(script, data, oneCore) {
  const command = oneCore ? ['taskset', ['-c', '0', RELEASE]] : [RELEASE, []];
  let best = Infinity;
  for (let i = 0; i < RUNS; i++) {
    const start = process.hrtime.bigint();
    const run = childProcess.spawnSync(command[0], [...command[1], '--headless', '--script',
                                                    script, data], {stdio: 'ignore'});
    const seconds = Number(process.hrtime.bigint() - start) / 1e9;
    if (run.status !== 255) throw new Error('the native run ended with ' + run.status);
    best = Math.min(best, seconds);
  }
  return best;
}

// A folder to serve: the page and the program, and the data files.
function servedFolder(files) {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'veldrix-bench-web-'));
  for (const name of ['index.html', 'page.js', 'page.css', 'veldrix.js', 'veldrix.wasm']) {
    fs.symlinkSync(path.join(WEB_BUILD, name), path.join(dir, name));
  }
  for (const [name, file] of Object.entries(files)) {
    fs.symlinkSync(file, path.join(dir, name));
  }
  return dir;
}

async function inPage(browser, url, dataName, scriptName, expectedFit) {
  let best = Infinity;
  for (let i = 0; i < RUNS; i++) {
    const page = await browser.newPage();
    // The script and the data go into the program's folder before it starts.
    await page.evaluateOnNewDocument((names) => {
      window.veldrixPreRun = [(Module) => {
        Module.addRunDependency('bench');
        const take = (name) => fetch(name).then((response) => {
          if (!response.ok) throw new Error(name + ': ' + response.status);
          return response.arrayBuffer();
        });
        Promise.all(names.map(take)).then((parts) => {
          names.forEach((n, k) => Module.FS.writeFile('/veldrix/' + n, new Uint8Array(parts[k])));
          Module.removeRunDependency('bench');
        });
      }];
    }, [dataName, scriptName]);
    const args = `--headless --script ${scriptName} ${dataName}`;
    await page.goto(url + 'index.html?args=' + encodeURIComponent(args));
    await page.waitForFunction(() => window.veldrix.ended, {timeout: 600000, polling: 200});
    const ms = await page.evaluate(() => window.veldrix.endedAt - window.veldrix.startedAt);
    // The session must have done its work: the file read, the last fit shown.
    const glyphs = await web.font(page);
    const end = web.decodePng(await page.evaluate(() => {
      Module.ccall('veldrix_screenshot', 'number', ['string'], ['end.png']);
      return Array.from(Module.FS.readFile('end.png'));
    }));
    const indices = Array.from(end.pixels, (rgb) => web.PALETTE.indexOf(rgb));
    const fields = [1, 3].map((row) => web.textAt(indices, glyphs, 116, 23 + 8 * row, 18, 15).trim());
    if (fields[0] !== dataName || fields[1] !== expectedFit) {
      throw new Error(`the page's session ended with file "${fields[0]}", fit "${fields[1]}"`);
    }
    best = Math.min(best, ms / 1000);
    await page.close();
  }
  return best;
}

// CPU seconds (user and system) of a process and all its descendants.
function cpuSeconds(rootPid) {
  const tick = 100;  // USER_HZ on Linux
  const children = new Map();
  const times = new Map();
  for (const entry of fs.readdirSync('/proc')) {
    if (!/^\d+$/.test(entry)) continue;
    try {
      const stat = fs.readFileSync(`/proc/${entry}/stat`, 'utf8');
      const fields = stat.slice(stat.lastIndexOf(')') + 2).split(' ');
      const parent = Number(fields[1]);
      times.set(Number(entry), (Number(fields[11]) + Number(fields[12])) / tick);
      if (!children.has(parent)) children.set(parent, []);
      children.get(parent).push(Number(entry));
    } catch (error) {
      // The process ended meanwhile.
    }
  }
  let total = 0;
  const stack = [rootPid];
  while (stack.length > 0) {
    const pid = stack.pop();
    total += times.get(pid) || 0;
    stack.push(...(children.get(pid) || []));
  }
  return total;
}

async function idleCpu(browser, url, blank) {
  const page = await browser.newPage();
  if (blank) {
    await page.goto('about:blank');
  } else {
    await page.goto(url + 'index.html');
    await page.waitForFunction(() => window.veldrix.ready && window.veldrix.frames > 0);
  }
  await sleep(3000);  // start-up settles
  const session = await page.createCDPSession();
  await session.send('Performance.enable');
  const busy = async () => {
    const {metrics} = await session.send('Performance.getMetrics');
    return metrics.find((m) => m.name === 'TaskDuration').value;
  };
  const pid = browser.process().pid;
  const seconds = 20;
  const busy0 = await busy();
  const cpu0 = cpuSeconds(pid);
  await sleep(seconds * 1000);
  const busy1 = await busy();
  const cpu1 = cpuSeconds(pid);
  await page.close();
  return {mainThread: (busy1 - busy0) / seconds, chromium: (cpu1 - cpu0) / seconds};
}

function percent(x) {
  return (100 * x).toFixed(2) + ' %';
}

async function main() {
  const [sorted, shuffled] = process.argv.slice(2).map((file) => path.resolve(file));
  if (!sorted || !shuffled) {
    console.error('usage: node bench/web.js SORTED_FILE SHUFFLED_FILE');
    process.exit(2);
  }
  const scripts = fs.mkdtempSync(path.join(os.tmpdir(), 'veldrix-bench-scripts-'));
  const served = {'sorted.txt': sorted, 'shuffled.txt': shuffled};
  SESSIONS.forEach(([, text], i) => {
    const file = path.join(scripts, `session${i}.vds`);
    fs.writeFileSync(file, text);
    served[`session${i}.vds`] = file;
  });
  const dir = servedFolder(served);
  const server = await web.startServer(dir);
  const chromium = await web.startBrowser();
  const values = fs.readFileSync(sorted, 'utf8').split('\n').filter((l) => l !== '').length;

  console.log(`Veldrix in Chromium (${(await chromium.browser.version())}) against the native ` +
              `build, ${values} values; seconds, best of ${RUNS}`);
  console.log('');
  console.log('%s %s %s %s %s', 'session'.padEnd(44), 'page'.padStart(8),
              'native 1 core'.padStart(14), 'page/native'.padStart(12),
              'native all cores'.padStart(17));
  for (const [file, label] of [['shuffled.txt', 'shuffled'], ['sorted.txt', 'sorted']]) {
    for (let i = 0; i < SESSIONS.length; i++) {
      const page = await inPage(chromium.browser, server.url, file, `session${i}.vds`,
                                SESSIONS[i][2]);
      const script = served[`session${i}.vds`];
      const one = native(script, served[file], true);
      const all = native(script, served[file], false);
      console.log('%s %s %s %s %s', `${SESSIONS[i][0]} (${label})`.padEnd(44),
                  page.toFixed(3).padStart(8), one.toFixed(3).padStart(14),
                  (page / one).toFixed(2).padStart(11) + 'x', all.toFixed(3).padStart(17));
    }
  }

  const idle = await idleCpu(chromium.browser, server.url, false);
  const blank = await idleCpu(chromium.browser, server.url, true);
  console.log('');
  console.log('Idle tab at the menus, 20 s: renderer main thread busy ' + percent(idle.mainThread) +
              ' of a core; all Chromium processes ' + percent(idle.chromium) +
              ' (an empty tab: ' + percent(blank.mainThread) + ' and ' + percent(blank.chromium) +
              ')');

  await chromium.close();
  server.stop();
  fs.rmSync(dir, {recursive: true, force: true});
  fs.rmSync(scripts, {recursive: true, force: true});
}

main().catch((error) => {
  console.error(error);
  process.exit(1);
});
