"""Three browsers behind one page interface, with the standard library only:
headless Chromium over the DevTools protocol on a pipe (--remote-debugging-pipe:
commands on fd 3, answers on fd 4, each a JSON text ended by a NUL); Firefox
ESR over WebDriver BiDi on its own WebSocket server; WebKitGTK's MiniBrowser
under WebKitWebDriver (classic WebDriver over HTTP) on a private Xvfb.

    with Chromium() as b:            # or Firefox(), WebKit()
        page = b.open(url)
        page.wait_for('zenthor.state === "running"')
        page.key('F1')               # also key('Tab', shift=True), Space, PageDown, ArrowDown
        page.click_screen(42, 54)    # also mouse, tap(x, y, hold), tap_screen, tap_element, click_element
        page.set_viewport(320, 568)  # touch=True: a phone's (Chromium)
        page.choose_file(path)
        page.prefer('prefers-reduced-motion', 'reduce')
        rgba = page.canvas_pixels()
        page.close()

Every page has eval, wait_for and errors (what the page logged as an error);
Chromium's and Firefox's have before_scripts (run in every new document
before the page's own); Chromium's also throttle and send, the DevTools
protocol itself.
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


def _end(process):
    """Waits for a browser that was asked to close; kills one that does not."""
    try:
        process.wait(timeout=10)
    except subprocess.TimeoutExpired:
        process.kill()
        process.wait()


class Browser:
    engine = 'chromium'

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
        _end(self.process)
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

    def key(self, name, alt=False, shift=False):
        key, code, vk = KEYS[name]
        modifiers = (1 if alt else 0) | (8 if shift else 0)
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

    def tap_element(self, selector):
        self.tap(*self.eval(f'(() => {{ const r = document.querySelector({json.dumps(selector)})'
                            '.getBoundingClientRect(); return [r.left + r.width / 2, r.top + r.height / 2]; })()'))

    def set_viewport(self, width, height, touch=False):
        """The page as a screen of width x height CSS pixels shows it (a phone's with touch)."""
        self.send('Emulation.setDeviceMetricsOverride', {'width': width, 'height': height,
                                                         'deviceScaleFactor': 1, 'mobile': touch})
        if touch:
            self.send('Emulation.setTouchEmulationEnabled', {'enabled': True, 'maxTouchPoints': 1})

    def close(self):
        self.send('Page.close')

    def choose_file(self, path, timeout=10):
        """Hands the page's picture input a file. A node id lasts only as long
        as the document the browser had when it was given out, and a loaded
        machine may still be settling the page's first document then: such an
        answer is asked again."""
        deadline = time.monotonic() + timeout
        while True:
            try:
                document = self.send('DOM.getDocument')['root']['nodeId']
                node = self.send('DOM.querySelector', {'nodeId': document, 'selector': '#file'})['nodeId']
                self.send('DOM.setFileInputFiles', {'nodeId': node, 'files': [path]})
                return
            except ProtocolError as e:
                if 'Could not find node' not in str(e) or time.monotonic() > deadline:
                    raise
                time.sleep(0.1)


Chromium = Browser


def _last_statement(source):
    """(the statements before the last, the last) of JavaScript source, split
    at its last semicolon outside strings and brackets."""
    source = source.rstrip().rstrip(';')
    depth, quote, cut, i = 0, None, -1, 0
    while i < len(source):
        c = source[i]
        if quote:
            if c == '\\':
                i += 1
            elif c == quote:
                quote = None
        elif c in '\'"`':
            quote = c
        elif c in '([{':
            depth += 1
        elif c in ')]}':
            depth -= 1
        elif c == ';' and depth == 0 and source[i + 1:].strip():
            cut = i
        i += 1
    return source[:cut + 1], source[cut + 1:]


class CommonPage:
    """What a page of Firefox or WebKit shares: everything but run(), the
    engine's evaluation of a JSON-valued expression, and the input calls."""

    def eval(self, expression, timeout=30):
        # The value crosses as JSON text, the same in every protocol; like
        # the DevTools protocol's, the value is the last statement's.
        statements, last = _last_statement(expression)
        text = self.run('(async () => { ' + statements + ' const v = await (' + last + ');'
                        ' return v === undefined ? "null" : JSON.stringify(v); })()', timeout)
        self._drain()
        return json.loads(text)

    wait_for = Page.wait_for

    def click_element(self, selector, button='left'):
        box = self.eval(f'(() => {{ const r = document.querySelector({json.dumps(selector)})'
                        '.getBoundingClientRect(); return [r.left + r.width / 2, r.top + r.height / 2]; })()')
        self.mouse(box[0], box[1], button)

    click_screen = Page.click_screen
    canvas_pixels = Page.canvas_pixels
    tap_element = Page.tap_element
    tap_screen = Page.tap_screen

    def tap(self, x, y, hold=0.0):
        self.actions(_pointer_actions(x, y, 'touch', 'left', hold))

    def key(self, name, alt=False, shift=False):
        self.actions(_key_actions(name, alt, shift))

    def prefer(self, feature, value):
        """A media feature as the person's system sets it. Neither protocol
        emulates one: the document's matchMedia answers for it instead."""
        query = json.dumps(f'({feature}: {value})')
        self.eval(f'(() => {{ const real = window.matchMedia.bind(window); const q = {query};'
                  ' window.matchMedia = (m) => m.replace(/\\s/g, "") === q.replace(/\\s/g, "")'
                  ' ? { matches: true, media: m, addEventListener() {}, removeEventListener() {} } : real(m); })()')


# WebDriver's key values (the keys a test presses).
WD_KEYS = {'F1': '\ue031', 'F5': '\ue035', 'Escape': '\ue00c', 'Return': '\ue007', 'Alt': '\ue00a', 'x': 'x',
           'Shift': '\ue008', 'Tab': '\ue004', 'Space': '\ue00d', 'PageDown': '\ue00f', 'ArrowDown': '\ue015',
           **{str(d): str(d) for d in range(10)}}


def _key_actions(name, alt, shift=False):
    value = WD_KEYS[name]
    steps = [{'type': 'keyDown', 'value': value}, {'type': 'keyUp', 'value': value}]
    for held, modifier in ((alt, 'Alt'), (shift, 'Shift')):
        if held:
            steps = [{'type': 'keyDown', 'value': WD_KEYS[modifier]}, *steps,
                     {'type': 'keyUp', 'value': WD_KEYS[modifier]}]
    return [{'type': 'key', 'id': 'keyboard', 'actions': steps}]


def _pointer_actions(x, y, kind, button, hold=0.0):
    number = {'left': 0, 'right': 2}[button]
    held = [{'type': 'pause', 'duration': int(hold * 1000)}] if hold else []
    return [{'type': 'pointer', 'id': kind, 'parameters': {'pointerType': kind}, 'actions': [
        {'type': 'pointerMove', 'x': int(x), 'y': int(y), 'origin': 'viewport'},
        {'type': 'pointerDown', 'button': number}, *held, {'type': 'pointerUp', 'button': number}]}]


class WebSocket:
    """A client of one ws:// connection, text frames only (RFC 6455)."""

    def __init__(self, url, timeout=30):
        import socket
        import urllib.parse
        u = urllib.parse.urlsplit(url)
        self.sock = socket.create_connection((u.hostname, u.port), timeout=timeout)
        key = base64.b64encode(os.urandom(16)).decode()
        self.sock.sendall((f'GET {u.path or "/"} HTTP/1.1\r\nHost: {u.netloc}\r\nUpgrade: websocket\r\n'
                           f'Connection: Upgrade\r\nSec-WebSocket-Key: {key}\r\n'
                           'Sec-WebSocket-Version: 13\r\n\r\n').encode())
        head = b''
        while b'\r\n\r\n' not in head:
            chunk = self.sock.recv(4096)
            if not chunk:
                raise ProtocolError(f'{url}: closed during the handshake')
            head += chunk
        head, self.buffer = head.split(b'\r\n\r\n', 1)
        if b' 101 ' not in head.split(b'\r\n', 1)[0]:
            raise ProtocolError(f'{url}: {head.decode(errors="replace")}')
        self.sock.settimeout(None)

    def send(self, text):
        data = text.encode()
        n = len(data)
        head = bytes([0x81]) + (bytes([0x80 | n]) if n < 126 else bytes([0x80 | 126]) + n.to_bytes(2, 'big')
                                if n < 65536 else bytes([0x80 | 127]) + n.to_bytes(8, 'big'))
        mask = os.urandom(4)
        self.sock.sendall(head + mask + bytes(b ^ mask[i % 4] for i, b in enumerate(data)))

    def _take(self, n):
        while len(self.buffer) < n:
            chunk = self.sock.recv(1 << 16)
            if not chunk:
                raise EOFError
            self.buffer += chunk
        out, self.buffer = self.buffer[:n], self.buffer[n:]
        return out

    def receive(self):
        """The next text message; EOFError when the connection is closed."""
        message = b''
        while True:
            b0, b1 = self._take(2)
            n = b1 & 0x7F
            if n == 126:
                n = int.from_bytes(self._take(2), 'big')
            elif n == 127:
                n = int.from_bytes(self._take(8), 'big')
            payload = self._take(n)  # a server sends unmasked
            opcode = b0 & 0x0F
            if opcode == 8:
                raise EOFError
            if opcode == 9:  # ping: answered, masked, with its payload
                mask = os.urandom(4)
                self.sock.sendall(bytes([0x8A, 0x80 | len(payload)]) + mask +
                                  bytes(b ^ mask[i % 4] for i, b in enumerate(payload)))
                continue
            if opcode in (0, 1):
                message += payload
                if b0 & 0x80:
                    return message.decode()

    def close(self):
        self.sock.close()


FIREFOX = shutil.which('firefox-esr') or 'firefox-esr'
FIREFOX_PREFS = {
    # getDisplayMedia without the picker, getUserMedia from fake devices
    'media.navigator.permission.disabled': True, 'media.navigator.streams.fake': True,
    'full-screen-api.warning.timeout': 0, 'full-screen-api.transition-duration.enter': '0 0',
    'full-screen-api.transition-duration.leave': '0 0',
    'browser.shell.checkDefaultBrowser': False, 'datareporting.policy.dataSubmissionEnabled': False,
    'app.update.disabled': True, 'browser.startup.homepage_override.mstone': 'ignore',
    'toolkit.telemetry.reportingpolicy.firstRun': False, 'browser.aboutwelcome.enabled': False,
}


class Firefox:
    """Firefox ESR driven over WebDriver BiDi (its own WebSocket server),
    headless unless a display is wanted (a screen to share needs one)."""
    engine = 'firefox'

    def __init__(self, extra_args=(), headless=True, prefs=None):
        # With a display (a private Xvfb): getDisplayMedia captures it for
        # real, which headless Firefox does not.
        self.x = None if headless else Xvfb(1920, 1080)
        self.profile = tempfile.mkdtemp(prefix='zenthor-firefox-')
        with open(os.path.join(self.profile, 'user.js'), 'w') as f:
            for name, value in {**FIREFOX_PREFS, **(prefs or {})}.items():
                f.write(f'user_pref({json.dumps(name)}, {json.dumps(value)});\n')
        args = [FIREFOX, *(['--headless'] if headless else []), '--remote-debugging-port', '0',
                '--profile', self.profile, '--no-remote', 'about:blank']
        self.log = tempfile.TemporaryFile()
        env = {**os.environ, **({'DISPLAY': self.x.display} if self.x else {})}
        self.process = subprocess.Popen(args, stdin=subprocess.DEVNULL, stdout=self.log, stderr=subprocess.PIPE,
                                        env=env)
        url = None
        deadline = time.monotonic() + 60
        while url is None:
            line = self.process.stderr.readline().decode(errors='replace')
            if not line and (self.process.poll() is not None or time.monotonic() > deadline):
                raise ProtocolError('firefox: no WebDriver BiDi address')
            if 'WebDriver BiDi listening on ' in line:
                url = line.split('listening on ', 1)[1].strip()
        threading.Thread(target=self._copy_log, daemon=True).start()
        self.ws = WebSocket(url.rstrip('/') + '/session')
        self._next = 0
        self._lock = threading.Lock()
        self._answers = {}
        self._answered = threading.Condition(self._lock)
        self.events = queue.Queue()
        threading.Thread(target=self._read, daemon=True).start()
        self.send('session.new', {'capabilities': {'alwaysMatch': {'acceptInsecureCerts': True}}})
        self.send('session.subscribe', {'events': ['log.entryAdded']})

    def _copy_log(self):
        for line in self.process.stderr:
            self.log.write(line)

    def _read(self):
        try:
            while True:
                message = json.loads(self.ws.receive())
                if message.get('type') in ('success', 'error') and 'id' in message:
                    with self._lock:
                        self._answers[message['id']] = message
                        self._answered.notify_all()
                else:
                    self.events.put(message)
        except (EOFError, OSError):
            pass
        with self._lock:
            self._answers[None] = None
            self._answered.notify_all()

    def send(self, method, params=None, timeout=30):
        with self._lock:
            self._next += 1
            number = self._next
        self.ws.send(json.dumps({'id': number, 'method': method, 'params': params or {}}))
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
        if answer['type'] == 'error':
            raise ProtocolError(f'{method}: {answer.get("error")}: {answer.get("message")}')
        return answer.get('result', {})

    def open(self, url='about:blank'):
        context = self.send('browsingContext.create', {'type': 'tab'})['context']
        page = FirefoxPage(self, context)
        if url != 'about:blank':
            page.navigate(url)
        return page

    def close(self):
        try:
            self.send('browser.close', timeout=5)
        except ProtocolError:
            pass
        _end(self.process)
        self.ws.close()
        if self.x:
            self.x.close()
        shutil.rmtree(self.profile, ignore_errors=True)

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()


class FirefoxPage(CommonPage):
    def __init__(self, browser, context):
        self.browser = browser
        self.context = context
        self.errors = []
        self.console = []

    def send(self, method, params=None, timeout=30):
        return self.browser.send(method, params, timeout)

    def _drain(self):
        while True:
            try:
                e = self.browser.events.get_nowait()
            except queue.Empty:
                return
            p = e.get('params', {})
            if e.get('method') != 'log.entryAdded' or p.get('source', {}).get('context') != self.context:
                continue
            self.console.append((p.get('level'), p.get('text')))
            if p.get('level') == 'error':
                self.errors.append(p.get('text') or '')

    def navigate(self, url):
        self.send('browsingContext.navigate', {'context': self.context, 'url': url, 'wait': 'none'})

    def run(self, expression, timeout=30):
        r = self.send('script.evaluate', {'expression': expression, 'target': {'context': self.context},
                                          'awaitPromise': True, 'userActivation': False}, timeout)
        if r.get('type') == 'exception':
            raise ProtocolError(f'{expression}: {r["exceptionDetails"].get("text")}')
        return r['result'].get('value')

    def actions(self, actions):
        self.send('input.performActions', {'context': self.context, 'actions': actions})

    def mouse(self, x, y, button='left'):
        self.actions(_pointer_actions(x, y, 'mouse', button))

    def set_viewport(self, width, height, touch=False):
        # A touch reaches the page through the actions' touch pointer either way.
        self.send('browsingContext.setViewport', {'context': self.context,
                                                  'viewport': {'width': width, 'height': height}})

    def before_scripts(self, source):
        """Runs source in every document this page opens, before the page's own scripts."""
        self.send('script.addPreloadScript', {'functionDeclaration': '() => { ' + source + ' }',
                                              'contexts': [self.context]})

    def close(self):
        self.send('browsingContext.close', {'context': self.context})

    def choose_file(self, path, timeout=10):
        r = self.send('script.evaluate', {'expression': 'document.getElementById("file")',
                                          'target': {'context': self.context}, 'awaitPromise': False})
        self.send('input.setFiles', {'context': self.context, 'element': {'sharedId': r['result']['sharedId']},
                                     'files': [path]})


class Xvfb:
    """A private X server (the display number it picks itself)."""

    def __init__(self, width=3840, height=2160):
        r, w = os.pipe()
        self.log = tempfile.TemporaryFile()
        self.process = subprocess.Popen(['Xvfb', '-displayfd', str(w), '-screen', '0', f'{width}x{height}x24',
                                         '-nolisten', 'tcp'], pass_fds=(w,), stdout=self.log, stderr=self.log)
        os.close(w)
        number = b''
        while not number.endswith(b'\n'):
            chunk = os.read(r, 16)
            if not chunk:
                raise ProtocolError('Xvfb gave no display')
            number += chunk
        os.close(r)
        self.display = ':' + number.decode().strip()

    def close(self):
        self.process.terminate()
        self.process.wait()


WEBKIT_DRIVER = shutil.which('WebKitWebDriver') or 'WebKitWebDriver'
MINIBROWSER = '/usr/lib/x86_64-linux-gnu/webkit2gtk-4.1/MiniBrowser'  # webkit2gtk-driver's
ELEMENT = 'element-6066-11e4-a52e-4f735466cecf'


class WebKit:
    """WebKitGTK's MiniBrowser driven by WebKitWebDriver (classic WebDriver
    over HTTP), on a private X server."""
    engine = 'webkit'

    def __init__(self, extra_args=(), shared_memory=True):
        import socket
        self.x = Xvfb()
        # MiniBrowser's toolbar, at its natural size, keeps the window from
        # narrow viewports (a phone's 320 px): its widgets may shrink here.
        self.config = tempfile.mkdtemp(prefix='zenthor-webkit-')
        os.makedirs(os.path.join(self.config, 'gtk-3.0'))
        with open(os.path.join(self.config, 'gtk-3.0', 'gtk.css'), 'w') as f:
            f.write('* { min-width: 0; min-height: 0; padding: 0; margin: 0; }\n')
        env = {**os.environ, 'DISPLAY': self.x.display, 'XDG_CONFIG_HOME': self.config}
        if shared_memory:  # WebKitGTK gives an isolated page no SharedArrayBuffer without it
            env['JSC_useSharedArrayBuffer'] = 'true'
        with socket.socket() as s:
            s.bind(('127.0.0.1', 0))
            port = s.getsockname()[1]
        self.log = tempfile.TemporaryFile()
        self.process = subprocess.Popen([WEBKIT_DRIVER, f'--port={port}', '--host=127.0.0.1'],
                                        env=env,
                                        stdin=subprocess.DEVNULL, stdout=self.log, stderr=self.log)
        self.base = f'http://127.0.0.1:{port}'
        deadline = time.monotonic() + 30
        while True:
            try:
                self.request('GET', '/status', timeout=2)
                break
            except OSError:
                if time.monotonic() > deadline or self.process.poll() is not None:
                    raise ProtocolError('WebKitWebDriver did not start')
                time.sleep(0.1)
        options = {'binary': MINIBROWSER, 'args': ['--automation', '--enable-media-stream=true',
                                                   '--enable-mock-capture-devices=true']}
        answer = self.request('POST', '/session', {'capabilities': {'alwaysMatch': {
            'webkitgtk:browserOptions': options}}}, timeout=60)
        self.session = answer['sessionId']
        self.pages = 0

    def request(self, method, path, body=None, timeout=30):
        import urllib.error
        import urllib.request
        data = json.dumps(body if body is not None else {}).encode() if method == 'POST' else None
        r = urllib.request.Request(self.base + path, data=data, method=method,
                                   headers={'Content-Type': 'application/json'})
        try:
            with urllib.request.urlopen(r, timeout=timeout) as answer:
                value = json.loads(answer.read() or b'{}')
        except urllib.error.HTTPError as e:
            raise ProtocolError(f'{method} {path}: {e.read().decode(errors="replace")}') from None
        return value.get('value', value) if path != '/session' else value['value']

    def send(self, method, path, body=None, timeout=30):
        return self.request(method, f'/session/{self.session}{path}', body, timeout)

    def open(self, url='about:blank'):
        # One page a session: a second open starts on the same window afresh.
        page = WebKitPage(self)
        if url != 'about:blank':
            page.navigate(url)
        return page

    def close(self):
        try:
            self.request('DELETE', f'/session/{self.session}', timeout=10)
        except (ProtocolError, OSError):
            pass
        self.process.terminate()
        _end(self.process)
        self.x.close()
        shutil.rmtree(self.config, ignore_errors=True)

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()


# WebDriver classic has no console of the page: the page's errors are kept
# by a hook that the first call after each navigation installs.
ERROR_HOOK = ('if (!window.__zenthorErrors) { window.__zenthorErrors = [];'
              ' addEventListener("error", (e) => __zenthorErrors.push(String(e.message)));'
              ' addEventListener("unhandledrejection", (e) => __zenthorErrors.push(String(e.reason)));'
              ' addEventListener("mousemove", (e) => { window.__zenthorPointer = [e.clientX, e.clientY,'
              ' e.screenX, e.screenY]; }, true);'
              ' const error = console.error; console.error = (...a) => { __zenthorErrors.push(a.join(" "));'
              ' error.apply(console, a); }; }')


class WebKitPage(CommonPage):
    def __init__(self, browser):
        self.browser = browser
        self.errors = []
        self.console = []
        self._seen = []

    def send(self, method, path, body=None, timeout=30):
        return self.browser.send(method, path, body, timeout)

    def _drain(self):
        for text in self._seen:
            self.errors.append(text)
        self._seen = []

    def navigate(self, url):
        self.send('POST', '/url', {'url': url}, timeout=60)

    def run(self, expression, timeout=30):
        text, errors = self.send('POST', '/execute/async', {'script': ERROR_HOOK + (
            ' const done = arguments[arguments.length - 1];'
            ' const take = () => __zenthorErrors.splice(0);'
            f' ({expression}).then((v) => done([v, take()]), (e) => done([null, take().concat(["!" + e]), e]));'
        ), 'args': []}, timeout)
        self._seen += [e for e in errors if not e.startswith('!')]
        failed = [e for e in errors if e.startswith('!')]
        if failed:
            raise ProtocolError(f'{expression}: {failed[0][1:]}')
        return text

    def actions(self, actions):
        self.send('POST', '/actions', {'actions': actions})
        self.send('DELETE', '/actions')

    def mouse(self, x, y, button='left'):
        if button == 'right':
            return self._x_right_click(x, y)
        self.actions(_pointer_actions(x, y, 'mouse', button))

    def _x_right_click(self, x, y):
        # WebKitWebDriver releases every button as the left one, so a right
        # button stays down for the page: this click is the X server's. A
        # first move tells where the page's viewport stands on the screen.
        env = {**os.environ, 'DISPLAY': self.browser.x.display}
        guess = self.eval('[screenX, screenY + outerHeight - innerHeight]')
        point = (int(x + guess[0]), int(y + guess[1]))
        for _ in range(2):
            self.eval('window.__zenthorPointer = null')
            subprocess.run(['xdotool', 'mousemove', str(point[0] + 1), str(point[1] + 1),
                            'mousemove', str(point[0]), str(point[1])], env=env, check=True)
            cx, cy, sx, sy = self.wait_for('window.__zenthorPointer', timeout=5)
            point = (int(x + sx - cx), int(y + sy - cy))
            if (cx, cy) == (int(x), int(y)):
                break
        subprocess.run(['xdotool', 'click', '3'], env=env, check=True)

    def close(self):
        pass  # one window a session: the next open navigates it afresh

    def key(self, name, alt=False, shift=False):
        if name == 'Escape' and not alt:
            # Escape from the Actions API never reaches the page; typed
            # into the focused element it does.
            # In full-screen the browser takes it (no Keyboard Lock) to leave
            # full-screen, and the driver then never answers and fails after:
            # the page is left as the browser leaves it.
            if self.eval('!!document.fullscreenElement'):
                self.eval('document.exitFullscreen()')
                return
            active = self.send('GET', '/element/active')[ELEMENT]
            self.send('POST', f'/element/{active}/value', {'text': WD_KEYS['Escape']})
            return
        self.actions(_key_actions(name, alt, shift))

    def set_viewport(self, width, height, touch=False):
        # The window's outer size, corrected by what the browser's own frame takes.
        self.send('POST', '/window/rect', {'width': width, 'height': height})
        inner = self.eval('[innerWidth, innerHeight]')
        self.send('POST', '/window/rect', {'width': 2 * width - inner[0], 'height': 2 * height - inner[1]})
        inner = self.eval('[innerWidth, innerHeight]')
        if inner != [width, height]:
            raise ProtocolError(f'WebKit: a viewport of {width} x {height} came out {inner[0]} x {inner[1]}')

    def choose_file(self, path, timeout=10):
        element = self.send('POST', '/element', {'using': 'css selector', 'value': '#file'})[ELEMENT]
        self.send('POST', f'/element/{element}/value', {'text': path})
