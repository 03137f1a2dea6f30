"""The page's input as the program's: keys 1 to 6 and the panel's buttons
(left and right clicks) run and stop the effects, F1 opens the help dialog,
Alt+Enter leaves and enters full-screen (the Fullscreen API, at a whole
scale), the page then says how to leave it, F5 minimises to the page as it
first stood and its button restores, Escape ends the program and the page
says so. The program takes only its own keys, and only while its screen has
the focus, which shows. Nothing is logged as an error."""
from harness import ENGINE, Browser, Server, help_open, no_errors, pixel, rgb_of, wait_until

FULLSCREEN = 'document.fullscreenElement === document.getElementById("stage")'
FOCUSED = 'document.activeElement === document.getElementById("screen")'
PREVENTED = ('(() => { const seen = window.seenKeys || []; window.seenKeys = []; return seen; })()')

PICTURE = (100, 35, 610, 448)  # where the picture stands on the screen
WALLPAPER = (47, 111, 143)  # the built-in desktop's, in the picture's top left corner
PANEL = {i: (42, 54 + 46 * (i - 1)) for i in range(1, 7)}  # the centres of the effect buttons


def picture(page):
    w, h, rgba = page.canvas_pixels()
    rgb = rgb_of(rgba)
    left, top, right, bottom = PICTURE
    return b''.join(rgb[(y * w + left) * 3:(y * w + right) * 3] for y in range(top, bottom))


def main():
    with Server() as server, Browser() as browser:
        page = browser.open(server.url)
        page.wait_for('window.zenthor && zenthor.state === "choosing"')
        page.click_element('#builtin')
        page.wait_for('zenthor.state === "running"')
        wait_until(lambda: help_open(page), 'the help dialog at start')
        page.key('Return')
        wait_until(lambda: not help_open(page), 'the help dialog closed by Enter')
        page.key('F1')
        wait_until(lambda: help_open(page), 'the help dialog opened by F1')
        page.key('Return')
        wait_until(lambda: not help_open(page), 'the help dialog closed again')

        # The pristine picture: the built-in desktop's wallpaper in its
        # corner (the dialog's place is drawn over once it is gone), still.
        wait_until(lambda: pixel(page, 105, 38) == WALLPAPER, 'the picture drawn once the help dialog is closed')
        previous = None

        def settled():
            nonlocal previous
            now, previous = previous, picture(page)
            return now == previous
        wait_until(settled, 'a still picture')
        pristine = previous

        def runs(what):
            wait_until(lambda: picture(page) != pristine, what)

        def restored(what):
            wait_until(lambda: picture(page) == pristine, what)

        for n in range(1, 7):
            page.key(str(n))
            runs(f'key {n} runs its effect')
            page.key(str(n))
            restored(f'key {n} again stops it and restores the picture')

        page.click_screen(*PANEL[4])
        runs('a left click on the Worm button')
        page.click_screen(*PANEL[4])
        restored('a left click on the running effect\'s button')
        page.click_screen(*PANEL[1], button='right')
        page.click_screen(*PANEL[3], button='right')
        runs('two effects by right clicks')
        page.click_screen(300, 240)
        restored('a click on the picture stops them all')

        # Full-screen: the program started so; Alt+Enter leaves it and takes it again.
        layout = ('(() => { const c = document.getElementById("screen"); return [document.fullscreenElement'
                  ' === document.getElementById("stage"), c.getBoundingClientRect().width, innerWidth, innerHeight];'
                  ' })()')
        assert page.eval(layout)[0], 'the program starts full-screen, and so does the page'
        page.key('Return', alt=True)
        wait_until(lambda: not page.eval(layout)[0], 'Alt+Enter leaves full-screen')

        # Windowed: the browser's keys stay the browser's, the screen's focus shows.
        page.eval('document.addEventListener("keydown", (e) => (window.seenKeys = window.seenKeys || [])'
                  '.push([e.code, e.defaultPrevented])); 0')
        assert page.eval(FOCUSED)
        for name in ('Space', 'PageDown', 'ArrowDown', '1'):
            page.key(name)
        assert page.eval(PREVENTED) == [['Space', False], ['PageDown', False], ['ArrowDown', False],
                                        ['Digit1', True]]
        runs('key 1, while the screen has the focus')
        page.key('1')
        restored('key 1 again')
        page.eval(PREVENTED)
        # Something to take the focus after the screen: from the document's
        # last element Firefox's Tab goes to its own bar, and its window's
        # focus with it, for good under a test's keys.
        page.eval('const b = document.createElement("button"); b.id = "after"; b.textContent = "after";'
                  ' document.body.append(b); 0')
        page.key('Tab')
        # MiniBrowser's window never has the X focus (no window manager):
        # WebKit moves no focus on Tab there, so the screen is left by blur().
        if ENGINE == 'webkit':
            page.eval('document.getElementById("screen").blur()')
        assert not page.eval(FOCUSED), 'Tab leaves the screen'
        page.key('2')
        assert page.eval(PREVENTED) == [['Tab', False], ['Digit2', False]]
        if ENGINE != 'webkit':
            page.key('Tab', shift=True)
            assert page.eval(FOCUSED), 'Shift+Tab comes back to the screen'
            assert page.eval('getComputedStyle(document.getElementById("screen")).outlineStyle') != 'none', \
                'the focus on the screen shows'
        else:
            page.eval('document.getElementById("screen").focus()')
        page.eval('document.getElementById("after").remove()')
        assert page.eval('document.getElementById("screen").getAttribute("aria-label")')
        assert picture(page) == pristine, 'no effect ran while the screen had not the focus'

        page.key('Return', alt=True)

        def whole_scale():
            full, width, inner_w, inner_h = page.eval(layout)
            return full and width == 640 * max(1, min(inner_w // 640, inner_h // 480))
        wait_until(whole_scale, 'Alt+Enter enters full-screen again, at a whole scale')
        note = page.wait_for('(() => { const n = document.getElementById("leave");'
                             ' return !n.hidden && n.checkVisibility() && n.textContent; })()')
        # Without Keyboard Lock (Firefox, WebKit) Escape leaves full-screen with the program.
        locked = page.eval('!!(navigator.keyboard && navigator.keyboard.lock)')
        expected = 'Holding Esc always leaves full screen' if locked else 'Esc: quit (and leave full screen)'
        assert expected in note, note

        # Minimised: the page as it first stood, with one way back.
        page.key('F5')
        page.wait_for('document.fullscreenElement === null && !document.getElementById("minimized").hidden')
        assert page.eval('document.getElementById("stage").hidden')
        page.wait_for('document.activeElement === document.getElementById("restore")', timeout=5)
        page.click_element('#restore')
        page.wait_for(f'{FULLSCREEN} && document.getElementById("minimized").hidden')
        assert page.eval('document.getElementById("screen").checkVisibility()')
        page.eval('document.getElementById("screen").focus()')

        # Full-screen left by the browser's own means: minimised too, and back the same way.
        page.eval('document.exitFullscreen()')
        page.wait_for('!document.getElementById("minimized").hidden && document.getElementById("stage").hidden')
        page.click_element('#restore')
        page.wait_for(f'{FULLSCREEN} && document.getElementById("screen").checkVisibility()')
        page.eval('document.getElementById("screen").focus()')
        page.key('1')
        runs('key 1, after the way back')
        page.key('1')
        restored('key 1 again, after the way back')

        if page.eval('!!document.fullscreenElement && !(navigator.keyboard && navigator.keyboard.lock)'):
            # No Keyboard Lock (Firefox, WebKit): the browser would take Escape
            # to leave full-screen, which minimises the program; a window first.
            page.key('Return', alt=True)
            page.wait_for('!document.fullscreenElement')
        page.key('Escape')
        page.wait_for('zenthor.state === "ended"')
        assert page.eval('zenthor.exitCode') == 0
        assert page.eval('document.getElementById("stage").hidden')
        status = page.eval('document.getElementById("status").textContent')
        assert 'Zenthor has ended (exit code 0)' in status, status
        assert not page.eval('document.getElementById("again").hidden')
        no_errors(page)
    print('ok: keys, clicks, help, full-screen and how to leave it, the browser\'s keys and the focus, '
          'minimise and the end')


if __name__ == '__main__':
    main()
