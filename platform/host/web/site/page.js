// The page around the program: it gets a desktop picture (a frame of a
// shared screen, a chosen or dropped picture, or the built-in desktop),
// starts the module with it, puts the program's pixels on the canvas and
// hands the canvas's keys, clicks, touches, focus and visibility to the
// program. The C++ half is platform/host/web (page.h keeps the numbers used
// here).
'use strict';

const $ = (id) => document.getElementById(id);
const canvas = $('screen');
const stage = $('stage');
const context = canvas.getContext('2d', { alpha: false });

// What the tests read: where the page stands and what it was given.
const zenthor = window.zenthor = {
  // preparing, choosing, picking, ready (waits for the person's click),
  // starting, running, ended, refused (cannot run here), failed
  state: 'preparing',
  desktop: null,        // { width, height, source } once chosen
  exitCode: null,
  draws: 0,             // animation frames that put pixels on the canvas
  lowestAddress: null,  // the module's lowest address in use
  chosenAt: null,       // performance.now() when the desktop was chosen
  firstDrawAt: null,    // and when the first pixels reached the canvas
  fullscreenRefused: 0, // full-screen requests the browser refused
  // Set by the tests: each draw then reads the canvas back and holds it
  // against the whole staging image as it was when the draw took its pixels.
  checking: false,
  checkedDraws: 0,
  wrongDraws: 0,
};

const EVENT = { key: 0, mouseMove: 1, mouseButton: 2, minimized: 3, restored: 4, focusGained: 9, focusLost: 10 };
const MOD = { shift: 1, ctrl: 2, alt: 4 };

function say(cs, en, problem = false) {
  $('status').textContent = '';
  $('status').classList.toggle('problem', problem);
  if (!cs) return;
  const c = document.createElement('span');
  c.lang = 'cs';
  c.textContent = cs;
  const e = document.createElement('span');
  e.lang = 'en';
  e.textContent = en;
  $('status').append(c, ' / ', e);
}

// What cannot be mended by waiting: the choices go, the message and a way
// to try again stay.
function fail(state, cs, en) {
  if (zenthor.state === 'ended' || zenthor.state === 'refused' || zenthor.state === 'failed') return;
  zenthor.state = state;
  if (document.fullscreenElement) document.exitFullscreen().catch(() => {});
  for (const id of ['choose', 'ready', 'stage', 'minimized']) $(id).hidden = true;
  say(cs, en, true);
  $('again').hidden = false;
}

// ---- cross-origin isolation: the program's threads share memory

const AGAIN_NORMALLY = ['Načtěte stránku znovu obyčejně (F5 nebo tlačítkem Znovu načíst, ne Ctrl+Shift+R); pokud to nepomůže, zavřete kartu a otevřete adresu znovu.',
  'Reload the page the ordinary way (F5 or the reload button, not Ctrl+Shift+R); if that does not help, close the tab and open the address again.'];

async function isolate() {
  if (window.crossOriginIsolated) {
    if (typeof SharedArrayBuffer === 'undefined') {
      fail('refused', 'Zenthor v tomto prohlížeči nemůže běžet: prohlížeč stránce nedává sdílenou paměť (SharedArrayBuffer), kterou potřebují vlákna programu. Otevřete stránku v novější verzi prohlížeče nebo v jiném prohlížeči (například ve Firefoxu nebo v Chromiu).',
        'Zenthor cannot run in this browser: it gives the page no shared memory (SharedArrayBuffer), which the program\'s threads need. Open the page in a newer version of the browser or in another one (Firefox or Chromium, for instance).');
      return false;
    }
    return true;
  }
  // A static host that sends no headers: our service worker adds them,
  // once; if the page is still not isolated after that, it says why.
  const tried = sessionStorage.getItem('zenthor-isolation');
  if (zenthorWorker.usable && !tried) {
    sessionStorage.setItem('zenthor-isolation', '1');
    try {
      await zenthorWorker.register();
      await navigator.serviceWorker.ready;
      location.reload();
      return false;
    } catch (e) { /* falls through to the message */ }
  }
  fail('refused', 'Zenthor se tu nemohl spustit: prohlížeč stránce nepovolil sdílenou paměť, kterou program potřebuje. ' + AGAIN_NORMALLY[0],
    'Zenthor could not start here: the browser did not allow the page the shared memory the program needs. ' + AGAIN_NORMALLY[1]);
  return false;
}

// ---- the desktop picture

// The desktop the page stands for: the picture at its size, as large as
// 3840 x 2160 in pixels (the module's fixed memory, tools/web.cmake) and at
// least the program's 640 x 480 screen, smaller pictures scaled up onto it.
const MOST_PIXELS = 3840 * 2160, LEAST = [640, 480];

function desktopSize(width, height) {
  let f = Math.min(1, Math.sqrt(MOST_PIXELS / (width * height)));
  f = Math.max(f, Math.min(LEAST[0] / width, LEAST[1] / height));
  let w = Math.max(LEAST[0], Math.round(width * f)), h = Math.max(LEAST[1], Math.round(height * f));
  if (w * h > MOST_PIXELS) {  // a thin strip: the long side gives way
    if (h === LEAST[1]) w = Math.floor(MOST_PIXELS / h);
    else h = Math.floor(MOST_PIXELS / w);
    f = Math.min(f, w / width, h / height);
  }
  return { w, h, f };
}

function pixelsOf(source, width, height) {
  const { w, h, f } = desktopSize(width, height);
  const c = document.createElement('canvas');
  c.width = w;
  c.height = h;
  const g = c.getContext('2d');
  g.fillStyle = '#000';
  g.fillRect(0, 0, w, h);
  // Scaled up by a whole number the pixels stay sharp, as on a real screen.
  if (f >= 2 && Number.isInteger(f)) g.imageSmoothingEnabled = false;
  const dw = Math.round(width * f), dh = Math.round(height * f);
  g.drawImage(source, Math.floor((w - dw) / 2), Math.floor((h - dh) / 2), dw, dh);
  return g.getImageData(0, 0, w, h);
}

// A desktop of flat shapes: a wallpaper, two windows, icons and a taskbar.
function builtinDesktop() {
  const w = 1024, h = 768;
  const c = document.createElement('canvas');
  c.width = w;
  c.height = h;
  const g = c.getContext('2d');
  g.fillStyle = '#2f6f8f';
  g.fillRect(0, 0, w, h);
  g.fillStyle = '#3d86a8';
  g.beginPath();
  g.arc(760, 300, 220, 0, 2 * Math.PI);
  g.fill();
  const icons = ['#f0c24b', '#e8e8e8', '#7ec46a', '#d9785b'];
  icons.forEach((colour, i) => {
    g.fillStyle = colour;
    g.fillRect(28, 28 + i * 92, 48, 44);
    g.fillStyle = '#dfe8ee';
    g.fillRect(20, 80 + i * 92, 64, 8);
  });
  const frame = (x, y, fw, fh, title) => {
    g.fillStyle = '#c8c8c8';
    g.fillRect(x, y, fw, fh);
    g.fillStyle = title;
    g.fillRect(x + 4, y + 4, fw - 8, 22);
    g.fillStyle = '#ffffff';
    g.fillRect(x + 4, y + 30, fw - 8, fh - 34);
    g.fillStyle = '#b8c4d0';
    for (let r = 0; r < (fh - 60) / 22; ++r) g.fillRect(x + 16, y + 44 + r * 22, (fw - 32) * (0.5 + 0.5 * ((r * 37) % 10) / 10), 10);
  };
  frame(150, 90, 430, 330, '#24407a');
  frame(460, 300, 400, 290, '#6a6a6a');
  g.fillStyle = '#c8c8c8';
  g.fillRect(0, h - 36, w, 36);
  g.fillStyle = '#2e8b57';
  g.fillRect(4, h - 32, 90, 28);
  g.fillStyle = '#a8a8a8';
  g.fillRect(110, h - 32, 180, 28);
  g.fillRect(300, h - 32, 180, 28);
  return g.getImageData(0, 0, w, h);
}

// One frame of a screen the person picks: { image } or { failure } (refused
// or cancelled; no frame before the track ended or within the wait).
const FRAME_WAIT_MS = 5000;
async function captureScreen() {
  let stream;
  try {
    stream = await navigator.mediaDevices.getDisplayMedia({ video: { width: { ideal: 3840 }, height: { ideal: 2160 } }, audio: false });
  } catch (e) {
    return { failure: 'refused' };
  }
  const [track] = stream.getVideoTracks();
  let timer = 0, ended = null;
  try {
    const video = document.createElement('video');
    video.muted = true;
    video.srcObject = stream;
    const frame = (async () => {
      await video.play();
      if (video.requestVideoFrameCallback) await new Promise((done) => video.requestVideoFrameCallback(done));
      return true;
    })();
    const noFrame = new Promise((done) => {
      timer = setTimeout(() => done(false), FRAME_WAIT_MS);
      ended = () => done(false);
      if (!track || track.readyState === 'ended') done(false);
      else track.addEventListener('ended', ended);
    });
    if (!await Promise.race([frame, noFrame]) || !video.videoWidth) return { failure: 'no frame' };
    return { image: pixelsOf(video, video.videoWidth, video.videoHeight) };
  } catch (e) {
    return { failure: 'no frame' };
  } finally {
    clearTimeout(timer);
    if (track && ended) track.removeEventListener('ended', ended);
    for (const t of stream.getTracks()) t.stop();
  }
}

// A picture file: what createImageBitmap reads, else what an <img> can
// draw (SVG, which some browsers' createImageBitmap refuses).
async function pictureFile(file) {
  try {
    const bitmap = await createImageBitmap(file);
    try {
      return pixelsOf(bitmap, bitmap.width, bitmap.height);
    } finally {
      bitmap.close();
    }
  } catch (e) { /* tried as an image element below */ }
  const url = URL.createObjectURL(file);
  try {
    const img = new Image();
    img.src = url;
    await img.decode();
    // An SVG without a size of its own takes the size an image is given by default.
    const width = img.naturalWidth || 300, height = img.naturalHeight || 150;
    return pixelsOf(img, width, height);
  } catch (e) {
    return null;
  } finally {
    URL.revokeObjectURL(url);
  }
}

// ---- the module: fetched and compiled while the person chooses

let compiled = null;  // a promise of the compiled module
let moduleReady = false;

function showProgress(loaded, total) {
  const known = total > 0 && loaded <= total;
  const bar = $('progress');
  if (known) bar.value = loaded / total;
  else bar.removeAttribute('value');
  const kb = Math.round(loaded / 1024);
  $('progress-text').textContent = known
    ? `Načítá se program: ${Math.floor(100 * loaded / total)} % / loading the program: ${Math.floor(100 * loaded / total)} %`
    : `Načítá se program: ${kb} kB / loading the program: ${kb} kB`;
}

function fetchModule() {
  // The scripts too, into the browser's cache, for the start and the threads.
  for (const script of ['index.js', 'index.worker.js']) fetch(script).then((r) => r.arrayBuffer()).catch(() => {});
  // The progress is shown only if the fetch takes a while.
  const shown = setTimeout(() => { $('loading').hidden = false; }, 300);
  compiled = (async () => {
    let response;
    try {
      response = await fetch('index.wasm');
    } catch (e) {
      throw new Error('network');
    }
    if (!response.ok) throw new Error('HTTP ' + response.status);
    // A compressed answer's length is not the length of what it holds.
    const total = response.headers.get('Content-Encoding') ? 0 : Number(response.headers.get('Content-Length')) || 0;
    const parts = [];
    let loaded = 0;
    const reader = response.body.getReader();
    for (;;) {
      const { done, value } = await reader.read();
      if (done) break;
      parts.push(value);
      loaded += value.length;
      showProgress(loaded, total);
    }
    const bytes = new Uint8Array(loaded);
    let at = 0;
    for (const p of parts) {
      bytes.set(p, at);
      at += p.length;
    }
    return WebAssembly.compile(bytes);
  })();
  compiled.then(() => {
    moduleReady = true;
    clearTimeout(shown);
    $('loading').hidden = true;
    // Isolated by the host's headers: the worker only keeps the site for
    // offline use, registered now that it no longer competes with the module.
    if (zenthorWorker.usable) zenthorWorker.register().catch(() => {});
  }, (e) => {
    clearTimeout(shown);
    moduleFailed('index.wasm', e.message);
  });
}

function moduleFailed(what, why) {
  fail('failed', `Program se nepodařilo načíst (${what}: ${why}). Zkontrolujte připojení k internetu a zkuste to znovu; pokud chyba trvá, zkuste to později nebo v jiném prohlížeči.`,
    `The program could not be loaded (${what}: ${why}). Check the connection and try again; if it keeps failing, try later or in another browser.`);
}

// ---- start

let chosen = null;  // { image, source } while the page waits to start

// The program asks for full-screen as soon as it runs; the browser grants
// it only within a few seconds of the person's click or key. A start
// without such a gesture (after a picker, a drop, a reload, a slow fetch)
// waits for one; so does a start after a message the person should read,
// and one where the system asks for less motion.
function choose(image, source, cs = '', en = '', readFirst = false) {
  zenthor.state = 'starting';
  zenthor.chosenAt = performance.now();
  zenthor.desktop = { width: image.width, height: image.height, source };
  chosen = { image, source };
  $('choose').hidden = true;
  say(cs, en, readFirst);
  if (!moduleReady) $('loading').hidden = false;
  compiled.then(() => {
    if (zenthor.state !== 'starting') return;
    const fresh = !navigator.userActivation || navigator.userActivation.isActive;
    const calm = window.matchMedia && matchMedia('(prefers-reduced-motion: reduce)').matches;
    if (fresh && !readFirst && !calm) run();
    else offerStart(calm);
  }, () => {});
}

function offerStart(calm) {
  zenthor.state = 'ready';
  const text = $('ready-text');
  text.textContent = '';
  const line = (cs, en) => {
    const p = document.createElement('span');
    p.textContent = cs + ' / ';
    const e = document.createElement('span');
    e.lang = 'en';
    e.textContent = en;
    text.append(p, e, document.createElement('br'));
  };
  if (calm) {
    line('Váš systém žádá méně pohybu na obrazovce. Zenthor běží přes celou obrazovku a třese jí, rozmazává ji a nechává ji téct; efekty se ale spustí až klávesami 1–6 nebo tlačítky programu.',
      'Your system asks for less motion on the screen. Zenthor runs full-screen and shakes, smears and melts it; the effects start only with the keys 1–6 or the program\'s buttons.');
  }
  line('Program se spustí přes celou obrazovku.', 'The program starts full-screen.');
  $('ready').hidden = false;
  $('go').focus();
}

$('go').addEventListener('click', () => {
  if (zenthor.state !== 'ready') return;
  $('ready').hidden = true;
  run();
});
$('back').addEventListener('click', () => {
  if (zenthor.state !== 'ready') return;
  chosen = null;
  zenthor.desktop = null;
  $('ready').hidden = true;
  say('', '');
  offerChoices();
});

// A thread whose script cannot be loaded (offline, in a browser whose
// workers fetch past the service worker) is thrown on the page, not aborted.
window.addEventListener('error', (e) => {
  if (zenthor.state !== 'starting' || stage.hidden) return;
  const cause = e.error instanceof ErrorEvent ? e.error : e;
  const name = (cause.filename || '').split('/').pop() || 'index.js';
  moduleFailed(name, cause.message || e.message);
});

function run() {
  const { image } = chosen;
  chosen = null;
  zenthor.state = 'starting';
  $('loading').hidden = true;
  stage.hidden = false;
  layout();
  window.Module = {
    zenthorPage: { wake, minimized, fullscreen, askFullscreen, ended },
    instantiateWasm(imports, receive) {
      compiled.then((module) => WebAssembly.instantiate(module, imports).then((instance) => receive(instance, module)))
        .catch((e) => moduleFailed('index.wasm', e.message));
      return {};
    },
    onRuntimeInitialized() {
      const bytes = image.data;
      const at = Module._malloc(bytes.length);
      Module.HEAPU8.set(bytes, at);
      Module._zenthor_web_desktop(at, image.width, image.height);
      Module._free(at);
      zenthor.lowestAddress = Module._zenthor_web_lowest_address() >>> 0;
      staging = Module._zenthor_web_staging() >>> 0;
      zenthor.state = 'running';
      canvas.focus();
    },
    onAbort(what) {
      fail('failed', `Program se zastavil chybou (${what}). Zkuste ho spustit znovu.`,
        `The program stopped on an error (${what}). Try starting it again.`);
    },
    print: (text) => console.log(text),
    printErr: (text) => console.error(text),
  };
  const script = document.createElement('script');
  script.src = 'index.js';
  script.onerror = () => moduleFailed('index.js', 'nenačten / not loaded');
  document.body.append(script);
}

// ---- presentation: the staging image onto the canvas (page.h)

let staging = 0;
let drawPending = false;
let frameImage = null;
// While the program keeps changing the picture the page looks at every
// animation frame and the program sends no wake-ups; a few frames without a
// change and the page waits for the next wake-up again.
const KEEP_LOOKING = 3;
let unchangedFrames = 0;
const pendingRects = [];  // left, top, width, height of what the last draw took

function wake() {
  if (drawPending) return;
  drawPending = true;
  requestAnimationFrame(draw);
}

function draw() {
  drawPending = false;
  const heap32 = Module.HEAP32, heapU8 = Module.HEAPU8;
  const s = staging >> 2;
  // The program holds the lock only while it converts a frame: try again
  // at the next animation frame rather than wait on the page's thread.
  if (Atomics.compareExchange(heap32, s, 0, 1) !== 0) {
    wake();
    return;
  }
  const rects = pendingRects;
  rects.length = 0;
  let width, height, expected = null;
  try {
    width = heap32[s + 2];
    height = heap32[s + 3];
    const count = heap32[s + 4], rgba = heap32[s + 5] >>> 0;
    // One image the canvas's size, kept: a new one a frame is garbage
    // the size of the screen sixty times a second.
    if (!frameImage || frameImage.width !== width || frameImage.height !== height)
      frameImage = new ImageData(width, height);
    const pixels = frameImage.data;
    const take = (left, top, right, bottom) => {
      const w = right - left;
      if (w <= 0 || bottom <= top) return;
      if (w === width) {
        pixels.set(heapU8.subarray(rgba + top * width * 4, rgba + bottom * width * 4), top * width * 4);
      } else {
        for (let y = top; y < bottom; ++y) {
          const from = rgba + (y * width + left) * 4;
          pixels.set(heapU8.subarray(from, from + w * 4), (y * width + left) * 4);
        }
      }
      rects.push(left, top, w, bottom - top);
    };
    if (count > 64) {
      take(0, 0, width, height);
    } else {
      for (let i = 0; i < count; ++i) {
        const r = s + 6 + i * 4;
        take(heap32[r], heap32[r + 1], heap32[r + 2], heap32[r + 3]);
      }
    }
    if (zenthor.checking) expected = heapU8.slice(rgba, rgba + width * height * 4);
    heap32[s + 4] = 0;
    unchangedFrames = count ? 0 : unchangedFrames + 1;
    if (unchangedFrames >= KEEP_LOOKING) heap32[s + 1] = 0;  // the next present sends a wake-up again
  } finally {
    Atomics.store(heap32, s, 0);
  }
  if (unchangedFrames < KEEP_LOOKING) wake();
  // Drawn with the lock free: the program converts its next frame meanwhile.
  if (canvas.width !== width || canvas.height !== height) {
    canvas.width = width;
    canvas.height = height;
    layout();
  }
  for (let i = 0; i < rects.length; i += 4)
    context.putImageData(frameImage, 0, 0, rects[i], rects[i + 1], rects[i + 2], rects[i + 3]);
  if (rects.length && !zenthor.draws++) zenthor.firstDrawAt = performance.now();
  if (expected) {
    const shown = new Uint32Array(context.getImageData(0, 0, width, height).data.buffer);
    const want = new Uint32Array(expected.buffer);
    let same = true;
    for (let i = 0; i < want.length && same; ++i) same = shown[i] === want[i];
    zenthor.checkedDraws++;
    if (!same) zenthor.wrongDraws++;
  }
}

// ---- window state from the program

let programMinimized = false;
let programFullscreen = false;

// Minimised, the program leaves the page as the person found it: the text,
// the keys and one clear way back.
function minimized(on) {
  programMinimized = on;
  if (on && document.fullscreenElement) document.exitFullscreen().catch(() => {});
  stage.hidden = on;
  $('minimized').hidden = !on;
  if (on) {
    scrollTo(0, 0);
    $('restore').focus();
  }
}

function lockEscape() {
  if (navigator.keyboard && navigator.keyboard.lock) navigator.keyboard.lock(['Escape']).catch(() => {});
}

// The program's switch to full-screen asks here first (web_backend.cpp
// waits for the answer): a refusal is a failed mode switch. The answer
// word goes 0 -> 1 (granted) or 2 (refused); the program writes 3 when it
// gave up waiting, and a grant that comes after that is given back.
function askFullscreen(at) {
  const word = at >> 2;
  const answer = (granted) => {
    if (!granted) ++zenthor.fullscreenRefused;
    if (Atomics.compareExchange(Module.HEAP32, word, 0, granted ? 1 : 2) !== 0 && granted) {
      document.exitFullscreen().catch(() => {});
    }
  };
  if (document.fullscreenElement === stage) return answer(true);
  let request;
  try {
    request = stage.requestFullscreen();
  } catch (e) {
    return answer(false);
  }
  Promise.resolve(request).then(() => {
    lockEscape();
    answer(true);
  }, () => answer(false));
}

function fullscreen(on) {
  programFullscreen = on;
  if (on && !document.fullscreenElement && stage.requestFullscreen) {
    stage.requestFullscreen().then(lockEscape).catch(() => {});
  } else if (!on && document.fullscreenElement) {
    document.exitFullscreen().catch(() => {});
  }
  layout();
}

// How to leave full-screen, where Escape is the program's: shown a few
// seconds each time the page goes full-screen.
let leaveTimer = 0;
function showHowToLeave() {
  const note = $('leave');
  clearTimeout(leaveTimer);
  if (document.fullscreenElement !== stage) {
    note.hidden = true;
    return;
  }
  const locked = navigator.keyboard && navigator.keyboard.lock;
  // Escape is the program's quit key; held, the browser's way out.
  note.textContent = locked
    ? 'Alt+Enter: v okně, F5: minimalizovat, Esc: konec. Podržením Esc opustíte celou obrazovku vždy. / Alt+Enter: a window, F5: minimise, Esc: quit. Holding Esc always leaves full screen.'
    : 'Alt+Enter: v okně, F5: minimalizovat, Esc: konec (a celá obrazovka s ním). / Alt+Enter: a window, F5: minimise, Esc: quit (and leave full screen).';
  note.classList.remove('gone');
  note.hidden = false;
  leaveTimer = setTimeout(() => {
    note.classList.add('gone');
    leaveTimer = setTimeout(() => { note.hidden = true; }, 700);
  }, 4000);
}

// The screen as large as it fits: by whole numbers where it fits at least
// once (sharp, nearest-neighbour), else shrunk to fit (smoothed).
function layout() {
  const full = document.fullscreenElement === stage;
  stage.style.width = full ? '100vw' : '';
  stage.style.height = full ? '100vh' : '';
  const width = full ? innerWidth : stage.clientWidth || document.documentElement.clientWidth;
  const height = full ? innerHeight : innerHeight - 16;
  let scale = Math.min(width / canvas.width, height / canvas.height);
  if (scale >= 1) scale = Math.floor(scale);
  canvas.classList.toggle('smooth', scale < 1);
  canvas.style.width = Math.floor(canvas.width * scale) + 'px';
  canvas.style.height = Math.floor(canvas.height * scale) + 'px';
}

function ended(code) {
  zenthor.state = 'ended';
  zenthor.exitCode = code;
  if (document.fullscreenElement) document.exitFullscreen().catch(() => {});
  stage.hidden = true;
  $('minimized').hidden = true;
  say('Zenthor skončil (kód ' + code + ').', 'Zenthor has ended (exit code ' + code + ').');
  $('again').hidden = false;
}
$('again').addEventListener('click', () => location.reload());

// ---- input to the program

function push(type, vk = 0, down = 0, modifiers = 0, x = 0, y = 0, button = 0) {
  if (zenthor.state !== 'running') return;
  Module._zenthor_web_event(type, vk, down, modifiers, x, y, button);
}

function modifiersOf(e) {
  return (e.shiftKey ? MOD.shift : 0) | (e.ctrlKey ? MOD.ctrl : 0) | (e.altKey ? MOD.alt : 0);
}

// KeyboardEvent.code to a Windows virtual-key code: digits and F keys by
// position, letters by what the layout prints on them.
const NAMED_KEYS = {
  Backspace: 0x08, Tab: 0x09, Enter: 0x0D, NumpadEnter: 0x0D, ShiftLeft: 0x10, ShiftRight: 0x10,
  ControlLeft: 0x11, ControlRight: 0x11, AltLeft: 0x12, AltRight: 0x12, Pause: 0x13, CapsLock: 0x14,
  Escape: 0x1B, Space: 0x20, PageUp: 0x21, PageDown: 0x22, End: 0x23, Home: 0x24, ArrowLeft: 0x25,
  ArrowUp: 0x26, ArrowRight: 0x27, ArrowDown: 0x28, Insert: 0x2D, Delete: 0x2E, ContextMenu: 0x5D,
  NumpadMultiply: 0x6A, NumpadAdd: 0x6B, NumpadSubtract: 0x6D, NumpadDecimal: 0x6E, NumpadDivide: 0x6F,
};
function virtualKey(e) {
  let m;
  if ((m = /^Digit([0-9])$/.exec(e.code))) return 0x30 + Number(m[1]);
  if ((m = /^Numpad([0-9])$/.exec(e.code))) return 0x60 + Number(m[1]);
  if ((m = /^F([0-9]{1,2})$/.exec(e.code)) && Number(m[1]) <= 12) return 0x6F + Number(m[1]);
  if (e.key && e.key.length === 1 && /[a-z]/i.test(e.key)) return e.key.toUpperCase().charCodeAt(0);
  if ((m = /^Key([A-Z])$/.exec(e.code))) return m[1].charCodeAt(0);
  return NAMED_KEYS[e.code] || 0;
}

// The program's keys (its accelerators and its dialogs' Return): 1 to 6,
// F1, F5 and Escape alone; Return, with Alt or without; Alt+X. Every other
// key, and these with Ctrl, stay the browser's (Tab, Space, arrows,
// scrolling, its shortcuts).
function programKey(e) {
  if (e.ctrlKey || e.metaKey) return 0;
  const vk = virtualKey(e);
  if (vk === 0x0D) return vk;
  if (e.altKey) return vk === 0x58 ? vk : 0;
  if (vk >= 0x31 && vk <= 0x36 && e.code.startsWith('Digit')) return vk;
  return vk === 0x70 || vk === 0x74 || vk === 0x1B ? vk : 0;
}

const keysDown = new Map();  // code -> virtual key, for the keys the program got pressed
function onKey(e) {
  if (zenthor.state !== 'running') return;
  if (e.type === 'keyup') {
    const vk = keysDown.get(e.code);
    if (vk === undefined) return;
    keysDown.delete(e.code);
    e.preventDefault();
    push(EVENT.key, vk, 0, modifiersOf(e));
    return;
  }
  // Only while the program's screen has the focus.
  if (document.activeElement !== canvas) return;
  const vk = programKey(e);
  if (!vk) return;
  e.preventDefault();
  keysDown.set(e.code, vk);
  push(EVENT.key, vk, 1, modifiersOf(e));
}
document.addEventListener('keydown', onKey);
document.addEventListener('keyup', onKey);

function canvasPoint(e) {
  const r = canvas.getBoundingClientRect();
  return [Math.floor((e.clientX - r.left) * canvas.width / r.width),
          Math.floor((e.clientY - r.top) * canvas.height / r.height)];
}
function pressAt(x, y, button, modifiers = 0) {
  push(EVENT.mouseMove, 0, 0, modifiers, x, y);
  push(EVENT.mouseButton, 0, 1, modifiers, x, y, button);
}
let buttonsDown = 0;
canvas.addEventListener('pointermove', (e) => {
  if (e.pointerType !== 'touch') push(EVENT.mouseMove, 0, 0, modifiersOf(e), ...canvasPoint(e));
  else touchMoved(e);
});
canvas.addEventListener('pointerdown', (e) => {
  if (e.pointerType === 'touch') return touchDown(e);
  if (e.button !== 0 && e.button !== 2) return;
  e.preventDefault();
  canvas.focus();
  buttonsDown |= 1 << e.button;
  pressAt(...canvasPoint(e), e.button === 2 ? 2 : 1, modifiersOf(e));
});
// A release anywhere ends a press that began on the screen.
window.addEventListener('pointerup', (e) => {
  if (e.pointerType === 'touch') return touchUp(e);
  if (!(buttonsDown & (1 << e.button))) return;
  buttonsDown &= ~(1 << e.button);
  const [x, y] = canvasPoint(e);
  push(EVENT.mouseButton, 0, 0, modifiersOf(e), x, y, e.button === 2 ? 2 : 1);
});
canvas.addEventListener('contextmenu', (e) => e.preventDefault());

// A touch: a tap is a left click, a press held still for half a second a
// right click (the panel's toggle). A finger that moves is scrolling the
// page, not clicking.
const LONG_PRESS_MS = 500, SLOP_PX = 10;
let touch = null;
function touchDown(e) {
  if (touch) return;
  canvas.focus();
  const [x, y] = canvasPoint(e);
  push(EVENT.mouseMove, 0, 0, 0, x, y);
  touch = { id: e.pointerId, x, y, clientX: e.clientX, clientY: e.clientY, long: false };
  touch.timer = setTimeout(() => {
    touch.long = true;
    pressAt(x, y, 2);
    push(EVENT.mouseButton, 0, 0, 0, x, y, 2);
  }, LONG_PRESS_MS);
}
function touchMoved(e) {
  if (touch && e.pointerId === touch.id && Math.hypot(e.clientX - touch.clientX, e.clientY - touch.clientY) > SLOP_PX) touchCancelled(e);
}
function touchUp(e) {
  if (!touch || e.pointerId !== touch.id) return;
  clearTimeout(touch.timer);
  if (!touch.long) {
    pressAt(touch.x, touch.y, 1);
    push(EVENT.mouseButton, 0, 0, 0, touch.x, touch.y, 1);
  }
  touch = null;
}
function touchCancelled(e) {
  if (!touch || e.pointerId !== touch.id) return;
  clearTimeout(touch.timer);
  touch = null;
}
window.addEventListener('pointercancel', touchCancelled);

window.addEventListener('focus', () => push(EVENT.focusGained));
window.addEventListener('blur', () => push(EVENT.focusLost));
// A hidden tab is a minimised window; back in view, restored (unless the
// program minimised itself: then the restore button brings it back).
document.addEventListener('visibilitychange', () => {
  if (programMinimized) return;
  push(document.hidden ? EVENT.minimized : EVENT.restored);
});
$('restore').addEventListener('click', () => {
  // The click is the gesture the browser's full-screen needs.
  if (programFullscreen && stage.requestFullscreen) stage.requestFullscreen().then(lockEscape).catch(() => {});
  minimized(false);
  layout();
  push(EVENT.restored);
  canvas.focus();
});
document.addEventListener('fullscreenchange', () => {
  // Full-screen left by the browser's own means (a held Escape, a phone's
  // back gesture): the program lost its screen, as a full-screen program
  // that is switched away from, and is minimised.
  if (!document.fullscreenElement && programFullscreen && !programMinimized && zenthor.state === 'running') {
    minimized(true);
    push(EVENT.minimized);
  }
  layout();
  showHowToLeave();
  // Leaving full-screen drops the focus: back to the way back.
  if (programMinimized && !document.fullscreenElement) $('restore').focus();
});
window.addEventListener('resize', layout);

// ---- the choices

const CHOICES = ['share', 'pick', 'builtin'];
function choicesUsable(on) {
  for (const id of CHOICES) $(id).setAttribute('aria-disabled', on ? 'false' : 'true');
  $('choose').setAttribute('aria-busy', on ? 'false' : 'true');
}

function offerChoices() {
  zenthor.state = 'choosing';
  $('choose').hidden = false;
  choicesUsable(true);
}

// A choice made while the page is still preparing (its one reload on a host
// without the headers) is kept for after it.
function notYet(choice) {
  if (zenthor.state === 'choosing') return false;
  if (zenthor.state === 'preparing') {
    sessionStorage.setItem('zenthor-choice', choice);
    say('Stránka se ještě připravuje; vaše volba platí, hned jak bude hotová.', 'The page is still getting ready; your choice stands once it is.');
  }
  return true;
}

function takeKeptChoice() {
  const choice = sessionStorage.getItem('zenthor-choice');
  sessionStorage.removeItem('zenthor-choice');
  if (choice === 'builtin') {
    choose(builtinDesktop(), 'builtin');
  } else if (choice === 'share' || choice === 'pick') {
    // The browser opens its picker only on a click of its own.
    say('Stránka je připravena: klikněte prosím znovu.', 'The page is ready: please click again.');
    $(choice).focus();
  }
}

$('share').addEventListener('click', async () => {
  if (notYet('share')) return;
  zenthor.state = 'picking';
  choicesUsable(false);
  say('Vyberte obrazovku ke sdílení…', 'Pick a screen to share…');
  const { image, failure } = await captureScreen();
  if (image) {
    choose(image, 'screen', 'Snímek obrazovky pořízen.', 'The screen was captured.');
  } else if (failure === 'refused') {
    choose(builtinDesktop(), 'builtin', 'Sdílení obrazovky bylo odmítnuto nebo zrušeno: místo snímku je vestavěná plocha.',
      'Sharing the screen was refused or cancelled: the built-in desktop stands in for it.', true);
  } else {
    choose(builtinDesktop(), 'builtin', 'Ze sdílené obrazovky nepřišel žádný snímek: místo něj je vestavěná plocha. Sdílení můžete zkusit znovu tlačítkem Zpět k výběru.',
      'The shared screen sent no picture: the built-in desktop stands in for it. You can try sharing again with Back to the choices.', true);
  }
});
$('pick').addEventListener('click', (e) => {
  if (e.target === $('file')) return;
  if (notYet('pick')) e.preventDefault();
});
async function takePicture(file) {
  if (!file || zenthor.state !== 'choosing') return;
  zenthor.state = 'picking';
  choicesUsable(false);
  const image = await pictureFile(file);
  if (image) {
    choose(image, 'file');
  } else {
    offerChoices();
    say('Tento soubor není obrázek, který by prohlížeč přečetl.', 'This file is not a picture the browser can read.', true);
  }
}
$('file').addEventListener('change', () => {
  takePicture($('file').files[0]);
  $('file').value = '';
});
$('pick').addEventListener('keydown', (e) => {
  if (e.key !== 'Enter' && e.key !== ' ') return;
  e.preventDefault();
  if (!notYet('pick')) $('file').click();
});
$('builtin').addEventListener('click', () => {
  if (notYet('builtin')) return;
  choose(builtinDesktop(), 'builtin');
});
const chooser = $('choose');
chooser.addEventListener('dragover', (e) => {
  e.preventDefault();
  chooser.classList.add('drop');
});
chooser.addEventListener('dragleave', () => chooser.classList.remove('drop'));
chooser.addEventListener('drop', (e) => {
  e.preventDefault();
  chooser.classList.remove('drop');
  takePicture(e.dataTransfer.files[0]);
});

layout();
isolate().then((isolated) => {
  if (!isolated) return;
  fetchModule();
  say('', '');
  offerChoices();
  takeKeptChoice();
});
