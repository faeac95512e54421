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

  const state = {
    ready: false,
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

  // The largest whole scale, in device pixels, that fits the room beside
  // the page's margins (or the screen, in full screen); at least 1.
  function chooseScale() {
    const ratio = window.devicePixelRatio || 1;
    const asked = Number(scaleSelect.value);
    if (asked > 0) return asked;
    const full = document.fullscreenElement === frame;
    const roomWidth = (full ? window.screen.width : document.documentElement.clientWidth - 48);
    const roomHeight = full ? window.screen.height : Math.max(window.innerHeight - 160, H);
    const fit = Math.floor(Math.min(roomWidth * ratio / W, roomHeight * ratio / H));
    return Math.max(1, Math.min(fit, 6));
  }

  function layout() {
    const ratio = window.devicePixelRatio || 1;
    const scale = chooseScale();
    if (scale !== state.scale || canvas.width !== W * scale) {
      state.scale = scale;
      canvas.width = W * scale;
      canvas.height = H * scale;
    }
    canvas.style.width = (W * scale / ratio) + 'px';
    canvas.style.height = (H * scale / ratio) + 'px';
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
    if (Module.ccall('veldrix_screenshot', 'number', ['string'], [name]) !== 1) return;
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
      say('Read ' + name + ', as File > File Name... reads it.');
    },
    ended(status) {
      state.endedAt = performance.now();
      state.ended = true;
      state.status = status;
      document.getElementById('ended').hidden = false;
      say('Veldrix has ended (exit status ' + status + ').');
    },
  };

  function wake() {
    if (Module.veldrixWake) Module.veldrixWake();
  }

  // --- the user's side -------------------------------------------------------

  function modifiers(event) {
    return (event.shiftKey ? 1 : 0) | (event.ctrlKey ? 2 : 0) | (event.altKey ? 4 : 0) |
           (event.metaKey ? 8 : 0) |
           (event.getModifierState && event.getModifierState('AltGraph') ? 16 : 0);
  }

  canvas.addEventListener('keydown', (event) => {
    unlockAudio();
    if (!state.ready || state.ended || event.isComposing) return;
    const action = Module.ccall('veldrix_key', 'number', ['string', 'string', 'number'],
                                [event.key, event.code, modifiers(event)]);
    if (action === 0) return;
    event.preventDefault();
    if (action === 2) {
      if (document.fullscreenElement) document.exitFullscreen();
      else if (frame.requestFullscreen) frame.requestFullscreen();
    } else if (action === 3) {
      if (!event.repeat) screenshot();
    }
    wake();
  });

  function pointer(event) {
    if (!state.ready || state.ended) return;
    const [x, y] = screenPoint(event);
    Module._veldrix_pointer(x, y);
    wake();
  }

  canvas.addEventListener('pointermove', (event) => {
    // Moves in between frames come as one event; each of them counts.
    const moves = event.getCoalescedEvents ? event.getCoalescedEvents() : [];
    if (moves.length > 1) moves.forEach(pointer);
    else pointer(event);
  });
  canvas.addEventListener('pointerdown', (event) => {
    unlockAudio();
    canvas.focus();
    if (event.button !== 0) return;
    event.preventDefault();
    canvas.setPointerCapture(event.pointerId);
    pointer(event);
    if (state.ready && !state.ended) Module._veldrix_button(1);
    wake();
  });
  canvas.addEventListener('pointerup', (event) => {
    if (event.button !== 0) return;
    pointer(event);
    if (state.ready && !state.ended) Module._veldrix_button(0);
    wake();
  });
  canvas.addEventListener('contextmenu', (event) => event.preventDefault());

  // A file the user gives: into the working directory under a plain name,
  // then read as File Name... reads it.
  function plainName(name) {
    let plain = name.replace(/[^A-Za-z0-9._-]/g, '_').replace(/^[.]+/, '');
    if (plain === '') plain = 'data.txt';
    if (plain.length > 60) plain = plain.slice(plain.length - 60);
    if (plain === 'samples') plain = 'samples.txt';
    return plain;
  }

  function load(name) {
    Module.ccall('veldrix_load', null, ['string'], [name]);
    wake();
    canvas.focus();
    say('Reading ' + name + ' as soon as Veldrix is back at its menus.');
  }

  async function loadFile(file) {
    if (!state.ready || state.ended) return;
    const name = plainName(file.name);
    try {
      const bytes = new Uint8Array(await file.arrayBuffer());
      Module.FS.writeFile(name, bytes);
    } catch (error) {
      say('Could not take ' + file.name + ': ' + error);
      return;
    }
    load(name);
  }

  document.getElementById('file-input').addEventListener('change', (event) => {
    const file = event.target.files[0];
    if (file) loadFile(file);
    event.target.value = '';
  });
  for (const button of document.querySelectorAll('[data-sample]')) {
    button.addEventListener('click', () => {
      if (state.ready && !state.ended) load(button.dataset.sample);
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
  scaleSelect.addEventListener('change', layout);
  window.addEventListener('resize', layout);
  document.addEventListener('fullscreenchange', layout);

  // --- start ---------------------------------------------------------------

  const args = (new URLSearchParams(location.search).get('args') || '').split(/\s+/)
                   .filter((word) => word !== '');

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
      say(args.includes('--headless') ? 'Playing the script ' + args.join(' ') + '.' :
                                        'Ready. Click the screen to give it the keys.');
      canvas.focus();
    },
    onAbort(what) {
      say('Veldrix stopped: ' + what);
    },
  };
  layout();
  const program = document.createElement('script');
  program.src = 'veldrix.js';
  program.onerror = () => say('Could not load veldrix.js.');
  document.body.appendChild(program);
})();
