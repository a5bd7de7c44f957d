#!/usr/bin/env python3
"""Fills a fuzz target's seed folder from test fixtures.

make_seeds.py OUT_DIR FILE... copies each FILE; a FILE written as hex:PATH is a fixture that
holds bytes as hex text (lines starting with # are comments): its first hex line becomes the
seed. The folder is emptied first, so a fixture dropped from the list leaves no seed behind.
"""
import os
import shutil
import sys


def hex_seed(path):
    with open(path, encoding="ascii") as text:
        for line in text:
            line = line.strip()
            if line and not line.startswith("#"):
                return bytes.fromhex(line)
    raise SystemExit(f"{path}: no hex line")


def main():
    if len(sys.argv) < 2:
        raise SystemExit("usage: make_seeds.py OUT_DIR [FILE | hex:FILE]...")
    out = sys.argv[1]
    shutil.rmtree(out, ignore_errors=True)
    os.makedirs(out)
    for number, item in enumerate(sys.argv[2:]):
        is_hex = item.startswith("hex:")
        path = item[4:] if is_hex else item
        # The number keeps two fixtures of one name from different folders apart.
        target = os.path.join(out, f"{number:03d}-{os.path.basename(path)}")
        if is_hex:
            with open(target, "wb") as seed:
                seed.write(hex_seed(path))
        else:
            shutil.copyfile(path, target)


if __name__ == "__main__":
    main()
