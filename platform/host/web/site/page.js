// The page around the program: it gets a desktop picture (a frame of a
// shared screen, a chosen or dropped picture, or the built-in desktop),
// starts the module with it, puts the program's pixels on the canvas and
// hands the canvas's keys, clicks, focus and visibility to the program.
// The C++ half is platform/host/web (page.h keeps the numbers used here).
'use strict';

const $ = (id) => document.getElementById(id);
const canvas = $('screen');
const stage = $('stage');
const context = canvas.getContext('2d', { alpha: false });

// What the tests read: where the page stands and what it was given.
const zenthor = window.zenthor = {
  state: 'choosing',    // choosing, starting, running, ended, refused
  desktop: null,        // { width, height, source } once chosen
  exitCode: null,
  draws: 0,             // animation frames that put pixels on the canvas
  lowestAddress: null,  // the module's lowest address in use
  chosenAt: null,       // performance.now() when the desktop was chosen
  firstDrawAt: null,    // and when the first pixels reached the canvas
};

const EVENT = { key: 0, mouseMove: 1, mouseButton: 2, minimized: 3, restored: 4, focusGained: 9, focusLost: 10 };
const MOD = { shift: 1, ctrl: 2, alt: 4 };

function say(cs, en) {
  $('status').textContent = '';
  if (!cs) return;
  const c = document.createElement('span');
  c.lang = 'cs';
  c.textContent = cs;
  const e = document.createElement('span');
  e.lang = 'en';
  e.textContent = en;
  $('status').append(c, ' / ', e);
}

// ---- cross-origin isolation: the program's threads share memory

async function isolate() {
  if (window.crossOriginIsolated) return true;
  // A static host that sends no headers: our service worker adds them,
  // once; if the page is still not isolated after that, it says why.
  const tried = sessionStorage.getItem('zenthor-isolation');
  if ('serviceWorker' in navigator && window.isSecureContext && !tried) {
    sessionStorage.setItem('zenthor-isolation', '1');
    try {
      await navigator.serviceWorker.register('sw.js');
      await navigator.serviceWorker.ready;
      location.reload();
      return false;
    } catch (e) { /* falls through to the message */ }
  }
  zenthor.state = 'refused';
  for (const b of document.querySelectorAll('#choose button, #choose input')) b.disabled = true;
  $('choose').hidden = true;
  say('Zenthor zde nemůže běžet: stránka není izolovaná (cross-origin isolation), a bez ní prohlížeč nedovolí sdílenou paměť, kterou program potřebuje pro svá vlákna. Spusťte ji přes tools/serve-web nebo ze serveru, který posílá hlavičky Cross-Origin-Opener-Policy a Cross-Origin-Embedder-Policy.',
      'Zenthor cannot run here: the page is not cross-origin isolated, and without that the browser gives no shared memory, which the program\'s threads need. Open it through tools/serve-web or from a server that sends the Cross-Origin-Opener-Policy and Cross-Origin-Embedder-Policy headers.');
  return false;
}

// ---- the desktop picture

function pixelsOf(source, width, height) {
  // Pictures larger than the module's memory allows (tools/web.cmake) are
  // shrunk to as many pixels as 3840 x 2160.
  const limit = 3840 * 2160;
  if (width * height > limit) {
    const f = Math.sqrt(limit / (width * height));
    width = Math.floor(width * f);
    height = Math.floor(height * f);
  }
  const c = document.createElement('canvas');
  c.width = width;
  c.height = height;
  const g = c.getContext('2d');
  g.drawImage(source, 0, 0, width, height);
  return g.getImageData(0, 0, width, height);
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

// One frame of a screen the person picks; null when refused or cancelled.
async function captureScreen() {
  let stream;
  try {
    stream = await navigator.mediaDevices.getDisplayMedia({ video: { width: { ideal: 3840 }, height: { ideal: 2160 } }, audio: false });
  } catch (e) {
    return null;
  }
  try {
    const video = document.createElement('video');
    video.muted = true;
    video.srcObject = stream;
    await video.play();
    if (video.requestVideoFrameCallback) await new Promise((done) => video.requestVideoFrameCallback(done));
    return pixelsOf(video, video.videoWidth, video.videoHeight);
  } finally {
    for (const track of stream.getTracks()) track.stop();
  }
}

async function pictureFile(file) {
  try {
    const bitmap = await createImageBitmap(file);
    try {
      return pixelsOf(bitmap, bitmap.width, bitmap.height);
    } finally {
      bitmap.close();
    }
  } catch (e) {
    return null;
  }
}

// ---- the module

function start(image, source) {
  if (zenthor.state !== 'choosing') return;
  zenthor.state = 'starting';
  zenthor.chosenAt = performance.now();
  zenthor.desktop = { width: image.width, height: image.height, source };
  $('choose').hidden = true;
  stage.hidden = false;
  layout();
  window.Module = {
    zenthorPage: { wake, minimized, fullscreen, ended },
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
    print: (text) => console.log(text),
    printErr: (text) => console.error(text),
  };
  const script = document.createElement('script');
  script.src = 'index.js';
  document.body.append(script);
}

// ---- presentation: the staging image onto the canvas (page.h)

let staging = 0;
let drawPending = false;
let frameImage = null;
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
  let width, height;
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
    heap32[s + 4] = 0;
    heap32[s + 1] = 0;  // the next present sends a wake-up again
  } finally {
    Atomics.store(heap32, s, 0);
  }
  // Drawn with the lock free: the program converts its next frame meanwhile.
  if (canvas.width !== width || canvas.height !== height) {
    canvas.width = width;
    canvas.height = height;
    layout();
  }
  for (let i = 0; i < rects.length; i += 4)
    context.putImageData(frameImage, 0, 0, rects[i], rects[i + 1], rects[i + 2], rects[i + 3]);
  if (rects.length && !zenthor.draws++) zenthor.firstDrawAt = performance.now();
}

// ---- window state from the program

let programMinimized = false;

function minimized(on) {
  programMinimized = on;
  stage.classList.toggle('minimized', on);
  $('restore').hidden = !on;
}

function fullscreen(on) {
  if (on && !document.fullscreenElement && stage.requestFullscreen) {
    // Allowed while the person's last key or click is fresh; otherwise the
    // screen stays in the page at its own size.
    stage.requestFullscreen().then(() => {
      if (navigator.keyboard && navigator.keyboard.lock) navigator.keyboard.lock(['Escape']).catch(() => {});
    }).catch(() => {});
  } else if (!on && document.fullscreenElement) {
    document.exitFullscreen().catch(() => {});
  }
  layout();
}

// Full-screen: the largest whole-number scale, centred on black; in the page: 1.
function layout() {
  let scale = 1;
  if (document.fullscreenElement === stage) {
    scale = Math.max(1, Math.floor(Math.min(innerWidth / canvas.width, innerHeight / canvas.height)));
    stage.style.width = '100vw';
    stage.style.height = '100vh';
  } else {
    stage.style.width = stage.style.height = '';
  }
  canvas.style.width = canvas.width * scale + 'px';
  canvas.style.height = canvas.height * scale + 'px';
}

function ended(code) {
  zenthor.state = 'ended';
  zenthor.exitCode = code;
  if (document.fullscreenElement) document.exitFullscreen().catch(() => {});
  stage.hidden = true;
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

function onKey(e) {
  if (zenthor.state !== 'running') return;
  const vk = virtualKey(e);
  if (!vk) return;
  // The browser keeps its own shortcuts with Ctrl, and F11 and F12; every
  // other key the program knows is the program's (F1, F5, Escape, Alt+Enter).
  if (e.ctrlKey || e.metaKey || vk === 0x7A || vk === 0x7B) return;
  e.preventDefault();
  push(EVENT.key, vk, e.type === 'keydown' ? 1 : 0, modifiersOf(e));
}
document.addEventListener('keydown', onKey);
document.addEventListener('keyup', onKey);

function canvasPoint(e) {
  const r = canvas.getBoundingClientRect();
  return [Math.floor((e.clientX - r.left) * canvas.width / r.width),
          Math.floor((e.clientY - r.top) * canvas.height / r.height)];
}
let buttonsDown = 0;
canvas.addEventListener('mousemove', (e) => push(EVENT.mouseMove, 0, 0, modifiersOf(e), ...canvasPoint(e)));
canvas.addEventListener('mousedown', (e) => {
  if (e.button !== 0 && e.button !== 2) return;
  e.preventDefault();
  canvas.focus();
  buttonsDown |= 1 << e.button;
  const [x, y] = canvasPoint(e);
  push(EVENT.mouseMove, 0, 0, modifiersOf(e), x, y);
  push(EVENT.mouseButton, 0, 1, modifiersOf(e), x, y, e.button === 2 ? 2 : 1);
});
// A release anywhere ends a press that began on the screen.
window.addEventListener('mouseup', (e) => {
  if (!(buttonsDown & (1 << e.button))) return;
  buttonsDown &= ~(1 << e.button);
  const [x, y] = canvasPoint(e);
  push(EVENT.mouseButton, 0, 0, modifiersOf(e), x, y, e.button === 2 ? 2 : 1);
});
canvas.addEventListener('contextmenu', (e) => e.preventDefault());

window.addEventListener('focus', () => push(EVENT.focusGained));
window.addEventListener('blur', () => push(EVENT.focusLost));
// A hidden tab is a minimised window; back in view, restored (unless the
// program minimised itself: then the restore button brings it back).
document.addEventListener('visibilitychange', () => {
  if (programMinimized) return;
  push(document.hidden ? EVENT.minimized : EVENT.restored);
});
$('restore').addEventListener('click', () => {
  minimized(false);
  push(EVENT.restored);
  canvas.focus();
});
document.addEventListener('fullscreenchange', layout);
window.addEventListener('resize', layout);

// ---- the choices

$('share').addEventListener('click', async () => {
  say('Vyberte obrazovku ke sdílení…', 'Pick a screen to share…');
  const image = await captureScreen();
  if (image) {
    say('Snímek obrazovky pořízen.', 'The screen was captured.');
    start(image, 'screen');
  } else {
    say('Sdílení obrazovky bylo odmítnuto nebo zrušeno: místo snímku je vestavěná plocha.',
        'Sharing the screen was refused or cancelled: the built-in desktop stands in for it.');
    start(builtinDesktop(), 'builtin');
  }
});
$('file').addEventListener('change', async () => {
  const file = $('file').files[0];
  if (!file) return;
  const image = await pictureFile(file);
  if (image) {
    say('', '');
    start(image, 'file');
  } else {
    say('Tento soubor není obrázek, který by prohlížeč přečetl.', 'This file is not a picture the browser can read.');
  }
});
$('pick').addEventListener('keydown', (e) => {
  if (e.key === 'Enter' || e.key === ' ') $('file').click();
});
$('builtin').addEventListener('click', () => {
  say('', '');
  start(builtinDesktop(), 'builtin');
});
const choose = $('choose');
choose.addEventListener('dragover', (e) => {
  e.preventDefault();
  choose.classList.add('drop');
});
choose.addEventListener('dragleave', () => choose.classList.remove('drop'));
choose.addEventListener('drop', async (e) => {
  e.preventDefault();
  choose.classList.remove('drop');
  const file = e.dataTransfer.files[0];
  const image = file && await pictureFile(file);
  if (image) start(image, 'file');
  else say('Tento soubor není obrázek, který by prohlížeč přečetl.', 'This file is not a picture the browser can read.');
});

isolate();
