#!/usr/bin/python3
"""Cuts the page's fonts down to the characters the program can draw: the
printable ASCII range (the effects' own text, the metrics' sample letters)
and every character of the resource script's strings. Outlines, hinting and
metrics stay as they are, so a glyph is drawn as from the full font.

    tools/subset-fonts.py RC OUTDIR FONT...    (writes OUTDIR/<name of FONT>)
"""
import os
import re
import sys

from fontTools import subset


def rc_characters(path):
    """The characters of every string literal in a resource script ("" is a quote)."""
    with open(path, encoding='utf-8') as f:
        text = f.read()
    text = re.sub(r'^\s*//.*$', '', text, flags=re.M)
    return {c for literal in re.findall(r'"((?:[^"]|"")*)"', text) for c in literal.replace('""', '"')}


def characters(rc):
    return {chr(c) for c in range(0x20, 0x7F)} | {c for c in rc_characters(rc) if c >= ' '}


def main():
    rc, out, fonts = sys.argv[1], sys.argv[2], sys.argv[3:]
    wanted = sorted(ord(c) for c in characters(rc))
    os.makedirs(out, exist_ok=True)
    options = subset.Options()
    options.name_IDs = ['*']
    options.name_languages = ['*']
    options.notdef_outline = True
    options.hinting = True
    options.legacy_kern = True
    options.prune_unicode_ranges = False
    options.layout_features = ['*']
    options.drop_tables += ['FFTM']  # the font editor's time stamps
    for font_path in fonts:
        font = subset.load_font(font_path, options)
        subsetter = subset.Subsetter(options)
        subsetter.populate(unicodes=wanted)
        subsetter.subset(font)
        subset.save_font(font, os.path.join(out, os.path.basename(font_path)), options)


if __name__ == '__main__':
    main()
