"""The .exe is stripped and carries no time of its own, so that the same
sources give the same bytes: the COFF header's time stamp is zero, it has no
symbol table, and no section holds debugging information.

    test_exe_header.py ZENTHOR_EXE
"""

import struct
import sys


def main():
    data = open(sys.argv[1], "rb").read()
    failures = []
    pe = struct.unpack_from("<I", data, 0x3C)[0]
    if data[pe:pe + 4] != b"PE\0\0":
        failures.append("no PE signature")
    else:
        _, sections, stamp, symbols, count, optional, _ = struct.unpack_from("<HHIIIHH", data, pe + 4)
        if stamp:
            failures.append("the header's time stamp is %d, not 0" % stamp)
        if symbols or count:
            failures.append("a symbol table of %d entries (not stripped)" % count)
        table = pe + 24 + optional
        names = [data[table + 40 * i:table + 40 * i + 8].rstrip(b"\0").decode(errors="replace")
                 for i in range(sections)]
        # A long name ("/4") points into the symbols' string table: debugging sections have those.
        debug = [n for n in names if n.startswith((".debug", "/"))]
        if debug:
            failures.append("debugging sections: %s" % ", ".join(debug))
    for f in failures:
        print("FAIL test_exe_header.py: " + f, file=sys.stderr)
    if failures:
        sys.exit(1)
    print("PASS test_exe_header.py")


if __name__ == "__main__":
    main()
