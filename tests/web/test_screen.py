"""The canvas against the recorder: the same picture and the same input give
the same screen, pixel for pixel, wherever the program is at rest (the help
dialog at start, the pristine picture once it is closed, BlueDeath, the
pristine picture again after a click on it); and while all six effects run,
Stress's moves among them, every draw leaves on the canvas the program's
whole frame as it was when the draw took it, and every frame the program
presents reaches the staging image whole. Also: no pointer of the module
below 64 KiB, and nothing logged as an error."""
import os
import tempfile

from harness import Browser, Server, canvas_equals, choose_file, no_errors, recorded_frames, start_program, write_png


def desktop(x, y):
    # Four flat quadrants with a soft ramp inside each, so the shrink's
    # filtering shows in every pixel.
    base = [(200, 40, 40), (40, 180, 60), (30, 60, 200), (230, 210, 50)][(y >= 450) * 2 + (x >= 600)]
    return (base[0], (base[1] + x // 8) % 256, (base[2] + y // 8) % 256)


def main():
    with tempfile.TemporaryDirectory(prefix='zenthor-web-') as folder:
        run(folder)


def run(folder):
    picture = os.path.join(folder, 'desktop.png')
    write_png(picture, 1200, 900, desktop)
    # Frames at 0.5, 1.5, 2.5 and 3.5 s: help, pristine, BlueDeath, pristine.
    help_frame, pristine, bluedeath, clicked = recorded_frames(
        picture, '1 Return; 2 6; 3 click 350,240', seconds=4, start=0.5)
    assert clicked == pristine and bluedeath != pristine and help_frame != pristine

    with Server() as server, Browser() as browser:
        page = browser.open(server.url)
        page.wait_for('window.zenthor && zenthor.state === "choosing"')
        choose_file(page, picture)
        start_program(page)
        assert page.eval('[zenthor.desktop.width, zenthor.desktop.height, zenthor.desktop.source]') == \
            [1200, 900, 'file']
        low = page.eval('zenthor.lowestAddress')
        assert low >= 0x10000, f'the module uses memory at {low:#x}, below 64 KiB'

        canvas_equals(page, help_frame, 'the help dialog at start')
        page.key('Return')
        canvas_equals(page, pristine, 'the picture once the help dialog is closed')
        page.key('6')
        canvas_equals(page, bluedeath, 'BlueDeath')
        page.click_screen(350, 240)
        canvas_equals(page, pristine, 'the picture after a click on it')
        in_motion(page)
        no_errors(page)
    print('ok: help, pristine, BlueDeath and the click equal the recorder\'s frames; '
          'every draw in motion equals the program\'s frame')


# The effects' buttons on the panel, Stress first.
BUTTONS = [(43, 54), (43, 101), (43, 149), (43, 195), (43, 242), (43, 289)]


def in_motion(page):
    page.eval('Module._zenthor_web_check(1), zenthor.checking = true')
    page.key('1')
    for x, y in BUTTONS[1:]:
        page.click_screen(x, y, button='right')
    page.wait_for('zenthor.checkedDraws >= 60', timeout=30)
    checked, wrong, presents = page.eval(
        '[zenthor.checkedDraws, zenthor.wrongDraws, Module._zenthor_web_wrong_presents()]')
    page.eval('zenthor.checking = false, Module._zenthor_web_check(0)')
    assert presents == 0, f'{presents} frames of the program reached the staging image otherwise than drawn'
    assert wrong == 0, f'{wrong} of {checked} draws left the canvas otherwise than the program drew it'


if __name__ == '__main__':
    main()
