"""The window carries the class icon "ZENTHOR" for the window manager: its
_NET_WM_ICON holds the 48 x 48 and the 16 x 16 image at once, each a green
face on a transparent ground."""

import xsession
from checks import fail


def icons_of(x, win):
    out = x.run(["xprop", "-id", str(win), "-notype", "-f", "_NET_WM_ICON", "32c", "_NET_WM_ICON"])
    _, _, values = out.partition("=")
    try:
        data = [int(v) for v in values.replace("\n", " ").split(",")]
    except ValueError:
        fail("the window has no _NET_WM_ICON: %r" % out.strip()[:120])
    images, i = {}, 0
    while i + 2 <= len(data):
        w, h = data[i], data[i + 1]
        images[(w, h)] = data[i + 2:i + 2 + w * h]
        i += 2 + w * h
    return images


def check(x, exe):
    app = x.start([exe])
    win = x.wait_window("Zenthor", app)
    images = icons_of(x, win)
    if sorted(images) != [(16, 16), (48, 48)]:
        fail("_NET_WM_ICON holds %s, expected 48x48 and 16x16" % sorted(images))
    for (w, h), pixels in images.items():
        opaque = [p for p in pixels if p >> 24]
        green = [p for p in opaque if (p >> 8) & 0xFF > max((p >> 16) & 0xFF, p & 0xFF)]
        if pixels[0] >> 24 or len(opaque) < w * h // 3 or len(green) < len(opaque) // 3:
            fail("the %dx%d icon is not a green face on a transparent ground" % (w, h))


if __name__ == "__main__":
    xsession.main(check, picture=False)
