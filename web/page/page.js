// The page around the virtual PC: it reads the machine's settings from the
// address, starts one fresh instance of the module (kvis.js, kvis.wasm) per
// program run, draws the frames the display hands over on the canvas, queues
// the canvas's mouse and keyboard events for the program, and shows the text
// screen's lines in the panel under the canvas.
'use strict';

(() => {
  const PROGRAMS = ['filepick', 'iconshow', 'bmpshow', 'textdemo', 'drawdemo'];
  // The address's settings and the machine's settings they stand for.
  const SETTINGS = {
    display: 'KVIS_DISPLAY', scale: 'KVIS_SCALE', drives: 'KVIS_DRIVES', driver: 'KVIS_DRIVER',
    mouse: 'KVIS_MOUSE', home: 'KVIS_HOME', vram: 'KVIS_VRAM', clock: 'KVIS_CLOCK',
    script: 'KVIS_SCRIPT', trace: 'KVIS_TRACE', cursor: 'KVIS_CURSOR',
  };
  // The page's own folder in the machine's file system: the script and the
  // trace live there, and screenshots of a script may be written there.
  const PAGE_DIR = '/page';
  const SCRIPT_FILE = PAGE_DIR + '/script.txt';
  const TRACE_FILE = PAGE_DIR + '/trace.txt';
  const DISK_DIR = '/disk';
  // The user's own files, drive D of every run while the page keeps them.
  const MINE_DIR = '/mine';
  const mine = new Map();  // path inside drive D ('PICS/a.bmp') -> bytes

  // Event records shared with machine/host/display/display_canvas.cpp.
  const EV_MOVE = 1, EV_DOWN = 2, EV_UP = 3, EV_WHEEL = 4, EV_SPECIAL = 5, EV_TEXT = 6, EV_CTRL = 7;
  const SPECIAL_KEYS = ['Escape', 'Tab', 'Enter', 'Backspace', 'Delete', 'Insert', 'ArrowUp', 'ArrowDown',
                        'ArrowLeft', 'ArrowRight', 'Home', 'End', 'PageUp', 'PageDown'];

  const canvas = document.getElementById('screen');
  const context = canvas.getContext('2d', { alpha: false });
  const terminal = document.getElementById('terminal');
  const status = document.getElementById('status');
  const refusal = document.getElementById('refusal');
  const againButton = document.getElementById('again');
  const stopButton = document.getElementById('stop');
  const shots = document.getElementById('shots');
  const shotList = document.getElementById('shot-list');
  const tracePanel = document.getElementById('trace-panel');
  const traceText = document.getElementById('trace');

  // ------------------------------------------------------------- loading
  // The module is fetched and compiled once; every run instantiates it
  // afresh. Whatever goes wrong on the way ends in words the user can read:
  // a page opened from file://, a browser without WebAssembly, a missing
  // file, a server that sends the module under another type, a module that
  // does not compile.
  function whyNotLoadable() {
    if (location.protocol === 'file:')
      return 'This page was opened from a file: browsers load its WebAssembly only over http. ' +
             'Serve its folder, for example with tools/serve_page.py build-web/site, and open the address it prints.';
    if (typeof WebAssembly !== 'object' || typeof WebAssembly.compile !== 'function')
      return 'This browser has no WebAssembly, which the virtual PC needs.';
    if (typeof createKvis !== 'function')
      return 'kvis.js, the virtual PC\'s loader, could not be loaded from the server.';
    return null;
  }

  function showProgress(received, total) {
    const kb = (n) => Math.round(n / 1024).toLocaleString();
    status.textContent = total > 0 ? `Loading the virtual PC: ${kb(received)} of ${kb(total)} KB.`
                                   : `Loading the virtual PC: ${kb(received)} KB.`;
    document.body.dataset.loaded = String(received);
  }

  // The module's bytes with progress, then its compilation. A server that
  // sends another type than application/wasm only costs the streaming
  // compilation, not the run.
  async function loadModule() {
    const problem = whyNotLoadable();
    if (problem) throw new Error(problem);
    let response;
    try {
      response = await fetch('kvis.wasm');
    } catch (error) {
      throw new Error(`kvis.wasm could not be fetched (${error.message}): the server may have gone.`);
    }
    if (!response.ok) throw new Error(`kvis.wasm could not be fetched: the server answered ${response.status} ${response.statusText}.`);
    // The body arrives decoded: a compressed download is counted against
    // the decoded size where the server tells it (tools/serve_page.py does).
    const encoded = (response.headers.get('content-encoding') || 'identity') !== 'identity';
    const total = Number(response.headers.get('x-decoded-length')) ||
                  (encoded ? 0 : Number(response.headers.get('content-length')) || 0);
    const parts = [];
    let received = 0;
    if (response.body && response.body.getReader) {
      const reader = response.body.getReader();
      for (;;) {
        const { done, value } = await reader.read();
        if (done) break;
        parts.push(value);
        received += value.length;
        if (!current || current.loading) showProgress(received, total);
      }
    } else {
      parts.push(new Uint8Array(await response.arrayBuffer()));
    }
    const bytes = new Uint8Array(received || parts[0].length);
    let at = 0;
    for (const part of parts) { bytes.set(part, at); at += part.length; }
    try {
      return await WebAssembly.compile(bytes);
    } catch (error) {
      const type = response.headers.get('content-type') || 'no type';
      throw new Error(`kvis.wasm did not compile (${error.message}); the server sent ${bytes.length} bytes as ${type}.`);
    }
  }
  let compiled = null;
  function loadedModule() {
    if (!compiled) compiled = loadModule();
    return compiled;
  }

  let current = null;   // the run in progress, or null
  let lastProgram = null;
  let pendingStart = null;  // a program to start when the current run has ended
  // Until the pointer is seen leaving the canvas, it counts as over it.
  let pointerOverCanvas = true;

  // A text from the address or the machine, fit to show: characters that
  // turn the direction of the text around (which would reverse the rest of
  // a message) shown as their code, and a very long text cut, so that a
  // value in the address can neither disguise nor stretch the page.
  const MOST_SHOWN = 300;
  function readable(text) {
    const shown = String(text).replace(/[\u061C\u200E\u200F\u202A-\u202E\u2066-\u2069]/g,
      (c) => `\\u${c.codePointAt(0).toString(16).toUpperCase().padStart(4, '0')}`);
    return shown.length > MOST_SHOWN ? shown.slice(0, MOST_SHOWN) + ` … (${shown.length - MOST_SHOWN} more characters)`
                                     : shown;
  }

  // A text as the string of its UTF-8 bytes, one character a byte.
  function utf8Bytes(text) {
    return Array.from(new TextEncoder().encode(text), (b) => String.fromCharCode(b)).join('');
  }

  function setState(state) {
    document.body.dataset.state = state;
  }

  // ------------------------------------------------------------ settings
  // The machine's environment for a run, or a refusal in words.
  function settingsFromAddress(params) {
    const env = { KVIS_DRIVES: 'C=' + DISK_DIR + (mine.size ? `;D=${MINE_DIR}` : '') };
    let script = null;
    for (const [name, value] of params) {
      if (name === 'program') continue;
      if (!(name in SETTINGS)) {
        return { refusal: `${name}=${value} is not a setting of this page; it takes program, ` +
                          Object.keys(SETTINGS).join(', ') };
      }
      const variable = SETTINGS[name];
      if (name === 'script' && value !== '') {
        script = value;
        env[variable] = SCRIPT_FILE;
      } else if (name === 'trace' && value !== '') {
        if (value !== '0') env[variable] = TRACE_FILE;
      } else {
        env[variable] = value;  // the machine judges the value, as natively
      }
    }
    return { env, script };
  }

  // Whole device pixels per screen pixel where the screen fits at one at
  // least, into the room the page leaves below its header (the whole
  // display in full screen); below one device pixel only where it must.
  function screenScale() {
    const fixed = Number.parseInt(new URLSearchParams(location.search).get('scale'), 10);
    if (fixed >= 1 && fixed <= 16) return { css: fixed, device: fixed };
    const ratio = window.devicePixelRatio || 1;
    const stage = document.getElementById('stage');
    const full = document.fullscreenElement === stage;
    const width = full ? window.innerWidth : Math.max(stage.clientWidth - 16, 100);
    const above = full ? 0 : Math.min(stage.getBoundingClientRect().top + window.scrollY, window.innerHeight / 2);
    const height = Math.max(window.innerHeight - above - (full ? 0 : 24), 100);
    const fits = Math.min(width * ratio / canvas.width, height * ratio / canvas.height);
    if (fits >= 1) {
      const device = Math.floor(fits);
      return { css: device / ratio, device };
    }
    return { css: fits / ratio, device: fits };
  }

  function fitCanvas() {
    const scale = screenScale();
    canvas.style.width = `${canvas.width * scale.css}px`;
    canvas.style.height = `${canvas.height * scale.css}px`;
    canvas.dataset.scale = String(scale.device);
  }
  window.addEventListener('resize', fitCanvas);

  // -------------------------------------------------------- the text screen
  function appendLine(text, kind) {
    const line = document.createElement('span');
    if (kind) line.className = kind;
    line.textContent = text + '\n';
    terminal.append(line);
    terminal.scrollTop = terminal.scrollHeight;
  }

  // ------------------------------------------------------------- one run
  // The page side of one program run: Module.kvisPage for the display.
  class Run {
    constructor(program) {
      this.program = program;
      this.events = [];
      this.wake = null;
      this.wakeTimer = 0;
      this.stopping = false;
      this.ended = false;
      this.lastError = '';
      this.channel = new MessageChannel();
      this.yielded = [];
      this.channel.port1.onmessage = () => { const r = this.yielded.shift(); if (r) r(); };
    }

    // ---- called by the display
    // `given`: the frames the machine has handed over so far; those not drawn
    // were replaced by newer ones before the page drew.
    show(pixels, width, height, given) {
      if (canvas.width !== width || canvas.height !== height) {
        canvas.width = width;
        canvas.height = height;
        fitCanvas();
      }
      context.putImageData(new ImageData(pixels, width, height), 0, 0);
      const frames = Number(canvas.dataset.frames || 0) + 1;
      canvas.dataset.frames = String(frames);
      canvas.dataset.framesGiven = String(given);
    }
    nextEvent() {
      return this.events.shift() || null;
    }
    closed() {
      return this.stopping;
    }
    pointerOver() {
      return pointerOverCanvas;
    }
    waitForInput(timeoutMs) {
      if (this.events.length || this.stopping) return Promise.resolve();
      if (document.body.dataset.state !== 'waiting') {
        setState('waiting');
        if (!('firstWaitMs' in document.body.dataset))
          document.body.dataset.firstWaitMs = performance.now().toFixed(1);
      }
      return new Promise((resolve) => {
        this.wake = resolve;
        this.wakeTimer = setTimeout(() => this.wakeUp(), timeoutMs);
      });
    }
    // The run's end: the PC is switched off with this exit code.
    halted(code) {
      if (this.onHalt) this.onHalt(code);
    }
    yieldToBrowser() {
      return new Promise((resolve) => {
        this.yielded.push(resolve);
        this.channel.port2.postMessage(0);
      });
    }

    // ---- called by the page
    wakeUp() {
      clearTimeout(this.wakeTimer);
      const wake = this.wake;
      this.wake = null;
      if (wake) wake();
    }
    push(record) {
      if (this.ended) return;
      this.events.push(record);
      setState('running');
      this.wakeUp();
    }
    stop() {
      this.stopping = true;
      this.wakeUp();
      // Stopped before the machine was built: nothing will call back.
      if (this.loading && this.onHalt) this.onHalt(0);
    }
  }

  async function start(program) {
    if (current) {
      pendingStart = program;
      current.stop();
      status.textContent = `Ending ${current.program}…`;
      return;
    }
    refusal.hidden = true;
    const params = new URLSearchParams(location.search);
    if (!PROGRAMS.includes(program)) {
      showRefusal(`program=${program} is not one of the programs; they are ${PROGRAMS.join(', ')}`);
      return;
    }
    const settings = settingsFromAddress(params);
    if (settings.refusal) {
      showRefusal(settings.refusal);
      return;
    }
    params.set('program', program);
    history.replaceState(null, '', '?' + params.toString());

    const run = new Run(program);
    current = run;
    lastProgram = program;
    terminal.textContent = '';
    shotList.textContent = '';
    shots.hidden = true;
    tracePanel.hidden = true;
    traceText.textContent = '';
    delete canvas.dataset.frames;
    delete canvas.dataset.framesGiven;
    delete document.body.dataset.exitCode;
    delete document.body.dataset.runMs;
    for (const button of document.querySelectorAll('#programs [data-program]'))
      button.classList.toggle('current', button.dataset.program === program);
    againButton.disabled = true;
    stopButton.disabled = false;
    status.textContent = `Loading ${program}…`;
    setState('running');
    canvas.focus({ preventScroll: true });

    let module = null;
    const finished = (code, why) => {
      if (run.ended) return;
      run.ended = true;
      afterRun(run, module, code, why);
    };
    run.onHalt = (code) => finished(code, '');
    let wasm;
    run.loading = true;
    try {
      wasm = await loadedModule();
    } catch (error) {
      run.loading = false;
      if (!run.ended) loadFailed(run, error.message);
      return;
    }
    run.loading = false;
    if (run.ended) return;  // stopped, or another program chosen, while loading
    status.textContent = `${program} is running.`;
    try {
      module = await createKvis({
        arguments: [program],
        kvisPage: run,
        print: (line) => appendLine(line),
        printErr: (line) => {
          run.lastError = line;
          appendLine(readable(line), 'err');
        },
        stdin: () => null,
        preRun: [(m) => {
          run.startedAt = performance.now();  // the module is ready; the PC boots
          m.FS.mkdir(PAGE_DIR);
          writeMine(m.FS);
          if (settings.script !== null) m.FS.writeFile(SCRIPT_FILE, settings.script);
          // The environment reaches the machine a byte a character: give it
          // the value's UTF-8 bytes, as a native environment holds them.
          for (const [name, value] of Object.entries(settings.env)) m.ENV[name] = utf8Bytes(value);
          m.FS.chdir(DISK_DIR);
        }],
        instantiateWasm: (imports, receive) => {
          WebAssembly.instantiate(wasm, imports).then((instance) => receive(instance, wasm));
          return {};
        },
        onExit: (code) => finished(code, ''),
        onAbort: (what) => finished(-1, String(what)),
      });
      run.module = module;
    } catch (error) {
      // exit() inside the first, synchronous part of main ends up here.
      if (error && error.name === 'ExitStatus') finished(error.status, '');
      else finished(-1, String(error));
    }
  }

  function afterRun(run, module, code, why) {
    current = null;
    // An open port with a listener keeps the run, and its machine, alive.
    run.channel.port1.close();
    run.channel.port2.close();
    document.body.dataset.exitCode = String(code);
    // How long the run took, from the machine's boot: the tests' measure.
    if (run.startedAt !== undefined) document.body.dataset.runMs = (performance.now() - run.startedAt).toFixed(1);
    setState('ended');
    againButton.disabled = false;
    stopButton.disabled = true;
    let text = `${run.program} ended`;
    if (run.stopping) text += ' (stopped)';
    else if (code !== 0) text += ` with exit code ${code}` + (why || run.lastError ? `: ${why || run.lastError}` : '');
    status.textContent = readable(text + '.');
    if (module) {
      collectFiles(module);
      collectWritten(module);
    }
    if (pendingStart) {
      const next = pendingStart;
      pendingStart = null;
      start(next);
    }
  }

  // The trace and the script's screenshots, from the ended run's files.
  function collectFiles(module) {
    const fs = module.FS;
    try {
      if (fs.analyzePath(TRACE_FILE).exists) {
        traceText.textContent = fs.readFile(TRACE_FILE, { encoding: 'utf8' });
        tracePanel.hidden = false;
      }
      for (const name of fs.readdir(PAGE_DIR)) {
        if (!name.toLowerCase().endsWith('.png')) continue;
        const url = URL.createObjectURL(new Blob([fs.readFile(PAGE_DIR + '/' + name)], { type: 'image/png' }));
        const figure = document.createElement('figure');
        const link = document.createElement('a');
        link.href = url;
        link.download = name;
        const image = document.createElement('img');
        image.src = url;
        image.alt = name;
        link.append(image);
        const caption = document.createElement('figcaption');
        caption.textContent = name;
        figure.append(link, caption);
        shotList.append(figure);
        shots.hidden = false;
      }
    } catch (error) {
      appendLine(`(the run's files could not be read: ${error})`, 'note');
    }
  }

  // The virtual PC cannot be had: say why, and leave the page as it was, so
  // that the user can mend the cause and reload, or go back.
  function loadFailed(run, why) {
    run.ended = true;
    current = null;
    pendingStart = null;
    compiled = null;  // a reload of the page, or the next click, tries again
    run.channel.port1.close();
    run.channel.port2.close();
    setState('failed');
    againButton.disabled = false;
    stopButton.disabled = true;
    status.textContent = `${run.program} could not start.`;
    refusal.textContent = readable(why);
    refusal.hidden = false;
    canvas.blur();
  }

  function showRefusal(text) {
    refusal.textContent = readable(text);
    refusal.hidden = false;
    status.textContent = 'Nothing was started.';
    setState(current ? document.body.dataset.state : 'idle');
  }

  // ------------------------------------------------------------- input
  function modifiers(event) {
    return (event.shiftKey ? 1 : 0) | (event.ctrlKey ? 2 : 0) | (event.altKey ? 4 : 0);
  }

  function screenPoint(event) {
    const rect = canvas.getBoundingClientRect();
    return [Math.floor((event.clientX - rect.left) * canvas.width / rect.width),
            Math.floor((event.clientY - rect.top) * canvas.height / rect.height)];
  }

  function send(record) {
    if (current) current.push(record);
  }

  canvas.addEventListener('pointerleave', () => { pointerOverCanvas = false; });
  canvas.addEventListener('pointerenter', () => { pointerOverCanvas = true; });
  canvas.addEventListener('pointermove', (event) => {
    const [x, y] = screenPoint(event);
    send([EV_MOVE, x, y, 0, modifiers(event)]);
  });
  canvas.addEventListener('pointerdown', (event) => {
    canvas.focus({ preventScroll: true });
    canvas.setPointerCapture(event.pointerId);
    const [x, y] = screenPoint(event);
    send([EV_MOVE, x, y, 0, modifiers(event)]);
    send([EV_DOWN, x, y, event.button, modifiers(event)]);
    event.preventDefault();
  });
  canvas.addEventListener('pointerup', (event) => {
    const [x, y] = screenPoint(event);
    send([EV_UP, x, y, event.button, modifiers(event)]);
  });
  // A press the browser takes over (a scroll or zoom gesture, a lost
  // capture) ends as a release where it was, so no button stays held.
  canvas.addEventListener('pointercancel', (event) => {
    const [x, y] = screenPoint(event);
    send([EV_UP, x, y, 0, 0]);
  });
  canvas.addEventListener('contextmenu', (event) => event.preventDefault());
  // The wheel in whole notches, as the SDL window has it. A mouse's notch is
  // one event (100 pixels in Chromium, 3 lines in Firefox, more or less
  // elsewhere) and is one step; smooth scrolling (a touchpad) sends many
  // small deltas, which add up to a step per notch's worth instead of a step
  // each.
  const NOTCH_PIXELS = 100;
  let wheelRest = 0;  // small deltas not yet a step, in pixels (down positive)
  canvas.addEventListener('wheel', (event) => {
    event.preventDefault();
    const unit = event.deltaMode === WheelEvent.DOM_DELTA_LINE ? NOTCH_PIXELS / 3
               : event.deltaMode === WheelEvent.DOM_DELTA_PAGE ? NOTCH_PIXELS : 1;
    const pixels = event.deltaY * unit;
    if (pixels === 0) return;
    if (Math.sign(pixels) !== Math.sign(wheelRest)) wheelRest = 0;
    let notches;
    if (Math.abs(pixels) >= NOTCH_PIXELS / 2) {
      notches = Math.max(1, Math.round(Math.abs(pixels) / NOTCH_PIXELS));
      wheelRest = 0;
    } else {
      wheelRest += pixels;
      notches = Math.trunc(Math.abs(wheelRest) / NOTCH_PIXELS);
      wheelRest -= Math.sign(wheelRest) * notches * NOTCH_PIXELS;
    }
    // Toward the user (down the page) is a negative turn.
    if (notches > 0) send([EV_WHEEL, pixels < 0 ? notches : -notches, 0, 0, modifiers(event)]);
  }, { passive: false });

  // The canvas takes the keyboard only while a program runs in it: then TAB,
  // the arrows and Esc are the program's, and F6 (which no program gets)
  // moves the focus on to the page's buttons. With no program running every
  // key is the browser's.
  function programHasKeyboard() {
    return current !== null && !current.ended && !current.loading;
  }
  canvas.addEventListener('keydown', (event) => {
    if (event.key === 'F6') {
      event.preventDefault();
      (stopButton.disabled ? againButton.disabled ? document.querySelector('#programs button') : againButton
                           : stopButton).focus();
      return;
    }
    if (!programHasKeyboard()) return;
    const mods = modifiers(event);
    const special = SPECIAL_KEYS.indexOf(event.key);
    const characters = [...event.key];
    if (special >= 0) {
      send([EV_SPECIAL, special, 0, 0, mods]);
    } else if (event.ctrlKey && event.shiftKey && event.key.toLowerCase() === 'v') {
      return;  // the browser's paste: typed in by the paste handler
    } else if (event.ctrlKey && !event.altKey && /^[a-z]$/i.test(event.key)) {
      send([EV_CTRL, event.key.toLowerCase().charCodeAt(0), 0, 0, mods]);
    } else if (characters.length === 1) {
      send([EV_TEXT, characters[0].codePointAt(0), 0, 0, mods]);
    } else {
      return;  // Shift, Dead, F-keys...: nothing for the program
    }
    event.preventDefault();
  });

  // The on-screen keys and the text field send what a keyboard would, to a
  // running program; the field takes a phone's keyboard (input events, which
  // arrive without keydown) and pasted text alike, character by character.
  for (const button of document.querySelectorAll('#keys button')) {
    // A tap on a key leaves the focus where it was: on the canvas.
    button.addEventListener('pointerdown', (event) => event.preventDefault());
    button.addEventListener('click', () => {
      if (!programHasKeyboard()) return;
      if (button.dataset.key) send([EV_SPECIAL, SPECIAL_KEYS.indexOf(button.dataset.key), 0, 0, 0]);
      else for (const c of button.dataset.text) send([EV_TEXT, c.codePointAt(0), 0, 0, 0]);
    });
  }
  function typeText(text) {
    if (!programHasKeyboard()) return;
    for (const c of text) {
      if (c === '\n') send([EV_SPECIAL, SPECIAL_KEYS.indexOf('Enter'), 0, 0, 0]);
      else if (c === '\t') send([EV_SPECIAL, SPECIAL_KEYS.indexOf('Tab'), 0, 0, 0]);
      else if (c >= ' ') send([EV_TEXT, c.codePointAt(0), 0, 0, 0]);
    }
  }
  const typing = document.getElementById('typing');
  typing.addEventListener('input', () => {
    typeText(typing.value);
    typing.value = '';
  });
  typing.addEventListener('keydown', (event) => {
    const special = ['Enter', 'Backspace', 'Tab', 'Escape'].includes(event.key) ? SPECIAL_KEYS.indexOf(event.key) : -1;
    if (special < 0 || !programHasKeyboard()) return;
    send([EV_SPECIAL, special, 0, 0, modifiers(event)]);
    event.preventDefault();
  });
  // Paste onto the canvas: typed in, as the keys would type it.
  canvas.addEventListener('paste', (event) => {
    const text = event.clipboardData ? event.clipboardData.getData('text/plain') : '';
    if (!text || !programHasKeyboard()) return;
    event.preventDefault();
    typeText(text);
  });

  // ------------------------------------------------------------- your files
  const mineList = document.getElementById('mine-list');
  const mineClear = document.getElementById('mine-clear');
  const written = document.getElementById('written');
  const writtenList = document.getElementById('written-list');
  // A file's path inside drive D: the folder's own name stays as the top
  // directory; nothing may climb out of the drive.
  function minePath(file) {
    const parts = (file.webkitRelativePath || file.name).split('/').filter((p) => p && p !== '.' && p !== '..');
    return parts.join('/');
  }
  async function addMine(files) {
    for (const file of files) {
      const path = minePath(file);
      if (path) mine.set(path, new Uint8Array(await file.arrayBuffer()));
    }
    showMine();
  }
  function showMine() {
    mineClear.disabled = mine.size === 0;
    if (!mine.size) {
      mineList.textContent = 'No files of yours.';
      return;
    }
    const names = [...mine.keys()];
    const bytes = [...mine.values()].reduce((n, b) => n + b.length, 0);
    mineList.textContent = readable(`${names.length} file${names.length === 1 ? '' : 's'} ` +
                                    `(${Math.ceil(bytes / 1024)} KB) on drive D from the next run: ` +
                                    names.slice(0, 8).join(', ') + (names.length > 8 ? ', …' : ''));
  }
  function writeMine(fs) {
    if (!mine.size) return;
    fs.mkdir(MINE_DIR);
    for (const [path, bytes] of mine) {
      const parts = path.split('/');
      let dir = MINE_DIR;
      for (const part of parts.slice(0, -1)) {
        dir += '/' + part;
        if (!fs.analyzePath(dir).exists) fs.mkdir(dir);
      }
      fs.writeFile(`${MINE_DIR}/${path}`, bytes);
    }
  }
  // What a program wrote on drive D: files new or changed, to download.
  function collectWritten(module) {
    writtenList.textContent = '';
    written.hidden = true;
    const fs = module.FS;
    if (!mine.size || !fs.analyzePath(MINE_DIR).exists) return;
    const walk = (dir, prefix) => {
      for (const name of fs.readdir(dir)) {
        if (name === '.' || name === '..') continue;
        const full = `${dir}/${name}`;
        const path = prefix ? `${prefix}/${name}` : name;
        if (fs.isDir(fs.stat(full).mode)) {
          walk(full, path);
          continue;
        }
        const bytes = fs.readFile(full);
        const before = mine.get(path);
        if (before && before.length === bytes.length && before.every((b, i) => b === bytes[i])) continue;
        const item = document.createElement('li');
        const link = document.createElement('a');
        link.href = URL.createObjectURL(new Blob([bytes]));
        link.download = name;
        link.textContent = readable(`${path} (${bytes.length} bytes)`);
        item.append(link);
        writtenList.append(item);
        written.hidden = false;
      }
    };
    try {
      walk(MINE_DIR, '');
    } catch (error) {
      appendLine(`(drive D could not be read after the run: ${error})`, 'note');
    }
  }
  document.getElementById('mine-files').addEventListener('change', (event) => addMine(event.target.files));
  document.getElementById('mine-folder').addEventListener('change', (event) => addMine(event.target.files));
  mineClear.addEventListener('click', () => {
    mine.clear();
    showMine();
  });
  const stage = document.getElementById('stage');
  stage.addEventListener('dragover', (event) => {
    event.preventDefault();
    stage.classList.add('dropping');
  });
  stage.addEventListener('dragleave', () => stage.classList.remove('dropping'));
  stage.addEventListener('drop', (event) => {
    event.preventDefault();
    stage.classList.remove('dropping');
    if (event.dataTransfer && event.dataTransfer.files.length) addMine(event.dataTransfer.files);
  });

  // ------------------------------------------------------------- buttons
  const shotButton = document.getElementById('shot');
  const fullButton = document.getElementById('full');
  let shotsSaved = 0;
  shotButton.addEventListener('click', () => {
    canvas.toBlob((blob) => {
      if (!blob) return;
      const link = document.createElement('a');
      link.href = URL.createObjectURL(blob);
      link.download = `${lastProgram || 'screen'}-${++shotsSaved}.png`;
      document.body.append(link);
      link.click();
      link.remove();
      setTimeout(() => URL.revokeObjectURL(link.href), 60000);
    }, 'image/png');
  });
  const stageElement = document.getElementById('stage');
  if (!stageElement.requestFullscreen) fullButton.hidden = true;
  fullButton.addEventListener('click', () => {
    if (document.fullscreenElement) {
      document.exitFullscreen();
    } else {
      stageElement.requestFullscreen().then(() => canvas.focus({ preventScroll: true }), (error) => {
        status.textContent = readable(`Full screen was refused: ${error.message}`);
      });
    }
  });
  document.addEventListener('fullscreenchange', () => {
    fullButton.textContent = document.fullscreenElement ? 'Leave full screen' : 'Full screen';
    fitCanvas();
  });

  for (const button of document.querySelectorAll('#programs [data-program]'))
    button.addEventListener('click', () => start(button.dataset.program));
  againButton.addEventListener('click', () => { if (lastProgram) start(lastProgram); });
  stopButton.addEventListener('click', () => { if (current) current.stop(); });

  fitCanvas();
  // Loading starts with the page; a failure is told at once, and the next
  // program chosen tries again.
  loadedModule().then(() => {
    if (!current && refusal.hidden) status.textContent = 'Choose a program.';
  }, (error) => {
    compiled = null;
    if (current) return;  // the run that waits for it tells it
    status.textContent = 'The virtual PC could not be loaded.';
    refusal.textContent = error.message;
    refusal.hidden = false;
    setState('failed');
  });
  context.fillStyle = '#000';
  context.fillRect(0, 0, canvas.width, canvas.height);
  const wanted = new URLSearchParams(location.search).get('program');
  if (wanted !== null) {
    start(wanted);
  } else {
    const check = settingsFromAddress(new URLSearchParams(location.search));
    setState('idle');
    if (check.refusal) showRefusal(check.refusal);
  }
})();
