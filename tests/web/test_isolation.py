"""Cross-origin isolation, which the program's shared memory needs. From a
host that sends no headers the page isolates itself once through its service
worker and starts, keeping a choice made before that reload; where that
cannot work (the service worker bypassed, as a hard reload does, or switched
off; a browser isolated but without SharedArrayBuffer) it offers nothing to
start and tells the person what to do."""
from browser import ProtocolError
from harness import ENGINE, Browser, Server, help_open, no_errors, start_program, wait_until

STATUS = 'document.getElementById("status").textContent'
# The service worker's registration held until the test lets it go.
HOLD_REGISTER = ('if (window.ServiceWorkerContainer) { const register = ServiceWorkerContainer.prototype.register;'
                 ' ServiceWorkerContainer.prototype.register = function (...a) { return new Promise('
                 '(done) => { window.letRegister = () => done(register.apply(this, a)); }); }; }')


def click_at_once(page):
    """The built-in desktop chosen as soon as the page shows its choices."""
    page.wait_for('!!(window.zenthor && document.getElementById("builtin"))')
    try:
        page.click_element('#builtin')
    except ProtocolError:
        pass  # the page was already reloading


def refused(page, *words):
    page.wait_for('window.zenthor && zenthor.state === "refused"')
    status = page.eval(STATUS)
    assert all(w in status for w in words), status
    assert 'tools/serve-web' not in status, status
    assert page.eval('document.getElementById("choose").hidden && document.getElementById("stage").hidden')
    no_errors(page)


def main():
    with Server(isolation=False) as server:
        with Browser() as browser:
            page = browser.open()
            if ENGINE != 'webkit':
                page.before_scripts(HOLD_REGISTER)
                page.navigate(server.url)
                page.wait_for('!!window.letRegister')
                click_at_once(page)
                page.eval('letRegister(); 0')
                assert start_program(page), 'a choice kept across the reload waits for a click of its own'
            else:  # WebDriver classic runs nothing before the page's own scripts: no hold, no early click
                page.navigate(server.url)
                page.wait_for('window.zenthor && zenthor.state === "choosing"')
                page.click_element('#builtin')
                start_program(page)
            assert page.eval('crossOriginIsolated && navigator.serviceWorker.controller !== null')
            assert page.eval('zenthor.desktop.source') == 'builtin'
            wait_until(lambda: help_open(page), 'the help dialog at start')
            no_errors(page)

        # Without the service worker: bypassed (Chromium), switched off
        # (Firefox); MiniBrowser has no switch that keeps the worker away.
        if ENGINE != 'webkit':
            with (Browser() if ENGINE == 'chromium' else Browser(prefs={'dom.serviceWorkers.enabled': False})) \
                    as browser:
                page = browser.open()
                if ENGINE == 'chromium':
                    page.send('Network.enable')
                    page.send('Network.setBypassServiceWorker', {'bypass': True})
                page.navigate(server.url)
                click_at_once(page)
                refused(page, 'Reload the page the ordinary way')
                assert not page.eval('crossOriginIsolated')

    # Isolated without SharedArrayBuffer: taken away (Chromium, Firefox), or
    # WebKitGTK as it comes without its switch.
    with Server() as server, (Browser(shared_memory=False) if ENGINE == 'webkit' else Browser()) as browser:
        page = browser.open()
        if ENGINE != 'webkit':
            page.before_scripts('delete window.SharedArrayBuffer')
        page.navigate(server.url)
        refused(page, 'SharedArrayBuffer', 'in another one')
        assert page.eval('crossOriginIsolated')
    print('ok: isolated by the service worker, the first click kept; refused with a word for the person '
          'without it and without shared memory')


if __name__ == '__main__':
    main()
