#!/usr/bin/env python3
"""Makes the demo store's sample games and its catalogue.

    make_games.py --games DIR --catalogue FILE \
                  --base-url https://wexen-games.s3.amazonaws.com/games/

writes the archives into DIR and the catalogue that the store page reads (the
arguments of install_game for each game, with its size and SHA-256) into FILE. Three games, one for each road through an
install:

- Starfield Drift: a ZIP archive of many files whose program opens a small
  window (xmessage) when played;
- Pocket Chess: a single program file that is not an archive;
- Broken Bridge: a ZIP archive damaged after it was packed, so that one of its
  entries fails the archive's own CRC-32 check while unpacking.

The contents come from a fixed seed, so every run makes the same bytes.
"""

import argparse
import hashlib
import io
import json
import os
import random
import zipfile

SCRIPT_MODE = 0o100755 << 16
FILE_MODE = 0o100644 << 16


def game_program(title, message):
    # The player's display is the game's display: xmessage opens a small
    # window there and ends when it is closed.
    return (
        '#!/bin/sh\n'
        f'# {title}: a sample game of the Wexen demo store.\n'
        f'exec xmessage -title "{title}" -center -buttons "Quit:0" -default Quit \\\n'
        f'  "{message}"\n'
    ).encode()


def add(archive, name, data, mode=FILE_MODE, method=zipfile.ZIP_DEFLATED):
    info = zipfile.ZipInfo(name, date_time=(2026, 1, 1, 0, 0, 0))
    info.create_system = 3  # Unix, so that the mode bits count
    info.external_attr = mode
    info.compress_type = method
    archive.writestr(info, data)


def starfield_drift(rng):
    """A many-file game: program, levels, textures and music."""
    buffer = io.BytesIO()
    with zipfile.ZipFile(buffer, 'w') as archive:
        add(archive, 'starfield-drift.sh',
            game_program('Starfield Drift',
                         'Starfield Drift is running. Drift between the stars, then press Quit.'),
            SCRIPT_MODE)
        add(archive, 'README.txt', b'Starfield Drift 1.2.0\nA sample game of the Wexen demo store.\n')
        for level in range(1, 41):
            add(archive, f'data/levels/level-{level:02}.map',
                (f'level {level}\n' + 'star ' * (200 + level * 10)).encode())
        for texture in range(24):
            # Random bytes do not compress: a download of a few megabytes
            # whose progress the page can show.
            add(archive, f'data/textures/nebula-{texture:02}.tex', rng.randbytes(256 * 1024),
                method=zipfile.ZIP_STORED)
        for track in ('title', 'drift', 'finale'):
            add(archive, f'data/music/{track}.ogg', rng.randbytes(512 * 1024),
                method=zipfile.ZIP_STORED)
    return buffer.getvalue()


def pocket_chess():
    """A single program file."""
    return game_program('Pocket Chess', 'Pocket Chess is running. Press Quit to resign.')


def broken_bridge(rng):
    """A ZIP archive one of whose stored entries was damaged after packing."""
    payload = rng.randbytes(64 * 1024)
    buffer = io.BytesIO()
    with zipfile.ZipFile(buffer, 'w') as archive:
        add(archive, 'broken-bridge.sh',
            game_program('Broken Bridge', 'Broken Bridge should never start.'), SCRIPT_MODE)
        add(archive, 'data/bridge.dat', payload, method=zipfile.ZIP_STORED)
    data = bytearray(buffer.getvalue())
    at = bytes(data).find(payload)
    data[at + len(payload) // 2] ^= 0xFF  # the entry's CRC-32 no longer matches
    return bytes(data)


GAMES = [
    {'gameId': 'starfield-drift', 'slug': 'starfield-drift', 'title': 'Starfield Drift',
     'version': '1.2.0', 'file': 'starfield-drift-1.2.0.zip', 'launch': 'starfield-drift.sh',
     'blurb': 'Glide through 40 hand-drawn nebulae. A ZIP archive of 69 files.'},
    {'gameId': 'pocket-chess', 'slug': 'pocket-chess', 'title': 'Pocket Chess',
     'version': '0.9.1', 'file': 'pocket-chess', 'launch': None,
     'blurb': 'Chess in your pocket. One program file, no archive.'},
    {'gameId': 'broken-bridge', 'slug': 'broken-bridge', 'title': 'Broken Bridge',
     'version': '1.0.0', 'file': 'broken-bridge-1.0.0.zip', 'launch': 'broken-bridge.sh',
     'blurb': 'Its archive was damaged after packing: the install shows the error path.'},
]


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument('--games', required=True)
    parser.add_argument('--catalogue', required=True)
    parser.add_argument('--base-url', required=True)
    args = parser.parse_args()
    rng = random.Random(16)
    contents = {
        'starfield-drift': starfield_drift(rng),
        'pocket-chess': pocket_chess(),
        'broken-bridge': broken_bridge(rng),
    }
    os.makedirs(args.games, exist_ok=True)
    catalogue = []
    for game in GAMES:
        data = contents[game['gameId']]
        with open(os.path.join(args.games, game['file']), 'wb') as f:
            f.write(data)
        entry = {key: game[key] for key in ('gameId', 'slug', 'title', 'version', 'blurb')}
        entry['url'] = args.base_url + game['file']
        entry['size'] = len(data)
        entry['sha256'] = hashlib.sha256(data).hexdigest()
        if game['launch']:
            entry['launch'] = game['launch']
        catalogue.append(entry)
    with open(args.catalogue, 'w') as f:
        json.dump(catalogue, f, indent=2)
        f.write('\n')


if __name__ == '__main__':
    main()
