"""The site as a static host and a returning visitor see it: tools/serve-web
sends the build's brotli or gzip copy as the browser accepts (with
Content-Encoding and Vary), and the whole site stays within 500 kB gzip.
The service worker keeps this version's files: with the host gone, a second
visit starts the program (in WebKitGTK, whose threads cannot start
offline, the page says what failed); a new build replaces the kept files and drops the
old version's. The page is installable (Chromium says why when it is not)."""
import gzip
import json
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time
import urllib.request

from harness import ENGINE, ROOT, SITE, Browser, Server, help_open, no_errors, wait_until

BUDGET = 500_000  # bytes of the site, gzip


def get(url, **headers):
    with urllib.request.urlopen(urllib.request.Request(url, headers=headers)) as r:
        return r.status, r.headers, r.read()


def worker_files(site):
    with open(os.path.join(site, 'sw.js')) as f:
        text = f.read()
    version = re.search(r"const VERSION = '(\w+)'", text).group(1)
    files = json.loads(re.search(r'const FILES = (\[.*\]);', text).group(1))
    return version, [f for f in files if f != './'] + ['sw.js']


def check_serving(server, site):
    with open(os.path.join(site, 'index.wasm'), 'rb') as f:
        wasm = f.read()
    for accepted, coding, body in (('gzip, deflate, br', 'br', None), ('gzip', 'gzip', wasm), ('', None, wasm)):
        status, headers, data = get(server.url + 'index.wasm', **{'Accept-Encoding': accepted})
        assert headers.get('Content-Encoding') == coding, (accepted, headers.get('Content-Encoding'))
        assert headers.get('Vary') == 'Accept-Encoding', accepted
        assert headers['Content-Type'] == 'application/wasm'
        if coding == 'gzip':
            data = gzip.decompress(data)
        if body is not None:
            assert data == body, f'{accepted!r}: not the file'
    assert len(get(server.url + 'index.wasm', **{'Accept-Encoding': 'br'})[2]) < len(wasm) / 2
    # The page itself, at its folder's address, compressed too.
    status, headers, data = get(server.url, **{'Accept-Encoding': 'gzip'})
    assert headers.get('Content-Encoding') == 'gzip' and b'<html' in gzip.decompress(data)
    status, headers, data = get(server.url + 'icon.png', **{'Accept-Encoding': 'gzip, br'})
    assert 'Content-Encoding' not in headers, 'a PNG gains nothing from compression'

    _, files = worker_files(site)
    size = 0
    for name in files:
        with open(os.path.join(site, name), 'rb') as f:
            size += len(gzip.compress(f.read(), 9))
    assert size <= BUDGET, f'the site is {size} bytes gzip, above {BUDGET}'
    return size


def caches(page):
    return page.eval('(async () => { const out = {}; for (const k of await caches.keys())'
                     ' out[k] = (await (await caches.open(k)).keys()).length; return out; })()')


def main():
    with tempfile.TemporaryDirectory(prefix='zenthor-site-') as folder:
        site = os.path.join(folder, 'site')
        shutil.copytree(SITE, site)
        run(site)


def run(site):
    version, files = worker_files(site)
    with Browser() as browser:
        with Server(site=site) as server:
            size = check_serving(server, site)
            port = server.port
            page = browser.open(server.url)
            page.wait_for('window.zenthor && zenthor.state === "choosing"')
            kept = {f'zenthor-{version}': len(files)}  # its files, less the worker, and ./
            wait_until(lambda: caches(page) == kept, f'the site kept as {kept}')
            manifest = page.eval('fetch("manifest.webmanifest").then((r) => r.json())')
            assert page.eval('document.querySelector("meta[name=theme-color]").content') == manifest['theme_color']
            for icon in manifest['icons']:
                assert page.eval(f'fetch({json.dumps(icon["src"])}).then((r) => r.ok)'), icon
            if ENGINE == 'chromium':
                errors = page.send('Page.getInstallabilityErrors')['installabilityErrors']
                assert errors == [], errors

        # The host is gone: a second visit runs from what the worker kept.
        page = browser.open(server.url)
        page.wait_for('window.zenthor && zenthor.state === "choosing"')
        page.click_element('#builtin')
        if ENGINE != 'webkit':
            page.wait_for('zenthor.state === "running"')
            wait_until(lambda: help_open(page), 'the help dialog, offline')
            no_errors(page)
        else:  # WebKitGTK's workers fetch past the service worker: the threads fail offline, and the page says so
            page.wait_for('zenthor.state === "failed"')
            status = page.eval('document.getElementById("status").textContent')
            assert 'index.worker.js' in status and 'Check the connection' in status, status

        # A new build on the same host: its files replace the old version's.
        with open(os.path.join(site, 'page.css'), 'a') as f:
            f.write('/* the next build */\n')
        subprocess.run([shutil.which('python3', path='/usr/bin') or sys.executable,
                        os.path.join(ROOT, 'tools', 'finish-site.py'), site,
                        os.path.join(ROOT, 'platform', 'host', 'web', 'site', 'sw.js')], check=True)
        new_version, _ = worker_files(site)
        assert new_version != version
        with Server(site=site, port=port) as server:
            page = browser.open(server.url)
            page.wait_for('window.zenthor && zenthor.state === "choosing"')
            asked = [0.0]

            def replaced():
                if caches(page) == {f'zenthor-{new_version}': len(files)}:
                    return True
                # A browser checks for a new worker at a navigation, but when
                # is its own (WebKitGTK's, on a loaded machine, late): asked,
                # now and then, so that an install under way can finish.
                if time.monotonic() - asked[0] > 2:
                    asked[0] = time.monotonic()
                    page.eval('navigator.serviceWorker.getRegistration().then((r) => r && r.update()).then(() => 0, () => 0)')
                return False
            # The new version's files are fetched whole: slow on a loaded machine.
            wait_until(replaced, 'the new version kept and the old one dropped', timeout=60)
        page = browser.open(server.url)  # offline again
        page.wait_for('window.zenthor && zenthor.state === "choosing"')
        assert 'the next build' in page.eval('fetch("page.css").then((r) => r.text())')
    print(f'ok: brotli and gzip as accepted; {size} bytes gzip; offline; a new version replaces the old')


if __name__ == '__main__':
    main()
