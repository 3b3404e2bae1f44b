"""Makes the ZIP archives of the install tests, the same bytes for the same
request on every machine that runs it: the Linux test programs start it
directly, the Windows ones under Wine start it on the host. Nothing in an
archive comes from the clock, the file system or chance.

  make_archive.py zip REQUEST.json ARCHIVE   writes ARCHIVE (request below)
  make_archive.py zip64-offsets ARCHIVE      moves every local header offset
                                             into a zip64 extra field
  make_archive.py shift ARCHIVE BYTES        copies the entries BYTES into the
                                             file, behind zip64 end records

A request is either a tree packed as Info-ZIP's `zip <options> ARCHIVE
<members>` packs that tree from inside it:
  {"tree": [{"path", "data" (hex), "mode", "link"}...],
   "options": [...], "members": [...]}
or entries written exactly as given, then `padding` empty "__MACOSX/<n>"
entries:
  {"entries": [{"name", "data" (hex), "deflate", "mode"}...], "padding": n}
"""

import bz2
import json
import struct
import sys
import zlib

# 2024-01-01 00:00:00 as MS-DOS stores it.
DOS_DATE = ((2024 - 1980) << 9) | (1 << 5) | 1
DOS_TIME = 0
MADE_BY_UNIX = (3 << 8) | 30
STORE, DEFLATE, BZIP2 = 0, 8, 12
DOS_FOLDER = 0x10


class Entry:
    def __init__(self, name, data=b'', method=STORE, mode=None, smallest=False,
                 password=None, dos_attributes=0):
        self.name = name.encode('utf-8')
        self.data = data
        self.method = method
        self.mode = mode  # full st_mode; None: no Unix mode at all
        self.smallest = smallest  # stored instead when packing makes it no smaller
        self.password = password
        self.dos_attributes = dos_attributes


def fail(message):
    sys.stderr.write('make_archive: %s\n' % message)
    sys.exit(2)


def pack(method, data):
    if method == DEFLATE:
        packer = zlib.compressobj(6, zlib.DEFLATED, -15)
        return packer.compress(data) + packer.flush()
    if method == BZIP2:
        return bz2.compress(data, 9)
    return data


def zip_crypto(data, password, check_byte):
    """The traditional PKWARE cipher, with a fixed header instead of a random one."""
    keys = [0x12345678, 0x23456789, 0x34567890]

    def crc_byte(crc, byte):
        return ~zlib.crc32(bytes([byte]), ~crc & 0xFFFFFFFF) & 0xFFFFFFFF

    def update(byte):
        keys[0] = crc_byte(keys[0], byte)
        keys[1] = ((keys[1] + (keys[0] & 0xFF)) * 134775813 + 1) & 0xFFFFFFFF
        keys[2] = crc_byte(keys[2], keys[1] >> 24)

    for byte in password.encode('utf-8'):
        update(byte)
    out = bytearray()
    for byte in bytes(range(11)) + bytes([check_byte]) + data:
        temp = (keys[2] | 2) & 0xFFFF
        out.append(byte ^ (((temp * (temp ^ 1)) >> 8) & 0xFF))
        update(byte)
    return bytes(out)


def write_archive(path, entries, force_zip64=False):
    out = bytearray()
    directory = bytearray()
    for entry in entries:
        offset = len(out)
        crc = zlib.crc32(entry.data)
        method = entry.method
        packed = pack(method, entry.data)
        if entry.smallest and (method != STORE and len(packed) >= len(entry.data)):
            method, packed = STORE, entry.data
        flags = 0 if entry.name.isascii() else 0x800
        if entry.password is not None:
            packed = zip_crypto(packed, entry.password, crc >> 24)
            flags |= 1
        needed = {STORE: 10, DEFLATE: 20, BZIP2: 46}[method]
        if force_zip64:
            needed = max(needed, 45)
            sizes = (0xFFFFFFFF, 0xFFFFFFFF)
            local_extra = struct.pack('<HHQQ', 1, 16, len(entry.data), len(packed))
            central_extra = struct.pack('<HHQQQ', 1, 24, len(entry.data), len(packed), offset)
            header_offset = 0xFFFFFFFF
        else:
            sizes = (len(packed), len(entry.data))
            local_extra = central_extra = b''
            header_offset = offset
        out += struct.pack('<IHHHHHIIIHH', 0x04034B50, needed, flags, method, DOS_TIME, DOS_DATE,
                           crc, sizes[0], sizes[1], len(entry.name), len(local_extra))
        out += entry.name + local_extra + packed
        external = ((entry.mode or 0) << 16) | entry.dos_attributes
        directory += struct.pack('<IHHHHHHIIIHHHHHII', 0x02014B50, MADE_BY_UNIX, needed, flags,
                                 method, DOS_TIME, DOS_DATE, crc, sizes[0], sizes[1],
                                 len(entry.name), len(central_extra), 0, 0, 0, external,
                                 header_offset)
        directory += entry.name + central_extra
    count = len(entries)
    directory_at = len(out)
    if len(out) + len(directory) >= 0xFFFFFFFF:
        fail('too large for a test archive')
    out += directory
    if force_zip64 or count >= 0xFFFF:
        record_at = len(out)
        out += struct.pack('<IQHHIIQQQQ', 0x06064B50, 44, 45, 45, 0, 0, count, count,
                           len(directory), directory_at)
        out += struct.pack('<IIQI', 0x07064B50, 0, record_at, 1)
    out += struct.pack('<IHHHHIIH', 0x06054B50, 0, 0, min(count, 0xFFFF), min(count, 0xFFFF),
                       len(directory), directory_at, 0)
    with open(path, 'wb') as f:
        f.write(out)


def parse_options(options):
    """Info-ZIP's options as the tests use them."""
    settings = {'recurse': False, 'method': DEFLATE, 'links': False, 'password': None,
                'zip64': False}
    encrypt = False
    words = iter(options)
    for option in words:
        if option == '-q':
            pass
        elif option == '-r':
            settings['recurse'] = True
        elif option == '-0':
            settings['method'] = STORE
        elif option == '-y':
            settings['links'] = True
        elif option == '-e':
            encrypt = True
        elif option == '-P':
            settings['password'] = next(words, None)
        elif option == '-Z':
            methods = {'store': STORE, 'deflate': DEFLATE, 'bzip2': BZIP2}
            method = next(words, None)
            if method not in methods:
                fail('unknown method for -Z: %s' % method)
            settings['method'] = methods[method]
        elif option == '-fz':
            settings['zip64'] = True
        else:
            fail('option %s is not one the tests use' % option)
    if encrypt and settings['password'] is None:
        fail('-e needs -P: zip would ask for the password')
    if not encrypt:
        settings['password'] = None
    return settings


def components(path):
    return [part for part in path.split('/') if part not in ('', '.')]


def tree_entries(request):
    """The entries zip makes, walking each folder's names in byte order (zip
    takes them in the file system's order, which differs from one disk to
    the next)."""
    settings = parse_options(request['options'])
    nodes = {}  # path components -> item; a folder's item is None
    for item in request['tree']:
        parts = tuple(components(item['path']))
        for depth in range(1, len(parts)):
            nodes.setdefault(parts[:depth], None)
        nodes[parts] = None if item['path'].endswith('/') else item

    def entry(parts):
        name = '/'.join(parts)
        item = nodes[parts]
        if item is None:
            return Entry(name + '/', mode=0o40755, dos_attributes=DOS_FOLDER)
        if item.get('link') is not None:
            if not settings['links']:
                fail('%s is a link: the tests store links with -y' % name)
            return Entry(name, item['link'].encode('utf-8'), settings['method'], 0o120777,
                         smallest=True, password=settings['password'])
        return Entry(name, bytes.fromhex(item['data']), settings['method'],
                     0o100000 | item['mode'], smallest=True, password=settings['password'])

    chosen = []
    seen = set()
    for member in request['members']:
        parts = tuple(components(member))
        if parts and parts not in nodes:
            fail('name not matched: %s' % member)
        if parts and nodes[parts] is not None:
            wanted = [parts]
        else:
            wanted = [parts] if parts else []
            if settings['recurse']:
                wanted += sorted(p for p in nodes if len(p) > len(parts) and p[:len(parts)] == parts)
        for path in wanted:
            if path not in seen:
                seen.add(path)
                chosen.append(entry(path))
    if not chosen:
        fail('nothing to do')
    # zip encrypts no folder.
    for e in chosen:
        if e.name.endswith(b'/'):
            e.password = None
    return chosen, settings['zip64']


def raw_entries(request):
    entries = [Entry(e['name'], bytes.fromhex(e['data']), DEFLATE if e['deflate'] else STORE,
                     e['mode']) for e in request['entries']]
    entries += [Entry('__MACOSX/%d' % i) for i in range(request['padding'])]
    return entries, False


def zip64_directory(path, shift):
    """Rewrites the central directory so that every entry's local header
    offset is given in a zip64 extra field. With a shift the entries are also
    copied that far into the file and the directory after them, behind zip64
    end records; the bytes in between are a hole in the file."""
    data = open(path, 'rb').read()
    end = data.rfind(b'PK\x05\x06')
    count, size, offset = struct.unpack('<HII', data[end + 10:end + 20])
    directory = bytearray()
    at = offset
    for _ in range(count):
        header = bytearray(data[at:at + 46])
        name_length, extra_length, comment_length = struct.unpack('<HHH', header[28:34])
        rest = data[at + 46:at + 46 + name_length + extra_length + comment_length]
        name = rest[:name_length]
        extra = rest[name_length:name_length + extra_length]
        comment = rest[name_length + extra_length:]
        local = struct.unpack('<I', header[42:46])[0]
        extra += struct.pack('<HHQ', 1, 8, local + shift)
        header[30:32] = struct.pack('<H', len(extra))
        header[42:46] = struct.pack('<I', 0xFFFFFFFF)
        directory += header + name + extra + comment
        at += 46 + len(rest)
    if shift == 0:
        tail = bytearray(data[end:])
        tail[12:16] = struct.pack('<I', len(directory))
        open(path, 'wb').write(data[:offset] + directory + tail)
        return
    directory_at = shift + offset
    record_at = directory_at + len(directory)
    with open(path, 'r+b') as f:
        f.truncate(offset)
        f.seek(shift)
        f.write(data[:offset])
        f.write(directory)
        f.write(struct.pack('<IQHHIIQQQQ', 0x06064B50, 44, 45, 45, 0, 0, count, count,
                            len(directory), directory_at))
        f.write(struct.pack('<IIQI', 0x07064B50, 0, record_at, 1))
        f.write(struct.pack('<IHHHHIIH', 0x06054B50, 0, 0, count, count, len(directory),
                            0xFFFFFFFF, 0))


def main(argv):
    if len(argv) == 4 and argv[1] == 'zip':
        request = json.load(open(argv[2], encoding='utf-8'))
        entries, zip64 = tree_entries(request) if 'tree' in request else raw_entries(request)
        write_archive(argv[3], entries, zip64)
    elif len(argv) == 3 and argv[1] == 'zip64-offsets':
        zip64_directory(argv[2], 0)
    elif len(argv) == 4 and argv[1] == 'shift':
        zip64_directory(argv[2], int(argv[3]))
    else:
        fail('usage: see the top of this file')


if __name__ == '__main__':
    main(sys.argv)
