"""From the choice to the running program. The module is fetched while the
person chooses, with its progress shown on a slow link; one that cannot be
fetched is said so, with what to do. A full-screen the browser refuses is a
failed mode switch for the program (its message, then a window, and its next
Alt+Enter asks again). Where the system asks for less motion the page says
what is coming before it starts. The page runs under a strict content
security policy."""
import os
import tempfile

from harness import ENGINE, SITE, Browser, Server, help_open, no_errors, start_program, wait_until

STATUS = 'document.getElementById("status").textContent'
FULL = 'document.fullscreenElement === document.getElementById("stage")'


def choosing(browser, url):
    page = browser.open(url)
    page.wait_for('window.zenthor && zenthor.state === "choosing"')
    return page


def slow_link(browser, url):
    page = browser.open()
    page.throttle(400_000)
    page.navigate(url)
    # Served compressed, the length of what comes is not known: the amount so far is shown.
    page.wait_for('window.zenthor && zenthor.state === "choosing" && !document.getElementById("loading").hidden'
                  ' && /loading the program: [1-9][0-9]* (kB|%)/.test(document.getElementById("progress-text")'
                  '.textContent)')
    page.click_element('#builtin')
    assert page.eval('zenthor.state') == 'starting'
    start_program(page, timeout=30)
    page.throttle()
    page.close()


def main():
    with tempfile.TemporaryDirectory(prefix='zenthor-web-') as folder:
        for name in os.listdir(SITE):
            if name != 'index.wasm':
                os.symlink(os.path.join(SITE, name), os.path.join(folder, name))
        with Server(site=folder) as server, Browser() as browser:
            page = browser.open(server.url)
            page.wait_for('window.zenthor && zenthor.state === "failed"')
            status = page.eval(STATUS)
            assert 'index.wasm' in status and 'try again' in status, status
            assert page.eval('document.getElementById("choose").hidden && !document.getElementById("again").hidden')

    with Server() as server, Browser() as browser:
        # A slow link: the module comes while the person chooses, and the page
        # shows how far it is. Only the DevTools protocol slows a page's link.
        if ENGINE == 'chromium':
            slow_link(browser, server.url)

        # The browser refuses full-screen once: the program's failed switch.
        page = choosing(browser, server.url)
        page.eval('(() => { const real = Element.prototype.requestFullscreen;'
                  ' Element.prototype.requestFullscreen = function () {'
                  ' Element.prototype.requestFullscreen = real; return Promise.reject(new TypeError("refused")); };'
                  ' })()')
        page.click_element('#builtin')
        page.wait_for('zenthor.state === "running" && zenthor.fullscreenRefused === 1')
        shape = 'document.getElementById("screen").width + "x" + document.getElementById("screen").height'
        wait_until(lambda: page.eval(shape) != '640x480', 'the program\'s message on the failed switch')
        page.key('Return')
        wait_until(lambda: help_open(page), 'the help dialog, in a window')
        assert not page.eval(FULL)
        page.key('Return')
        wait_until(lambda: not help_open(page), 'the help dialog closed')
        page.key('Return', alt=True)
        page.wait_for(f'{FULL} && {shape} === "640x480"')
        no_errors(page)

        page.close()  # a page left full-screen and running would hold the next one up
        # Less motion asked for: a word first, the program on the person's click.
        page = choosing(browser, server.url)
        page.prefer('prefers-reduced-motion', 'reduce')
        page.click_element('#builtin')
        page.wait_for('zenthor.state === "ready"')
        assert 'less motion' in page.eval('document.getElementById("ready-text").textContent')
        assert page.eval('document.getElementById("stage").hidden')
        page.click_element('#go')
        page.wait_for(f'zenthor.state === "running" && {FULL}')

        page.close()  # a page left full-screen and running would hold the next one up
        # The policy: no eval, the module compiled, nothing refused while it runs.
        page = choosing(browser, server.url)
        policy = page.eval('document.querySelector("meta[http-equiv=Content-Security-Policy]").content')
        assert "'wasm-unsafe-eval'" in policy and "'unsafe-eval'" not in policy and "'unsafe-inline'" not in policy
        page.eval('window.refused = []; document.addEventListener("securitypolicyviolation",'
                  ' (e) => refused.push(e.violatedDirective)); 0')
        # Code from a string (a timer's) and an inline script are refused.
        page.eval('setTimeout("window.fromString = 1", 0); const s = document.createElement("script");'
                  ' s.textContent = "window.inline = 1"; document.head.append(s); 0')
        page.wait_for('refused.length === 2')
        assert page.eval('[window.fromString, window.inline]') == [None, None]
        page.eval('refused.length = 0')
        page.errors.clear()  # the browser's words on the two refusals above
        page.click_element('#builtin')
        page.wait_for('zenthor.state === "running"')
        wait_until(lambda: help_open(page), 'the help dialog at start')
        assert page.eval('refused') == []
        assert page.eval('document.querySelector("meta[name=description]").content')
        assert page.eval('!!document.querySelector("noscript") && document.querySelector("#choose [role=group]")'
                         '.getAttribute("aria-labelledby")') == 'choose-title'
        no_errors(page)
    print('ok: a module that cannot be fetched; fetched while choosing; a refused full-screen; less motion; '
          'the policy')


if __name__ == '__main__':
    main()
