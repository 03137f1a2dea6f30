"""The page's fonts, cut down at build time, still draw every text of the
program: each string of the compiled resources (string tables and dialog
texts, read from the .res the resource compiler wrote, not from the script)
and the printable ASCII range has a real glyph in each embedded face.

    /usr/bin/python3 check_fonts.py BUILD/web     (fontTools is Debian's)
"""
import os
import struct
import sys

from fontTools.ttLib import TTFont

RT_DIALOG, RT_STRING = 5, 6


def resources(data):
    """(type, data) of each resource of a .res file."""
    at = 0
    while at + 8 <= len(data):
        size, header = struct.unpack_from('<II', data, at)
        kind = struct.unpack_from('<HH', data, at + 8)
        yield (kind[1] if kind[0] == 0xFFFF else None), data[at + header:at + header + size]
        at += header + size
        at += -at % 4


def sz_or_ord(data, at):
    """A name or number of a dialog template: (text or None, next offset)."""
    if struct.unpack_from('<H', data, at)[0] == 0xFFFF:
        return None, at + 4
    end = at
    while data[end:end + 2] != b'\0\0':
        end += 2
    return data[at:end].decode('utf-16-le'), end + 2


def dialog_texts(data):
    """The caption, the face name and each control's text of a DIALOGEX template."""
    version, signature = struct.unpack_from('<HH', data, 0)
    assert (version, signature) == (1, 0xFFFF), 'a DIALOGEX template'
    style, count = struct.unpack_from('<I', data, 12)[0], struct.unpack_from('<H', data, 16)[0]
    at = 26
    _, at = sz_or_ord(data, at)  # menu
    _, at = sz_or_ord(data, at)  # class
    caption, at = sz_or_ord(data, at)
    texts = [caption]
    if style & 0x40:  # DS_SETFONT: size, weight, italic, charset, face
        at += 6
        face, at = sz_or_ord(data, at)
    for _ in range(count):
        at += -at % 4
        at += 24  # help id, styles, position, size, id
        _, at = sz_or_ord(data, at)  # class
        text, at = sz_or_ord(data, at)
        texts.append(text)
        extra = struct.unpack_from('<H', data, at)[0]
        at += 2 + extra
    return [t for t in texts if t]


def string_table(data):
    at, out = 0, []
    while at < len(data):
        n = struct.unpack_from('<H', data, at)[0]
        out.append(data[at + 2:at + 2 + 2 * n].decode('utf-16-le'))
        at += 2 + 2 * n
    return [s for s in out if s]


def missing(font_path, text):
    font = TTFont(font_path)
    cmap = font.getBestCmap()
    glyf = font['glyf']
    gone = set()
    for c in set(text):
        name = cmap.get(ord(c))
        if name is None or name == '.notdef' or (not c.isspace() and glyf[name].numberOfContours == 0):
            gone.add(c)
    return gone


def main():
    build = sys.argv[1]
    with open(os.path.join(build, 'zenthor.res'), 'rb') as f:
        res = f.read()
    texts = []
    for kind, data in resources(res):
        if kind == RT_STRING:
            texts += string_table(data)
        elif kind == RT_DIALOG:
            texts += dialog_texts(data)
    assert any('ů' in t for t in texts) and any('Disk' in t for t in texts), texts  # the parse found them
    text = ''.join(texts) + ''.join(chr(c) for c in range(0x20, 0x7F))
    fonts = os.path.join(build, 'fonts')
    faces = sorted(os.listdir(fonts))
    assert len(faces) == 3, faces
    for face in faces:
        gone = missing(os.path.join(fonts, face), text)
        assert not gone, f'{face} has no glyph for {"".join(sorted(gone))!r}'
    print(f'ok: {len(texts)} resource strings and ASCII drawn by each of {", ".join(faces)}')


if __name__ == '__main__':
    main()
