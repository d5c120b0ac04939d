#!/usr/bin/env python3
"""Packs the example sync servers into a zip that is byte for byte the same on every build.

`cmake -E tar --format=zip` stores each file's access and change times beside the fixed
modification time, so its output changes with every checkout; this writes sorted entries
with one fixed time stamp and fixed permissions instead.

    pack_sync_example.py <sync-server-example folder> <output zip>
"""
import os
import sys
import zipfile

STAMP = (2024, 1, 1, 0, 0, 0)
# Folders a server run in place leaves behind (its data) are not part of the example.
SKIPPED_DIRS = {"data", "php-data", "node_modules"}


def example_files(root):
    out = []
    for folder, dirs, files in os.walk(root):
        dirs[:] = [d for d in dirs if d not in SKIPPED_DIRS and not d.startswith(".")]
        for name in files:
            if not name.startswith("."):
                out.append(os.path.relpath(os.path.join(folder, name), root).replace(os.sep, "/"))
    return sorted(out)


def main():
    root, output = sys.argv[1], sys.argv[2]
    os.makedirs(os.path.dirname(os.path.abspath(output)), exist_ok=True)
    part = output + ".part"
    with zipfile.ZipFile(part, "w") as archive:
        for name in example_files(root):
            info = zipfile.ZipInfo(name, STAMP)
            info.compress_type = zipfile.ZIP_DEFLATED
            info.create_system = 3
            info.external_attr = 0o100644 << 16
            with open(os.path.join(root, name), "rb") as f:
                archive.writestr(info, f.read(), compresslevel=9)
    os.replace(part, output)


if __name__ == "__main__":
    main()
