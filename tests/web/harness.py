"""What the page's tests share: the site served on a free port, pictures
written as PNG, and the recorder's frames of the same input to hold the
canvas against.

Every test script takes the site's folder and the recorder's path:
    python3 test_x.py BUILD/web/site BUILD/record/zenthor-record
"""
import os
import struct
import subprocess
import sys
import tempfile
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.normpath(os.path.join(HERE, '..', '..'))
sys.path.insert(0, HERE)

import browser  # noqa: E402

# The engine the tests drive: chromium (the default), firefox or webkit.
ENGINE = os.environ.get('ZENTHOR_BROWSER', 'chromium')
Browser = {'chromium': browser.Chromium, 'firefox': browser.Firefox, 'webkit': browser.WebKit}[ENGINE]

SITE = os.path.abspath(sys.argv[1]) if len(sys.argv) > 1 else os.path.join(ROOT, 'build', 'web', 'site')
RECORDER = sys.argv[2] if len(sys.argv) > 2 else os.path.join(ROOT, 'build', 'record', 'zenthor-record')
FAKE_MEDIA = ('--use-fake-ui-for-media-stream', '--use-fake-device-for-media-stream')


class Server:
    """tools/serve-web on a free port of this machine, for the life of the block."""

    def __init__(self, isolation=True, site=SITE, port=0):
        args = [sys.executable, os.path.join(ROOT, 'tools', 'serve-web'), '--port', str(port), site]
        if not isolation:
            args.insert(-1, '--no-isolation')
        self.process = subprocess.Popen(args, stdout=subprocess.PIPE, text=True)
        line = self.process.stdout.readline()
        if not line.startswith('Zenthor: http'):
            self.process.kill()
            raise RuntimeError(f'serve-web said {line!r}')
        self.url = line.split(' ', 1)[1].strip()
        self.port = int(self.url.rsplit(':', 1)[1].strip('/'))

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.process.terminate()
        self.process.wait()


def write_png(path, width, height, rgb_at):
    """An 8-bit RGB PNG of rgb_at(x, y) -> (r, g, b)."""
    rows = b''.join(b'\0' + bytes(c for x in range(width) for c in rgb_at(x, y)) for y in range(height))

    def chunk(kind, data):
        return struct.pack('>I', len(data)) + kind + data + struct.pack('>I', zlib.crc32(kind + data))
    with open(path, 'wb') as f:
        f.write(b'\x89PNG\r\n\x1a\n' + chunk(b'IHDR', struct.pack('>IIBBBBB', width, height, 8, 2, 0, 0, 0)) +
                chunk(b'IDAT', zlib.compress(rows)) + chunk(b'IEND', b''))


def recorded_frames(desktop_png, script, seconds, start, fps=1):
    """The recorder's frames (RGB bytes of 640 x 480, one per 1/fps s from start)."""
    with tempfile.TemporaryDirectory(prefix='zenthor-web-frames-') as folder:
        subprocess.run([RECORDER, '--desktop', desktop_png, '--input', script, '--seconds', str(seconds),
                        '--from', str(start), '--fps', str(fps), folder + '/'], check=True)
        return [subprocess.run(['convert', os.path.join(folder, name), '-depth', '8', 'rgb:-'],
                               check=True, capture_output=True).stdout for name in sorted(os.listdir(folder))]


def rgb_of(rgba):
    """RGBA bytes (as getImageData reads them) without the alpha."""
    out = bytearray(len(rgba) // 4 * 3)
    out[0::3], out[1::3], out[2::3] = rgba[0::4], rgba[1::4], rgba[2::4]
    return bytes(out)


def differing_pixels(a, b):
    return sum(1 for i in range(0, min(len(a), len(b)), 3) if a[i:i + 3] != b[i:i + 3]) + abs(len(a) - len(b)) // 3


def canvas_equals(page, reference, what, timeout=20):
    """Waits until the canvas shows exactly reference (RGB); raises with the
    number of differing pixels when it does not within the time."""
    import time
    deadline = time.monotonic() + timeout
    while True:
        w, h, rgba = page.canvas_pixels()
        shown = rgb_of(rgba)
        if (w, h) == (640, 480) and shown == reference:
            return
        if time.monotonic() > deadline:
            raise AssertionError(f'{what}: canvas {w} x {h} differs from the reference in '
                                 f'{differing_pixels(shown, reference)} pixels')
        time.sleep(0.05)


def choose_file(page, path):
    """Hands the page's picture input a file, as the person choosing it would."""
    page.choose_file(path)


def only_in(*engines):
    """Ends a test that needs a protocol call of those engines alone, as skipped (ctest's code 77)."""
    if ENGINE not in engines:
        print(f'skipped: needs {" or ".join(engines)}, not {ENGINE}')
        sys.exit(77)


def start_program(page, timeout=20):
    """Once a desktop is chosen: the page starts the program, or first waits
    for the person's click (no fresh gesture for the browser's full-screen),
    which this gives. Returns whether the page waited."""
    state = page.wait_for('["ready", "running"].includes(zenthor.state) && zenthor.state', timeout)
    if state == 'ready':
        page.click_element('#go')
    page.wait_for('zenthor.state === "running"', timeout)
    return state == 'ready'


def no_errors(page):
    page.eval('0')  # collects what the page logged so far
    assert not page.errors, f'the page logged errors: {page.errors}'


def pixel(page, x, y):
    """The canvas's (r, g, b) at (x, y)."""
    return tuple(page.eval(f'Array.from(document.getElementById("screen").getContext("2d")'
                           f'.getImageData({x}, {y}, 1, 1).data.slice(0, 3))'))


HELP_CAPTION = (100, 42, (3, 27, 144))  # a pixel of the help dialog's caption


def help_open(page):
    x, y, colour = HELP_CAPTION
    return pixel(page, x, y) == colour


def wait_until(condition, what, timeout=20):
    """Polls condition() until it is true."""
    import time
    deadline = time.monotonic() + timeout
    while not condition():
        if time.monotonic() > deadline:
            raise AssertionError(f'not within {timeout} s: {what}')
        time.sleep(0.03)
