"""The page on screens of every size. A phone 320 px wide: the choices and
the program's screen fit, a tap is a left click and a long press a right
click (the panel's toggle), and the page says so. A 4K screen: the window
is shown at a whole scale there too. Pictures smaller than the program's
640 x 480 screen (and an SVG) give a desktop of at least that size, so the
program's full-screen starts."""
import os
import tempfile

from harness import (ENGINE, Browser, Server, choose_file, help_open, no_errors, pixel, start_program,
                     wait_until, write_png)
from test_input import PANEL, picture

FULL = 'document.fullscreenElement === document.getElementById("stage")'
SCREEN_BOX = ('(() => { const r = document.getElementById("screen").getBoundingClientRect();'
              ' return [r.left, r.right, innerWidth]; })()')


def settled(page):
    previous = None

    def still():
        nonlocal previous
        now, previous = previous, picture(page)
        return now == previous
    wait_until(still, 'a still picture')
    return previous


def phone(browser, url):
    page = browser.open()
    page.set_viewport(320, 640, touch=True)
    page.navigate(url)
    page.wait_for('window.zenthor && zenthor.state === "choosing"')
    for choice in ('share', 'pick', 'builtin'):
        left, right, width = page.eval(f'(() => {{ const r = document.getElementById("{choice}")'
                                       '.getBoundingClientRect(); return [r.left, r.right, innerWidth]; })()')
        assert 0 <= left and right <= width, f'{choice} at {left}..{right} of {width}'
    keys = page.eval('document.getElementById("keys").textContent')
    assert 'tap' in keys and 'long press' in keys, keys
    x, y = page.eval('(() => { const r = document.getElementById("builtin").getBoundingClientRect();'
                     ' return [r.left + r.width / 2, r.top + r.height / 2]; })()')
    page.tap(x, y)
    start_program(page)
    wait_until(lambda: help_open(page), 'the help dialog at start')
    left, right, width = page.eval(SCREEN_BOX)
    assert 0 <= left and right <= width, f'the screen at {left}..{right} of {width}'
    page.key('Return')
    wait_until(lambda: not help_open(page), 'the help dialog closed')
    if ENGINE == 'webkit':  # WebKitWebDriver's touch arrives as a mouse: a long press would be a left click
        page.close()
        return
    pristine = settled(page)
    page.tap_screen(*PANEL[4])
    wait_until(lambda: picture(page) != pristine, 'a tap on the Worm button')
    page.tap_screen(*PANEL[4])
    wait_until(lambda: picture(page) == pristine, 'a tap on the running effect\'s button')
    page.tap_screen(*PANEL[1], hold=0.8)
    page.tap_screen(*PANEL[3], hold=0.8)
    wait_until(lambda: picture(page) != pristine, 'two effects by long presses')
    page.tap_screen(300, 240)
    wait_until(lambda: picture(page) == pristine, 'a tap on the picture stops them all')
    no_errors(page)
    page.close()


def four_k(browser, url):
    page = browser.open()
    page.set_viewport(3840, 2160)
    page.navigate(url)
    page.wait_for('window.zenthor && zenthor.state === "choosing"')
    page.click_element('#builtin')
    page.wait_for(f'zenthor.state === "running" && {FULL}')
    wait_until(lambda: help_open(page), 'the help dialog at start')
    page.key('Return')
    wait_until(lambda: not help_open(page), 'the help dialog closed')
    page.key('Return', alt=True)
    page.wait_for('!document.fullscreenElement')
    shown = 'document.getElementById("screen").getBoundingClientRect().width / document.getElementById("screen").width'
    scale = page.wait_for(f'(() => {{ const s = {shown}; return s >= 4 && Number.isInteger(s) && s; }})()')
    assert page.eval('getComputedStyle(document.getElementById("screen")).imageRendering') == 'pixelated', scale
    no_errors(page)
    page.close()


def small_pictures(browser, url, folder):
    cases = [('320 x 240 PNG', 'small.png', (320, 240)), ('639 x 479 PNG', 'nearly.png', (639, 479)),
             ('200 x 100 SVG', 'drawing.svg', None)]
    write_png(os.path.join(folder, 'small.png'), 320, 240, lambda x, y: (x % 256, y, 120))
    write_png(os.path.join(folder, 'nearly.png'), 639, 479, lambda x, y: (200, x % 256, y % 256))
    with open(os.path.join(folder, 'drawing.svg'), 'w') as f:
        f.write('<svg xmlns="http://www.w3.org/2000/svg" width="200" height="100">'
                '<rect width="200" height="100" fill="#3a7"/><circle cx="100" cy="50" r="40" fill="#fc3"/></svg>')
    for what, name, _ in cases:
        page = browser.open(url)
        page.wait_for('window.zenthor && zenthor.state === "choosing"')
        choose_file(page, os.path.join(folder, name))
        start_program(page)
        assert page.eval('zenthor.desktop') == {'width': 640, 'height': 480, 'source': 'file'}, what
        page.wait_for(FULL)
        wait_until(lambda: help_open(page), f'{what}: the help dialog, full-screen')
        assert page.eval('document.getElementById("screen").width') == 640, what
        # The picture fills the desktop's middle row: scaled up, not a small one on black.
        behind_help = pixel(page, 546, 241)  # the picture is not drawn while the dialog is open
        page.key('Return')
        wait_until(lambda: pixel(page, 546, 241) != behind_help, f'{what}: the picture drawn')
        assert sum(pixel(page, 546, 241)) > 60, f"{what}: black where the desktop's right quarter is"
        no_errors(page)
        page.close()


def main():
    with Server() as server, Browser() as browser, tempfile.TemporaryDirectory(prefix='zenthor-web-') as folder:
        phone(browser, server.url)
        four_k(browser, server.url)
        small_pictures(browser, server.url, folder)
    print('ok: a phone\'s width with taps and long presses; 4K at a whole scale; small pictures and SVG')


if __name__ == '__main__':
    main()
