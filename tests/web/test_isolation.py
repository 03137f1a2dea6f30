"""Cross-origin isolation, which the program's shared memory needs. From a
host that sends no headers the page isolates itself once through its service
worker and starts; where that cannot work it refuses with a clear message
and offers nothing to start."""
from harness import ENGINE, Browser, Server, help_open, no_errors, wait_until


def main():
    with Server(isolation=False) as server:
        with Browser() as browser:
            page = browser.open(server.url)
            page.wait_for('window.zenthor && zenthor.state === "choosing" && crossOriginIsolated')
            assert page.eval('navigator.serviceWorker.controller !== null')
            page.click_element('#builtin')
            page.wait_for('zenthor.state === "running"')
            wait_until(lambda: help_open(page), 'the help dialog at start')
            no_errors(page)
        if ENGINE == 'webkit':  # MiniBrowser has no switch that keeps the worker away
            print('ok: isolated by the service worker')
            return

        # Without the service worker: bypassed (Chromium), switched off (Firefox).
        with (Browser() if ENGINE == 'chromium' else Browser(prefs={'dom.serviceWorkers.enabled': False})) as browser:
            page = browser.open()
            if ENGINE == 'chromium':
                page.send('Network.enable')
                page.send('Network.setBypassServiceWorker', {'bypass': True})
            page.navigate(server.url)
            page.wait_for('window.zenthor && zenthor.state === "refused"')
            assert not page.eval('crossOriginIsolated')
            status = page.eval('document.getElementById("status").textContent')
            assert 'not cross-origin isolated' in status and 'tools/serve-web' in status, status
            assert page.eval('document.getElementById("choose").hidden')
            assert page.eval('document.getElementById("stage").hidden')
            no_errors(page)
    print('ok: isolated by the service worker; refused with a message without it')


if __name__ == '__main__':
    main()
