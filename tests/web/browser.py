"""Headless Chromium driven over the DevTools protocol on a pipe
(--remote-debugging-pipe: commands on fd 3, answers on fd 4, each a JSON
text ended by a NUL), with the standard library only.

    with Browser() as b:
        page = b.open(url)
        page.wait_for('zenthor.state === "running"')
        page.key('F1')
        rgba = page.canvas_pixels()
"""
import base64
import json
import os
import queue
import shutil
import subprocess
import tempfile
import threading
import time

CHROMIUM = shutil.which('chromium') or 'chromium'


class ProtocolError(Exception):
    pass


class Browser:
    def __init__(self, extra_args=()):
        self.profile = tempfile.mkdtemp(prefix='zenthor-chromium-')
        to_child_r, self._to_child = os.pipe()
        self._from_child, from_child_w = os.pipe()
        args = [CHROMIUM, '--headless=new', '--no-sandbox', '--remote-debugging-pipe',
                f'--user-data-dir={self.profile}', '--no-first-run', '--no-default-browser-check',
                '--disable-extensions', '--disable-background-networking', '--disable-sync',
                '--disable-component-update', '--mute-audio', '--window-size=1280,1024',
                # Timers and animation frames of a page in the background run as in the front.
                '--disable-background-timer-throttling', '--disable-renderer-backgrounding',
                '--disable-backgrounding-occluded-windows', *extra_args, 'about:blank']

        def fds():  # the pipe ends where Chromium looks for them (by way of
            # fds above both, so that neither end overwrites the other)
            os.dup2(to_child_r, 100)
            os.dup2(from_child_w, 101)
            os.dup2(100, 3)
            os.dup2(101, 4)
        self.log = tempfile.TemporaryFile()
        self.process = subprocess.Popen(args, preexec_fn=fds, stdin=subprocess.DEVNULL,
                                        stdout=self.log, stderr=self.log, pass_fds=(3, 4), close_fds=True)
        os.close(to_child_r)
        os.close(from_child_w)
        self._next = 0
        self._lock = threading.Lock()
        self._answers = {}
        self._answered = threading.Condition(self._lock)
        self.events = queue.Queue()
        threading.Thread(target=self._read, daemon=True).start()

    def _read(self):
        buffer = b''
        while True:
            chunk = os.read(self._from_child, 1 << 16)
            if not chunk:
                break
            buffer += chunk
            while b'\0' in buffer:
                text, buffer = buffer.split(b'\0', 1)
                message = json.loads(text)
                if 'id' in message:
                    with self._lock:
                        self._answers[message['id']] = message
                        self._answered.notify_all()
                else:
                    self.events.put(message)
        with self._lock:
            self._answers[None] = None
            self._answered.notify_all()

    def send(self, method, params=None, session=None, timeout=30):
        with self._lock:
            self._next += 1
            number = self._next
        message = {'id': number, 'method': method, 'params': params or {}}
        if session:
            message['sessionId'] = session
        os.write(self._to_child, json.dumps(message).encode() + b'\0')
        deadline = time.monotonic() + timeout
        with self._lock:
            while number not in self._answers:
                if None in self._answers:
                    raise ProtocolError(f'{method}: the browser went away')
                left = deadline - time.monotonic()
                if left <= 0:
                    raise ProtocolError(f'{method}: no answer in {timeout} s')
                self._answered.wait(left)
            answer = self._answers.pop(number)
        if 'error' in answer:
            raise ProtocolError(f'{method}: {answer["error"]}')
        return answer.get('result', {})

    def open(self, url='about:blank'):
        target = self.send('Target.createTarget', {'url': 'about:blank'})['targetId']
        session = self.send('Target.attachToTarget', {'targetId': target, 'flatten': True})['sessionId']
        page = Page(self, session)
        if url != 'about:blank':
            page.navigate(url)
        return page

    def close(self):
        try:
            self.send('Browser.close', timeout=5)
        except ProtocolError:
            pass
        try:
            self.process.wait(timeout=10)
        except subprocess.TimeoutExpired:
            self.process.kill()
            self.process.wait()
        os.close(self._to_child)
        shutil.rmtree(self.profile, ignore_errors=True)

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()


# Keys as the DevTools protocol types them: key, code, Windows key code.
KEYS = {
    'F1': ('F1', 'F1', 112), 'F5': ('F5', 'F5', 116), 'Escape': ('Escape', 'Escape', 27),
    'Return': ('Enter', 'Enter', 13), 'Alt': ('Alt', 'AltLeft', 18), 'x': ('x', 'KeyX', 88),
    'Tab': ('Tab', 'Tab', 9), 'Space': (' ', 'Space', 32), 'PageDown': ('PageDown', 'PageDown', 34),
    'ArrowDown': ('ArrowDown', 'ArrowDown', 40),
    **{str(d): (str(d), f'Digit{d}', 48 + d) for d in range(10)},
}


class Page:
    def __init__(self, browser, session):
        self.browser = browser
        self.session = session
        self.errors = []  # console errors and uncaught exceptions, as text
        self.console = []
        for domain in ('Page', 'Runtime', 'Log'):
            self.send(f'{domain}.enable')

    def send(self, method, params=None, timeout=30):
        return self.browser.send(method, params, self.session, timeout)

    def _drain(self):
        while True:
            try:
                e = self.browser.events.get_nowait()
            except queue.Empty:
                return
            if e.get('sessionId') != self.session:
                continue
            method, p = e.get('method'), e.get('params', {})
            if method == 'Runtime.consoleAPICalled':
                text = ' '.join(str(a.get('value', a.get('description', ''))) for a in p.get('args', []))
                self.console.append((p['type'], text))
                if p['type'] == 'error':
                    self.errors.append(text)
            elif method == 'Runtime.exceptionThrown':
                d = p['exceptionDetails']
                self.errors.append(d.get('exception', {}).get('description') or d.get('text', ''))
            elif method == 'Log.entryAdded' and p['entry']['level'] == 'error':
                self.errors.append(p['entry']['text'])

    def navigate(self, url):
        self.send('Page.navigate', {'url': url})

    def eval(self, expression, timeout=30):
        r = self.send('Runtime.evaluate', {'expression': expression, 'returnByValue': True,
                                           'awaitPromise': True}, timeout=timeout)
        self._drain()
        if 'exceptionDetails' in r:
            raise ProtocolError(f'{expression}: {r["exceptionDetails"]}')
        return r['result'].get('value')

    def wait_for(self, condition, timeout=20, poll=0.02):
        """Polls a JavaScript condition until it is truthy; returns its value."""
        deadline = time.monotonic() + timeout
        while True:
            try:
                value = self.eval(condition)
            except ProtocolError:
                value = None  # a page between documents
            if value:
                return value
            if time.monotonic() > deadline:
                raise AssertionError(f'not within {timeout} s: {condition}')
            time.sleep(poll)

    def click_element(self, selector, button='left'):
        box = self.eval(f'(() => {{ const r = document.querySelector({json.dumps(selector)})'
                        '.getBoundingClientRect(); return [r.left + r.width / 2, r.top + r.height / 2]; })()')
        self.mouse(box[0], box[1], button)

    def mouse(self, x, y, button='left'):
        for kind in ('mouseMoved', 'mousePressed', 'mouseReleased'):
            self.send('Input.dispatchMouseEvent', {'type': kind, 'x': x, 'y': y, 'button': button,
                                                   'buttons': 0 if kind == 'mouseMoved' else 1 if button == 'left' else 2,
                                                   'clickCount': 1})

    def click_screen(self, x, y, button='left'):
        """A click at (x, y) of the program's screen (canvas pixels)."""
        r = self.eval('(() => { const c = document.getElementById("screen"); const r = c.getBoundingClientRect();'
                      ' return [r.left, r.top, r.width / c.width, r.height / c.height]; })()')
        self.mouse(r[0] + (x + 0.5) * r[2], r[1] + (y + 0.5) * r[3], button)

    def key(self, name, alt=False):
        key, code, vk = KEYS[name]
        modifiers = 1 if alt else 0
        if alt:
            self.send('Input.dispatchKeyEvent', {'type': 'rawKeyDown', 'key': 'Alt', 'code': 'AltLeft',
                                                 'windowsVirtualKeyCode': 18, 'modifiers': 1})
        down = {'type': 'keyDown' if len(key) == 1 else 'rawKeyDown', 'key': key, 'code': code,
                'windowsVirtualKeyCode': vk, 'modifiers': modifiers}
        if len(key) == 1 and not alt:
            down['text'] = key
        self.send('Input.dispatchKeyEvent', down)
        self.send('Input.dispatchKeyEvent', {'type': 'keyUp', 'key': key, 'code': code,
                                             'windowsVirtualKeyCode': vk, 'modifiers': modifiers})
        if alt:
            self.send('Input.dispatchKeyEvent', {'type': 'keyUp', 'key': 'Alt', 'code': 'AltLeft',
                                                 'windowsVirtualKeyCode': 18})

    def tap(self, x, y, hold=0.0):
        """A finger on (x, y) of the page, lifted after hold seconds."""
        point = [{'x': x, 'y': y}]
        self.send('Input.dispatchTouchEvent', {'type': 'touchStart', 'touchPoints': point})
        if hold:
            time.sleep(hold)
        self.send('Input.dispatchTouchEvent', {'type': 'touchEnd', 'touchPoints': []})

    def tap_screen(self, x, y, hold=0.0):
        """A tap at (x, y) of the program's screen (canvas pixels)."""
        r = self.eval('(() => { const c = document.getElementById("screen"); const r = c.getBoundingClientRect();'
                      ' return [r.left, r.top, r.width / c.width, r.height / c.height]; })()')
        self.tap(r[0] + (x + 0.5) * r[2], r[1] + (y + 0.5) * r[3], hold)

    def viewport(self, width, height, touch=False):
        """The page as a screen of width x height CSS pixels shows it (a phone's with touch)."""
        self.send('Emulation.setDeviceMetricsOverride', {'width': width, 'height': height,
                                                         'deviceScaleFactor': 1, 'mobile': touch})
        if touch:
            self.send('Emulation.setTouchEmulationEnabled', {'enabled': True, 'maxTouchPoints': 1})

    def prefer(self, feature, value):
        """A media feature as the person's system sets it (prefers-reduced-motion: reduce)."""
        self.send('Emulation.setEmulatedMedia', {'features': [{'name': feature, 'value': value}]})

    def before_scripts(self, source):
        """Runs source in every document this page opens, before the page's own scripts."""
        self.send('Page.addScriptToEvaluateOnNewDocument', {'source': source})

    def throttle(self, bytes_per_second=-1, latency_ms=20):
        """Every download of the page at that rate (-1: any) after that wait."""
        self.send('Network.enable')
        self.send('Network.emulateNetworkConditions', {'offline': False, 'latency': latency_ms,
                                                       'downloadThroughput': bytes_per_second,
                                                       'uploadThroughput': bytes_per_second})

    def canvas_pixels(self):
        """The canvas's pixels: (width, height, RGBA bytes), read with getImageData."""
        w, h, data = self.eval('(() => { const c = document.getElementById("screen");'
                               ' const d = c.getContext("2d").getImageData(0, 0, c.width, c.height).data;'
                               ' let s = ""; for (let i = 0; i < d.length; i += 0x8000)'
                               ' s += String.fromCharCode.apply(null, d.subarray(i, i + 0x8000));'
                               ' return [c.width, c.height, btoa(s)]; })()')
        return w, h, base64.b64decode(data)
