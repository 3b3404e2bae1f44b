"""Writes the benchmark's archives into the given folder.

small.zip   about 20,000 files of 1 to 96 KiB, about 1 GiB, deflate
large.zip   4 files of 512 MiB, deflate
stored.zip  the same 4 files, stored (zip -0)
million-empty.zip
            1,000,000 empty files in 1,000 folders and a game.exe, stored,
            zip64 (written directly: zip itself takes many minutes for it)

The contents are half random, half repetitive, so that deflate has work to
do and roughly halves the size, as it does for a game's assets. Every archive
holds a game.exe so that the launcher finds a program to start.
"""
import os
import random
import shutil
import struct
import subprocess
import sys
import zlib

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


def write_million_empty(archive, count=1000000, per_folder=1000):
    """Stored entries written record by record, with zip64 end records."""
    directory = bytearray()
    offset = 0
    with open(archive, 'wb') as f:
        def add(name, data):
            nonlocal offset
            encoded = name.encode()
            crc = zlib.crc32(data)
            local = struct.pack('<IHHHHHIIIHH', 0x04034b50, 20, 0, 0, 0, 0, crc, len(data),
                                len(data), len(encoded), 0) + encoded + data
            f.write(local)
            directory.extend(struct.pack('<IHHHHHHIIIHHHHHII', 0x02014b50, (3 << 8) | 20, 20, 0,
                                         0, 0, 0, crc, len(data), len(data), len(encoded), 0, 0,
                                         0, 0, 0o100644 << 16, offset) + encoded)
            offset += len(local)

        add('game.exe', b'MZ')
        for i in range(count):
            add('data/%03d/%06d.asset' % (i // per_folder, i), b'')
        entries = count + 1
        f.write(directory)
        end = offset + len(directory)
        f.write(struct.pack('<IQHHIIQQQQ', 0x06064b50, 44, 45, 45, 0, 0, entries, entries,
                            len(directory), offset))
        f.write(struct.pack('<IIQI', 0x07064b50, 0, end, 1))
        f.write(struct.pack('<IHHHHIIH', 0x06054b50, 0, 0, 0xFFFF, 0xFFFF, 0xFFFFFFFF,
                            0xFFFFFFFF, 0))


def main(work, kinds):
    if 'million-empty' in kinds:
        write_million_empty(os.path.join(work, 'million-empty.zip'))
    if 'small' not in kinds and not {'large', 'stored'} & set(kinds):
        return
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
    if 'small' in kinds:
        zip_folder(small, os.path.join(work, 'small.zip'), '-6')
    shutil.rmtree(small)
    if not {'large', 'stored'} & set(kinds):
        return

    large = os.path.join(work, 'large-src')
    os.makedirs(large)
    with open(os.path.join(large, 'game.exe'), 'wb') as f:
        f.write(b'MZ' + content(64 * 1024, rng))
    for i in range(4):
        with open(os.path.join(large, 'pack%d.pak' % i), 'wb') as f:
            for _ in range(512 // 8):
                f.write(content(8 * MIB, rng))
    if 'large' in kinds:
        zip_folder(large, os.path.join(work, 'large.zip'), '-6')
    if 'stored' in kinds:
        zip_folder(large, os.path.join(work, 'stored.zip'), '-0')
    shutil.rmtree(large)


if __name__ == '__main__':
    main(sys.argv[1], sys.argv[2:] or ['small', 'large', 'stored', 'million-empty'])
