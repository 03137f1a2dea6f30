"""The desktops the page can be given. The snapshot through getDisplayMedia:
with the engine's capture (Chromium's fake picker and test card, Firefox's
real capture of its own display, WebKitGTK's mock device) the person's
consent is given and the frame becomes the desktop (its size; in Chromium
also its test card's steady colours in the picture); without consent the
built-in desktop stands in and the page says so, and waits for a click
before the program covers that message. While the picker is open the other
choices are inert; a shared screen that sends no frame is a failure of its
own. A picture dropped on the page becomes the desktop at its size (one
chosen with the file input is test_screen's)."""
import os
import tempfile

from harness import (ENGINE, FAKE_MEDIA, Browser, Server, help_open, no_errors, pixel, start_program,
                     wait_until, write_png)

STATUS = 'document.getElementById("status").textContent'


def share(browser, url, stand_in=None):
    """Clicks Share (a real click: the capture needs the person's gesture),
    with getDisplayMedia replaced by stand_in (JavaScript) where given."""
    page = browser.open(url)
    page.wait_for('window.zenthor && zenthor.state === "choosing"')
    if stand_in:
        page.eval(f'navigator.mediaDevices.getDisplayMedia = {stand_in}; 0')
    page.click_element('#share')
    return page


def capturing_browser():
    """A browser whose getDisplayMedia captures a screen without asking:
    Chromium's fake picker and device (a test card of 3840 x 2160), Firefox
    with a display of its own (its real capture of a 1920 x 1080 Xvfb),
    WebKitGTK's mock capture device (1920 x 1080)."""
    if ENGINE == 'chromium':
        return Browser(FAKE_MEDIA)
    if ENGINE == 'firefox':
        return Browser(headless=False)
    return Browser()


def main():
    with Server() as server:
        with capturing_browser() as browser:
            page = share(browser, server.url)
            start_program(page)
            desktop = page.eval('zenthor.desktop')
            size = (3840, 2160) if ENGINE == 'chromium' else (1920, 1080)
            assert desktop == {'width': size[0], 'height': size[1], 'source': 'screen'}, desktop
            wait_until(lambda: help_open(page), 'the help dialog at start')
            assert 'captured' in page.eval(STATUS)
            if ENGINE == 'chromium':
                page.key('Return')
                # The card's field, away from its moving shape, and its corner marks.
                def card_shown():
                    field = [pixel(page, x, y) for x, y in ((200, 150), (500, 400), (300, 400))]
                    marks = [pixel(page, x, y) for x, y in ((110, 420), (600, 50))]
                    return all(r == 0 and b == 0 and 100 <= g <= 170 for r, g, b in field) and \
                        all(r == 0 and b == 0 and g >= 200 for r, g, b in marks)
                wait_until(card_shown, 'the test card in the picture once the help dialog is closed')
            no_errors(page)

            # The picker is open (it never answers): the other choices do nothing meanwhile.
            page = share(browser, server.url, '() => new Promise(() => {})')
            page.wait_for(f'{STATUS}.includes("Pick a screen")')
            page.click_element('#builtin')
            assert page.eval('zenthor.desktop') is None, 'the built-in desktop chosen while the picker is open'
            assert page.eval('document.getElementById("builtin").getAttribute("aria-disabled")') == 'true'

            # A shared screen whose track ended before its first frame.
            page = share(browser, server.url, 'async () => { const s = document.createElement("canvas")'
                         '.captureStream(0); s.getVideoTracks()[0].stop(); return s; }')
            page.wait_for('zenthor.state === "ready"', timeout=4)  # less than the wait for a frame that may come
            assert 'sent no picture' in page.eval(STATUS)
            assert page.eval('zenthor.desktop.source') == 'builtin'
        if ENGINE != 'chromium':  # what follows is Chromium's own refusing picker and drag and drop
            print('ok: the shared screen as the desktop; inert choices while picking; no frame')
            return

        # The person says no (the fake picker refuses): the page's word on it
        # stays in view until the person goes on.
        with Browser(('--use-fake-ui-for-media-stream=deny', '--use-fake-device-for-media-stream')) as browser:
            page = share(browser, server.url)
            page.wait_for('zenthor.state === "ready"')
            assert page.eval('zenthor.desktop.source') == 'builtin'
            status = page.eval(STATUS)
            assert 'refused or cancelled' in status and 'built-in desktop' in status, status
            assert page.eval('document.fullscreenElement === null')
            page.click_element('#go')
            page.wait_for('zenthor.state === "running"')
            wait_until(lambda: help_open(page), 'the help dialog at start')
            assert page.eval('document.fullscreenElement === document.getElementById("stage")')

        folder = tempfile.TemporaryDirectory(prefix='zenthor-web-')
        picture = os.path.join(folder.name, 'dropped.png')
        write_png(picture, 700, 500, lambda x, y: (x % 256, y % 256, 90))
        with folder, Browser() as browser:
            page = browser.open(server.url)
            page.wait_for('window.zenthor && zenthor.state === "choosing"')
            x, y = page.eval('(() => { const r = document.getElementById("choose").getBoundingClientRect();'
                             ' return [r.left + r.width / 2, r.top + 10]; })()')
            data = {'items': [], 'files': [picture], 'dragOperationsMask': 1}
            for kind in ('dragEnter', 'dragOver', 'drop'):
                page.send('Input.dispatchDragEvent', {'type': kind, 'x': x, 'y': y, 'data': data})
            start_program(page)
            assert page.eval('zenthor.desktop') == {'width': 700, 'height': 500, 'source': 'file'}
            wait_until(lambda: help_open(page), 'the help dialog at start')
            no_errors(page)
    print('ok: the test card as the desktop; inert choices while picking; no frame; a refusal gives the '
          'built-in one after a click; a dropped picture')


if __name__ == '__main__':
    main()
