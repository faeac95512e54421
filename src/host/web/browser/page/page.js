// The page around Veldrix: the canvas that shows its screen, the DOM events
// that reach it, files loaded into it, its bell and its printouts.
//
// The program (veldrix.js, veldrix.wasm) calls Module.veldrixPage for what
// it shows and sounds; the page calls its exports for what the user does.
// The command line comes from the address: index.html?args=--no-mouse runs
// it as on a PC without a mouse, ?args=--headless --script samples/demo.vds
// samples/measurements.txt replays the demo on the virtual clock.
//
// window.veldrix keeps the page's state for whoever drives the page (the
// browser tests, the benchmark): whether the program ended, the prints, the
// frames shown, when the program started and ended (performance.now()).
// Functions in window.veldrixPreRun run with Module before the program
// starts, to put files into its working directory (/veldrix).
//
// The page takes from the keyboard only what the program reads (see
// page_key in dom_keys.h); Tab leaves the screen.  Taps reach the program
// as a move, a press and a release, which the host spreads over the
// program's polls; a tap on a dialog's field brings up the on-screen
// keyboard through a hidden text input.  The text on the screen, read back
// through the program's font, is repeated as the page's text.
'use strict';

(function () {
  const W = 640;
  const H = 350;
  const canvas = document.getElementById('screen');
  const frame = document.getElementById('frame');
  const statusLine = document.getElementById('status');
  const scaleSelect = document.getElementById('scale');
  const context = canvas.getContext('2d', {alpha: false});
  // The picture at its own size; drawn onto the canvas at a whole scale.
  const picture = document.createElement('canvas');
  picture.width = W;
  picture.height = H;
  const pictureContext = picture.getContext('2d', {alpha: false});
  const image = pictureContext.createImageData(W, H);

  const typeIn = document.getElementById('type-in');
  const screenText = document.getElementById('screen-text');
  const screenNews = document.getElementById('screen-news');
  const keyboardMenus = document.getElementById('keyboard-menus');
  const reopenButton = document.getElementById('reopen');

  const state = {
    ready: false,
    text: '',
    title: 'Veldrix',
    ended: false,
    status: null,
    frames: 0,
    scale: 0,
    prints: [],
    bells: 0,
    startedAt: null,
    endedAt: null,
  };
  window.veldrix = state;

  function say(text) {
    statusLine.textContent = text;
  }

  // --- the screen ---------------------------------------------------------

  // The size of the screen on the page: the largest that fits the room
  // below the header and beside the margins (or the whole screen, in full
  // screen), in whole device pixels a screen pixel where that loses less
  // than a fifth of the room, and as it fits otherwise (a laptop's 1.7x, a
  // phone's 0.6x).  The canvas holds a whole number of device pixels a
  // screen pixel.
  function chooseSize() {
    const ratio = window.devicePixelRatio || 1;
    const asked = Number(scaleSelect.value);
    if (asked > 0) return {backing: asked, css: W * asked / ratio};
    const full = document.fullscreenElement === frame;
    // Below what is above the screen (the header), with its border.
    const top = frame.getBoundingClientRect().top + window.scrollY;
    const roomWidth = full ? window.innerWidth : document.documentElement.clientWidth - 18;
    const roomHeight = full ? window.innerHeight : window.innerHeight - top - 4;
    const fit = Math.max(0.1, Math.min(roomWidth / W, roomHeight / H));
    const device = fit * ratio;
    const whole = Math.min(Math.floor(device), 6);
    if (whole >= 1 && whole >= 0.8 * device) return {backing: whole, css: W * whole / ratio};
    return {backing: Math.max(1, Math.min(Math.ceil(device), 6)), css: W * fit};
  }

  function layout() {
    const {backing, css} = chooseSize();
    if (backing !== state.scale || canvas.width !== W * backing) {
      state.scale = backing;
      canvas.width = W * backing;
      canvas.height = H * backing;
    }
    canvas.style.width = css + 'px';
    canvas.style.height = (css * H / W) + 'px';
    draw();
  }

  function draw() {
    context.imageSmoothingEnabled = false;
    context.drawImage(picture, 0, 0, canvas.width, canvas.height);
  }

  // The canvas position of a pointer event as a screen pixel, clamped to
  // the screen.
  function screenPoint(event) {
    const box = canvas.getBoundingClientRect();
    const x = Math.floor((event.clientX - box.left) * W / box.width);
    const y = Math.floor((event.clientY - box.top) * H / box.height);
    return [Math.min(W - 1, Math.max(0, x)), Math.min(H - 1, Math.max(0, y))];
  }

  // --- the bell -------------------------------------------------------------

  let audio = null;
  let bellFreeAt = 0;

  function unlockAudio() {
    if (audio === null && (window.AudioContext || window.webkitAudioContext)) {
      audio = new (window.AudioContext || window.webkitAudioContext)();
    }
    if (audio !== null && audio.state === 'suspended') audio.resume();
  }

  // An 880 Hz square wave for 110 ms, then 60 ms of rest, as the window
  // beeps; bells that come faster than that queue up, two seconds at most.
  function bell() {
    state.bells++;
    if (audio === null || audio.state !== 'running') return;
    const start = Math.max(audio.currentTime, bellFreeAt);
    if (start - audio.currentTime > 2) return;
    const tone = audio.createOscillator();
    const gain = audio.createGain();
    tone.type = 'square';
    tone.frequency.value = 880;
    gain.gain.value = 0.08;
    tone.connect(gain).connect(audio.destination);
    tone.start(start);
    tone.stop(start + 0.11);
    bellFreeAt = start + 0.17;
  }

  // --- downloads ------------------------------------------------------------

  function download(bytes, name, type) {
    const url = URL.createObjectURL(new Blob([bytes], {type}));
    const link = document.createElement('a');
    link.href = url;
    link.download = name;
    document.body.appendChild(link);
    link.click();
    link.remove();
    setTimeout(() => URL.revokeObjectURL(url), 60000);
  }

  function blobLink(bytes, name, type, text) {
    const link = document.createElement('a');
    link.href = URL.createObjectURL(new Blob([bytes], {type}));
    link.download = name;
    link.textContent = text;
    return link;
  }

  let shots = 0;
  function screenshot() {
    const name = 'veldrix-shot-' + (++shots) + '.png';
    if (Module._veldrix_screenshot === undefined) return;
    if (Module._veldrix_screenshot(strings(name)) !== 1) return;
    download(Module.FS.readFile(name), name, 'image/png');
    Module.FS.unlink(name);
    say('Screen saved as ' + name + '.');
  }

  // --- the program's side ----------------------------------------------------

  const printItems = new Map();

  const page = {
    present(rgba) {
      image.data.set(rgba);
      pictureContext.putImageData(image, 0, 0);
      draw();
      state.frames++;
      textSoon();
    },
    bell,
    printed(number, stream) {
      const item = document.createElement('li');
      item.append('Print ' + number + ': ',
                  blobLink(stream, 'veldrix-' + number + '.prn', 'application/octet-stream',
                           'printer stream (' + stream.length + ' bytes)'));
      document.getElementById('print-list').appendChild(item);
      document.getElementById('prints').hidden = false;
      printItems.set(number, {item, pages: 0});
      state.prints.push({number, stream, pages: [], error: ''});
      say('Print ' + number + ' is ready below the screen.');
    },
    printedPage(number, png, error) {
      const entry = printItems.get(number);
      const record = state.prints.find((p) => p.number === number);
      if (entry === undefined || record === undefined) return;
      if (png === null) {
        entry.item.append(' (the page could not be drawn: ' + error + ')');
        record.error = error;
        return;
      }
      const index = ++entry.pages;
      const name = 'veldrix-' + number + (index > 1 ? '-' + index : '') + '.png';
      const link = blobLink(png, name, 'image/png', 'printed page' + (index > 1 ? ' ' + index : ''));
      const picture = document.createElement('img');
      picture.src = link.href;
      picture.alt = 'Page ' + index + ' of print ' + number;
      entry.item.append(' · ', link, picture);
      record.pages.push(png);
    },
    loaded(name) {
      const shown = ownNames.get(name) || name;
      say('Read ' + shown + ', as File > File Name... reads it.');
      document.title = shown + ' \u2013 Veldrix';
      state.title = document.title;
      forgetOlderFiles(name);
    },
    ended(status) {
      state.endedAt = performance.now();
      state.ended = true;
      state.status = status;
      // 255 is the program's own end (File > Quit, or an end it chose);
      // 2 a command line in the address that it does not take.
      const words = status === 255 ? 'Veldrix has ended.' :
                    status === 2 ? 'Veldrix could not start: the address asks for options it ' +
                                   'does not take.' :
                    status === 0 ? 'Veldrix has finished.' :
                                   'Veldrix stopped.';
      document.getElementById('ended-words').textContent = words;
      document.getElementById('ended').hidden = false;
      say(words + ' Press Start again to run it afresh.');
      readScreenText();
      document.getElementById('restart').focus();
    },
  };

  function wake() {
    if (Module.veldrixWake) Module.veldrixWake();
  }

  // --- the screen as text ------------------------------------------------------

  // The screen's text is read a moment after the picture changes (a menu
  // dropped, a box up), at most four times a second: a dialog's cursor
  // blinks for as long as it is open.
  let textTimer = 0;
  const pageTimeout = window.setTimeout.bind(window);
  function textSoon() {
    if (!textTimer) textTimer = pageTimeout(readScreenText, 250);
  }

  function readScreenText() {
    textTimer = 0;
    if (!state.ready || Module._veldrix_screen_text === undefined) return;
    keepPrinter();
    const text = cString(Module._veldrix_screen_text());
    if (text === state.text) return;
    const before = new Set(state.text.split('\n'));
    state.text = text;
    screenText.textContent = text;
    // What appeared is said: a box's message, a menu's items, a new fit.
    const news = text.split('\n').filter((line) => line !== '' && !before.has(line));
    if (news.length > 0) {
      const item = document.createElement('p');
      item.textContent = news.join('. ');
      screenNews.replaceChildren(item);
    }
  }

  // --- the printer type and files kept for the next visit ---------------------

  // The printer type, in the page's local storage once it is chosen, and
  // chosen again as the program starts.
  function keepPrinter() {
    if (args.includes('--headless')) return;
    const printer = cString(Module._veldrix_printer());
    if (printer === '' || printer === state.printer) return;
    state.printer = printer;
    try {
      localStorage.setItem('veldrix.printer', printer);
    } catch (error) {
      // no storage
    }
  }

  function restorePrinter() {
    if (args.includes('--headless')) return;
    let kept = null;
    try {
      kept = localStorage.getItem('veldrix.printer');
    } catch (error) {
      return;
    }
    if (kept === null) return;
    // The program takes it once it waits at its menus.
    const attempt = (tries) => {
      if (state.ended) return;
      if (Module._veldrix_set_printer(strings(kept)) === 1) {
        state.printer = kept;
      } else if (tries > 0) {
        pageTimeout(() => attempt(tries - 1), 200);
      }
    };
    attempt(50);
  }

  // The last files loaded (at most three, the files themselves, which the
  // browser keeps on disk), in the page's IndexedDB.
  const KEPT_FILES = 3;
  function database() {
    return new Promise((resolve, reject) => {
      if (!window.indexedDB) {
        reject(new Error('no IndexedDB'));
        return;
      }
      const request = indexedDB.open('veldrix', 1);
      request.onupgradeneeded = () => request.result.createObjectStore('files', {keyPath: 'when'});
      request.onsuccess = () => resolve(request.result);
      request.onerror = () => reject(request.error);
    });
  }

  async function remember(file, column) {
    try {
      const db = await database();
      const store = db.transaction('files', 'readwrite').objectStore('files');
      store.put({when: Date.now(), name: file.name, file, column: column || null});
      const keys = await new Promise((resolve) => {
        const request = store.getAllKeys();
        request.onsuccess = () => resolve(request.result);
        request.onerror = () => resolve([]);
      });
      for (const key of keys.slice(0, Math.max(0, keys.length - KEPT_FILES))) store.delete(key);
      state.remembered = file.name;
    } catch (error) {
      // no storage: nothing kept
    }
  }

  async function lastFile() {
    const db = await database();
    const store = db.transaction('files', 'readonly').objectStore('files');
    return new Promise((resolve) => {
      const request = store.openCursor(null, 'prev');
      request.onsuccess = () => resolve(request.result ? request.result.value : null);
      request.onerror = () => resolve(null);
    });
  }

  async function offerReopen() {
    if (args.includes('--headless')) return;
    let last = null;
    try {
      last = await lastFile();
    } catch (error) {
      return;
    }
    if (!last) return;
    reopenButton.textContent = 'Reopen ' + last.name;
    reopenButton.hidden = false;
    reopenButton.onclick = () => {
      const file = last.file instanceof File ? last.file :
                                               new File([last.file], last.name);
      loadFile(file, last.column);
    };
  }

  // --- the user's side -------------------------------------------------------

  function modifiers(event) {
    return (event.shiftKey ? 1 : 0) | (event.ctrlKey ? 2 : 0) | (event.altKey ? 4 : 0) |
           (event.metaKey ? 8 : 0) |
           (event.getModifierState && event.getModifierState('AltGraph') ? 16 : 0);
  }

  // Strings for the program's exports, in its own buffer: the exports are
  // called straight (ccall hands back a Promise while the program sleeps).
  const encoder = new TextEncoder();
  function strings(...texts) {
    const base = Module._veldrix_strings();
    const size = Module._veldrix_strings_size();
    const pointers = [];
    let at = 0;
    for (const text of texts) {
      const bytes = encoder.encode(text).subarray(0, Math.max(0, size - at - 1 - 4 * texts.length));
      Module.HEAPU8.set(bytes, base + at);
      Module.HEAPU8[base + at + bytes.length] = 0;
      pointers.push(base + at);
      at += bytes.length + 1;
    }
    return pointers.length === 1 ? pointers[0] : pointers;
  }

  function cString(pointer) {
    const heap = Module.HEAPU8;
    let end = pointer;
    while (heap[end] !== 0) end++;
    return new TextDecoder().decode(heap.subarray(pointer, end));
  }

  // A key for the program: 0 when it is not the program's (the browser
  // keeps it), 1 a console key, 2 Alt+Enter, 3 F12.
  function programKey(key, code, mods) {
    if (!state.ready || state.ended) return 0;
    const [k, c] = strings(key, code);
    return Module._veldrix_key(k, c, mods);
  }

  function keyDown(event) {
    unlockAudio();
    if (!state.ready || state.ended || event.isComposing) return;
    const action = programKey(event.key, event.code, modifiers(event));
    if (action === 0) return;
    event.preventDefault();
    if (action === 2) {
      if (document.fullscreenElement) document.exitFullscreen();
      else if (frame.requestFullscreen) frame.requestFullscreen().catch(() => {});
    } else if (action === 3) {
      if (!event.repeat) screenshot();
    }
    wake();
  }
  canvas.addEventListener('keydown', keyDown);

  // Text for the program as typed keys: printable characters, up to the
  // first line end.
  function typeText(text) {
    let typed = 0;
    for (const ch of text.split(/\r?\n/)[0]) {
      const c = ch.codePointAt(0);
      if (c < 32 || c > 126) continue;
      if (programKey(ch, '', 0) === 1) typed++;
    }
    wake();
    return typed;
  }

  document.addEventListener('paste', (event) => {
    if (document.activeElement !== canvas && document.activeElement !== typeIn) return;
    const text = event.clipboardData ? event.clipboardData.getData('text/plain') : '';
    event.preventDefault();
    if (text) typeText(text);
  });

  // The on-screen keyboard: a text input kept out of sight, whose keys and
  // text go to the program.
  typeIn.addEventListener('keydown', (event) => {
    if (event.key === 'Unidentified' || event.key === 'Process') return;
    keyDown(event);
  });
  typeIn.addEventListener('input', (event) => {
    if (event.inputType === 'deleteContentBackward') programKey('Backspace', 'Backspace', 0);
    else if (event.inputType === 'insertLineBreak') programKey('Enter', 'Enter', 0);
    else if (event.data) typeText(event.data);
    typeIn.value = '';
    wake();
  });
  function showKeyboard() {
    typeIn.focus({preventScroll: true});
  }
  document.getElementById('show-keyboard').addEventListener('click', showKeyboard);

  function pointer(event) {
    if (!state.ready || state.ended) return;
    const [x, y] = screenPoint(event);
    Module._veldrix_pointer(x, y);
    wake();
  }

  canvas.addEventListener('pointermove', (event) => {
    if (touchOnField) return;
    // Moves in between frames come as one event; each of them counts.
    const moves = event.getCoalescedEvents ? event.getCoalescedEvents() : [];
    if (moves.length > 1) moves.forEach(pointer);
    else pointer(event);
  });
  // Whether a screen pixel is on a dialog's edit field while the program
  // is away from its main loop: black (a field's background) around it,
  // and the dark grey of a dialog near.
  function onField(x, y) {
    if (!state.ready || Module._veldrix_at_main_loop() === 1) return false;
    const colourAt = (px, py) => {
      const o = (Math.min(H - 1, Math.max(0, py)) * W + Math.min(W - 1, Math.max(0, px))) * 4;
      return (image.data[o] << 16) | (image.data[o + 1] << 8) | image.data[o + 2];
    };
    let black = 0;
    for (let dy = -2; dy <= 2; dy++) {
      for (let dx = -2; dx <= 2; dx++) black += colourAt(x + dx, y + dy) === 0 ? 1 : 0;
    }
    if (black < 10) return false;
    for (let dy = -16; dy <= 16; dy += 2) {
      for (let dx = -24; dx <= 24; dx += 2) {
        if (colourAt(x + dx, y + dy) === 0x555555) return true;
      }
    }
    return false;
  }

  // The row of the menu titles, in screen pixels.  A menu drops down while
  // the pointer rests on its title, and a click there closes it again: a
  // tap on a title is a rest, a move with no press.
  const TITLE_ROWS = [9, 17];
  function onTitles(x, y) {
    return state.ready && y >= TITLE_ROWS[0] && y <= TITLE_ROWS[1] &&
           Module._veldrix_at_main_loop() === 1;
  }

  let touchOnField = false;
  canvas.addEventListener('pointerdown', (event) => {
    unlockAudio();
    if (event.button !== 0) return;
    event.preventDefault();
    touchOnField = false;
    if (event.pointerType === 'touch' && onField(...screenPoint(event))) {
      // The dialog stays open; the keyboard comes up to type into it.
      touchOnField = true;
      showKeyboard();
      return;
    }
    if (event.pointerType === 'touch' && onTitles(...screenPoint(event))) {
      touchOnField = true;
      canvas.focus({preventScroll: true});
      pointer(event);
      return;
    }
    canvas.focus({preventScroll: true});
    canvas.setPointerCapture(event.pointerId);
    pointer(event);
    if (state.ready && !state.ended) Module._veldrix_button(1);
    wake();
  });
  canvas.addEventListener('pointerup', (event) => {
    if (event.button !== 0) return;
    if (touchOnField) {
      touchOnField = false;
      return;
    }
    pointer(event);
    if (state.ready && !state.ended) Module._veldrix_button(0);
    wake();
  });
  canvas.addEventListener('contextmenu', (event) => event.preventDefault());

  // A file the user gives: into the working directory under a plain name
  // (the program's field takes letters, digits and . _ -), then read as
  // File Name... reads it.  The page keeps the file's own name for what it
  // says; two names that come out the same plain name get plain names of
  // their own.
  const ownNames = new Map();  // plain name -> the file's own name
  function plainName(name) {
    let plain = name.normalize('NFKD').replace(/[\u0300-\u036f]/g, '')
                    .replace(/[^A-Za-z0-9._-]/g, '_').replace(/^[.]+/, '');
    if (plain.length > 40) plain = plain.slice(plain.length - 40);
    const dot = plain.lastIndexOf('.');
    let stem = dot > 0 ? plain.slice(0, dot) : plain;
    let ext = dot > 0 ? plain.slice(dot) : '';
    // A name of no letter this field takes (数据.txt) is data.txt.
    if (/^[_.-]*$/.test(stem)) stem = 'data';
    if (ext === '' || /^[._-]*$/.test(ext)) ext = '.txt';
    plain = stem + ext;
    let candidate = plain;
    for (let n = 2; ownNames.has(candidate) && ownNames.get(candidate) !== name; n++) {
      candidate = stem + '-' + n + ext;
    }
    ownNames.set(candidate, name);
    return candidate;
  }

  // Files the page wrote, the newest last; once a newer one is read, the
  // older ones leave the program's memory (the program has its own copy
  // of what it read).
  const written = [];
  function forgetOlderFiles(name) {
    while (written.length > 0 && written[0] !== name) {
      const old = written.shift();
      if (old === name) break;
      try {
        Module.FS.unlink(old);
      } catch (error) {
        // gone already
      }
    }
  }

  let columnSet = false;
  function load(name, column) {
    if (column) {
      const [n] = [strings(column.name)];
      Module._veldrix_column(0, n, column.delimiter.charCodeAt(0));
      columnSet = true;
    } else if (columnSet) {
      Module._veldrix_column(0, strings(''), 0);
      columnSet = false;
    }
    Module._veldrix_load(strings(name));
    wake();
    say('Reading ' + (ownNames.get(name) || name) + ' as soon as Veldrix is back at its menus.');
  }

  // A table: a header line that names its columns and a delimiter (comma,
  // semicolon or tab) that gives the header and the next lines as many
  // fields; its columns, each with whether its first value is a number.
  function tableOf(text) {
    const lines = text.split(/\r?\n/).filter((line) => line.trim() !== '').slice(0, 6);
    if (lines.length < 2) return null;
    const number = (field) => /^\s*"?[-+]?(\d+[.]?\d*|[.]\d+)([eE][-+]?\d+)?"?\s*$/.test(field);
    for (const delimiter of [',', ';', '\t']) {
      const rows = lines.map((line) => line.split(delimiter));
      const width = rows[0].length;
      if (width < 2 || !rows.every((row) => row.length === width)) continue;
      if (rows[0].every(number)) continue;
      const names = rows[0].map((field) => field.trim().replace(/^"(.*)"$/, '$1'));
      const numeric = names.map((_, i) => number(rows[1][i]));
      if (!numeric.some((x) => x)) continue;
      return {delimiter, names, numeric};
    }
    return null;
  }

  // Asks which column of a table to read; resolves to the column or null.
  function chooseColumn(fileName, table) {
    const form = document.getElementById('columns');
    const choice = document.getElementById('column-choice');
    document.getElementById('columns-what').textContent =
        fileName + ' is a table of ' + table.names.length + ' columns. Which one holds the ' +
        'observations?';
    choice.replaceChildren(...table.names.map((name, i) => {
      const option = document.createElement('option');
      option.value = name;
      option.textContent = name + (table.numeric[i] ? '' : ' (not numbers)');
      return option;
    }));
    choice.selectedIndex = Math.max(0, table.numeric.indexOf(true));
    form.hidden = false;
    choice.focus();
    return new Promise((resolve) => {
      const done = (column) => {
        form.hidden = true;
        form.onsubmit = null;
        document.getElementById('columns-cancel').onclick = null;
        resolve(column);
      };
      form.onsubmit = (event) => {
        event.preventDefault();
        done({name: choice.value, delimiter: table.delimiter});
      };
      document.getElementById('columns-cancel').onclick = () => done(null);
    });
  }

  async function loadFile(file, column) {
    if (!state.ready || state.ended) return;
    let bytes;
    try {
      bytes = new Uint8Array(await file.arrayBuffer());
    } catch (error) {
      say('Could not take ' + file.name + ': ' + error);
      return;
    }
    if (column === undefined) {
      const table = tableOf(new TextDecoder().decode(bytes.subarray(0, 8192)));
      column = table ? await chooseColumn(file.name, table) : null;
      if (table && column === null) {
        say(file.name + ' was not read.');
        return;
      }
    }
    const name = plainName(file.name);
    try {
      Module.FS.writeFile(name, bytes);
    } catch (error) {
      say('Could not take ' + file.name + ': ' + error);
      return;
    }
    bytes = null;
    written.push(name);
    remember(file, column);
    load(name, column);
  }

  document.getElementById('file-input').addEventListener('change', (event) => {
    const file = event.target.files[0];
    if (file) loadFile(file);
    event.target.value = '';
  });
  for (const button of document.querySelectorAll('[data-sample]')) {
    button.addEventListener('click', () => {
      if (state.ready && !state.ended) load(button.dataset.sample, null);
    });
  }

  const dropHint = document.getElementById('drop-hint');
  frame.addEventListener('dragover', (event) => {
    event.preventDefault();
    event.dataTransfer.dropEffect = 'copy';
    dropHint.hidden = false;
  });
  frame.addEventListener('dragleave', () => {
    dropHint.hidden = true;
  });
  frame.addEventListener('drop', (event) => {
    event.preventDefault();
    dropHint.hidden = true;
    const file = event.dataTransfer.files[0];
    if (file) loadFile(file);
  });

  document.getElementById('restart').addEventListener('click', () => location.reload());

  // Keyboard menus: the program runs as on a PC without a mouse, its menus
  // and boxes answering to the keys.  The choice is kept for the next
  // visits; it starts the program again.
  keyboardMenus.addEventListener('change', () => {
    try {
      localStorage.setItem('veldrix.keyboardMenus', keyboardMenus.checked ? '1' : '0');
    } catch (error) {
      // no storage: for this visit only
    }
    const words = args.filter((word) => word !== '--no-mouse');
    if (keyboardMenus.checked) words.unshift('--no-mouse');
    const query = new URLSearchParams(location.search);
    if (words.length > 0) query.set('args', words.join(' '));
    else query.delete('args');
    const search = query.toString();
    location.replace(location.pathname + (search ? '?' + search : ''));
  });
  scaleSelect.addEventListener('change', layout);
  window.addEventListener('resize', layout);
  document.addEventListener('fullscreenchange', layout);

  // --- start ---------------------------------------------------------------

  const given = new URLSearchParams(location.search).get('args');
  const args = (given || '').split(/\s+/).filter((word) => word !== '');
  let storedKeyboard = false;
  try {
    storedKeyboard = localStorage.getItem('veldrix.keyboardMenus') === '1';
  } catch (error) {
    // no storage
  }
  if (given === null && storedKeyboard) args.push('--no-mouse');
  keyboardMenus.checked = args.includes('--no-mouse');

  window.Module = {
    arguments: args,
    veldrixPage: page,
    print: (text) => console.log(text),
    // The program's console text (bells included) goes to standard error.
    printErr: (text) => console.warn(text),
    preRun: [() => {
      for (const hook of window.veldrixPreRun || []) hook(Module);
    }],
    onRuntimeInitialized() {
      state.startedAt = performance.now();
      state.ready = true;
      say(args.includes('--headless') ?
              'Playing the script ' + args.join(' ') + '.' :
              'Ready. Click the screen or Tab to it to give it the keys; Tab leaves it.');
      offerReopen();
      restorePrinter();
    },
    onAbort(what) {
      say('Veldrix stopped: ' + what);
    },
  };
  if (window.visualViewport) window.visualViewport.addEventListener('resize', layout);
  layout();
  if ('serviceWorker' in navigator && location.protocol !== 'file:') {
    navigator.serviceWorker.register('service-worker.js').catch(() => {});
  }
  const program = document.createElement('script');
  program.src = 'veldrix.js';
  program.onerror = () => say('Could not load veldrix.js.');
  document.body.appendChild(program);
})();
