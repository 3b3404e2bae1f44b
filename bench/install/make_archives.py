"""Writes the benchmark's archives into the given folder.

small.zip   about 20,000 files of 1 to 96 KiB, about 1 GiB, deflate
large.zip   4 files of 512 MiB, deflate
stored.zip  the same 4 files, stored (zip -0)

The contents are half random, half repetitive, so that deflate has work to
do and roughly halves the size, as it does for a game's assets. Every archive
holds a game.exe so that the launcher finds a program to start.
"""
import os
import random
import shutil
import subprocess
import sys

MIB = 1024 * 1024


def content(size, rng):
    out = bytearray()
    while len(out) < size:
        chunk = min(8192, size - len(out))
        half = chunk // 2
        out += os.urandom(half)
        out += bytes([rng.randrange(256)]) * (chunk - half)
    return bytes(out)


def zip_folder(folder, archive, level):
    subprocess.run(['zip', '-q', '-r', level, archive, '.'], cwd=folder, check=True)


def main(work):
    rng = random.Random(9)
    small = os.path.join(work, 'small-src')
    os.makedirs(small)
    with open(os.path.join(small, 'game.exe'), 'wb') as f:
        f.write(b'MZ' + content(64 * 1024, rng))
    for i in range(20000):
        folder = os.path.join(small, 'data', '%03d' % (i // 100))
        os.makedirs(folder, exist_ok=True)
        with open(os.path.join(folder, '%05d.asset' % i), 'wb') as f:
            f.write(content(rng.randrange(1024, 96 * 1024), rng))
    zip_folder(small, os.path.join(work, 'small.zip'), '-6')
    shutil.rmtree(small)

    large = os.path.join(work, 'large-src')
    os.makedirs(large)
    with open(os.path.join(large, 'game.exe'), 'wb') as f:
        f.write(b'MZ' + content(64 * 1024, rng))
    for i in range(4):
        with open(os.path.join(large, 'pack%d.pak' % i), 'wb') as f:
            for _ in range(512 // 8):
                f.write(content(8 * MIB, rng))
    zip_folder(large, os.path.join(work, 'large.zip'), '-6')
    zip_folder(large, os.path.join(work, 'stored.zip'), '-0')
    shutil.rmtree(large)


if __name__ == '__main__':
    main(sys.argv[1])
