#!/usr/bin/python3
"""Finishes the built site: the service worker from its template, with the
site's version (a hash of every other file) and the list of files it keeps
for offline use, then a gzip and a brotli copy of each file beside it, for
hosts that serve precompressed files (tools/serve-web does).

    tools/finish-site.py SITE SW_TEMPLATE
"""
import gzip
import hashlib
import json
import os
import sys

import brotli

WORKER = 'sw.js'
COMPRESSED = ('.gz', '.br')


def site_files(site):
    """The site's own files (not the worker, not the compressed copies), sorted."""
    return sorted(name for name in os.listdir(site)
                  if os.path.isfile(os.path.join(site, name)) and name != WORKER and not name.endswith(COMPRESSED))


def version_of(site, names):
    digest = hashlib.sha256()
    for name in names:
        with open(os.path.join(site, name), 'rb') as f:
            digest.update(name.encode() + b'\0' + f.read() + b'\0')
    return digest.hexdigest()[:16]


def write_if_changed(path, data):
    try:
        with open(path, 'rb') as f:
            if f.read() == data:
                return
    except FileNotFoundError:
        pass
    with open(path + '.tmp', 'wb') as f:
        f.write(data)
    os.replace(path + '.tmp', path)


def compress(path):
    with open(path, 'rb') as f:
        data = f.read()
    for suffix, pack in (('.gz', lambda d: gzip.compress(d, 9, mtime=0)),
                         ('.br', lambda d: brotli.compress(d, quality=11))):
        copy = path + suffix
        if os.path.exists(copy) and os.path.getmtime(copy) >= os.path.getmtime(path):
            continue
        packed = pack(data)
        if len(packed) > 0.9 * len(data):  # a PNG: nothing to gain
            continue
        with open(copy, 'wb') as f:
            f.write(packed)


def main():
    site, template = sys.argv[1], sys.argv[2]
    names = site_files(site)
    with open(template, encoding='utf-8') as f:
        worker = f.read()
    worker = worker.replace('@SITE_VERSION@', version_of(site, names))
    worker = worker.replace('@SITE_FILES@', json.dumps(['./'] + names))
    write_if_changed(os.path.join(site, WORKER), worker.encode())
    for name in names + [WORKER]:
        compress(os.path.join(site, name))
    # Copies whose file is gone would be served as that file.
    for name in os.listdir(site):
        if name.endswith(COMPRESSED) and not os.path.exists(os.path.join(site, name[:-3])):
            os.remove(os.path.join(site, name))


if __name__ == '__main__':
    main()
