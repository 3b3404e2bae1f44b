#!/usr/bin/env python3
"""Test web server for the launcher's end-to-end tests.

Runs inside the test's network namespace: https on port 443 (the store and
the other built-in hosts, told apart by the Host header) and plain http on a
port chosen by the system (for local development addresses). Serves files
from ROOT/site/<host>/<path>, falling back to ROOT/site/_any/<path>. Logs every
request as one JSON line in ROOT/requests.jsonl and stores what a page posts
to /report/<name> in ROOT/reports/<name>.json. ROOT/behaviour.json (read per
request) changes answers: {"head": [503, 200], "head_delay": 5} gives the
statuses of successive HEAD requests (the last one repeats) and a delay in
seconds before answering HEAD; {"rate": {"/games/": 2000000}} sends the bodies
of files whose path starts with a prefix at that many bytes a second, so that a
page's download progress can be watched; {"get_delay": {"/path": 2}} delays the
answer to GET of that path (without its query) by that many seconds; {"redirect":
{"/path": "address"}} answers GET of that path with a 302 to the address. A
client that hangs up during a delay gets no answer; ROOT/head_hang_ups.jsonl
records when its HEAD arrived and when it hung up, which times the client's own
give-up however slowly its window follows.
"""

import argparse
import json
import os
import select
import ssl
import threading
import time
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer

LOCK = threading.Lock()
HEAD_COUNT = [0]
TYPES = {'.html': 'text/html; charset=utf-8', '.js': 'text/javascript',
         '.css': 'text/css', '.zip': 'application/zip', '.json': 'application/json',
         '.svg': 'image/svg+xml'}


class Handler(BaseHTTPRequestHandler):
    root = '.'
    protocol_version = 'HTTP/1.1'

    def log_message(self, *args):
        pass

    def behaviour(self):
        try:
            with open(os.path.join(self.root, 'behaviour.json')) as f:
                return json.load(f)
        except (OSError, ValueError):
            return {}

    def host(self):
        host = self.headers.get('Host', '')
        return host.rsplit(':', 1)[0] if not host.endswith(']') else host

    def log_request_line(self):
        entry = {'method': self.command, 'host': self.headers.get('Host', ''),
                 'path': self.path, 'user_agent': self.headers.get('User-Agent'),
                 'scheme': 'https' if isinstance(self.connection, ssl.SSLSocket) else 'http',
                 'time': time.time()}
        self.append_line('requests.jsonl', entry)
        return entry['time']

    def append_line(self, name, entry):
        with LOCK:
            with open(os.path.join(self.root, name), 'a') as f:
                f.write(json.dumps(entry) + '\n')

    def wait_unless_hung_up(self, seconds):
        """Waits `seconds`; returns True as soon as the client closes the connection."""
        deadline = time.monotonic() + seconds
        while True:
            remaining = deadline - time.monotonic()
            if remaining <= 0:
                return False
            readable, _, _ = select.select([self.connection], [], [], remaining)
            if not readable:
                continue
            try:
                data = self.connection.recv(1)
            except ssl.SSLWantReadError:
                continue
            except OSError:
                return True
            if not data:
                return True

    def file_for(self):
        path = self.path.split('?', 1)[0].split('#', 1)[0]
        if path.endswith('/'):
            path += 'index.html'
        parts = [p for p in path.split('/') if p not in ('', '.', '..')]
        for site in (self.host(), '_any'):
            candidate = os.path.join(self.root, 'site', site, *parts)
            if os.path.isfile(candidate):
                return candidate
        return None

    def send_plain(self, status, body=b'', content_type='text/plain'):
        self.send_response(status)
        self.send_header('Content-Type', content_type)
        self.send_header('Content-Length', str(len(body)))
        self.send_header('Cache-Control', 'no-store')
        self.end_headers()
        if self.command != 'HEAD':
            self.wfile.write(body)

    def do_HEAD(self):
        arrived = self.log_request_line()
        behaviour = self.behaviour()
        with LOCK:
            index = HEAD_COUNT[0]
            HEAD_COUNT[0] += 1
        statuses = behaviour.get('head', [200])
        status = statuses[min(index, len(statuses) - 1)]
        delay = behaviour.get('head_delay', 0)
        if delay and self.wait_unless_hung_up(delay):
            self.append_line('head_hang_ups.jsonl',
                             {'path': self.path, 'arrived': arrived, 'closed': time.time()})
            self.close_connection = True
            return
        self.send_plain(status)

    def do_GET(self):
        self.log_request_line()
        delay = self.behaviour().get('get_delay', {}).get(self.path.split('?', 1)[0], 0)
        if delay and self.wait_unless_hung_up(delay):
            self.close_connection = True
            return
        location = self.behaviour().get('redirect', {}).get(self.path.split('?', 1)[0])
        if location:
            self.send_response(302)
            self.send_header('Location', location)
            self.send_header('Content-Length', '0')
            self.end_headers()
            return
        name = self.file_for()
        if name is None:
            self.send_plain(404, b'not found')
            return
        with open(name, 'rb') as f:
            body = f.read()
        content_type = TYPES.get(os.path.splitext(name)[1], 'application/octet-stream')
        rate = self.rate_for(self.path)
        if rate:
            self.send_paced(body, content_type, rate)
        else:
            self.send_plain(200, body, content_type)

    def rate_for(self, path):
        for prefix, rate in self.behaviour().get('rate', {}).items():
            if path.startswith(prefix) and rate > 0:
                return rate
        return 0

    def send_paced(self, body, content_type, rate):
        """Sends `body` at about `rate` bytes a second, in tenth-second pieces."""
        self.send_response(200)
        self.send_header('Content-Type', content_type)
        self.send_header('Content-Length', str(len(body)))
        self.send_header('Cache-Control', 'no-store')
        self.end_headers()
        piece = max(1, rate // 10)
        started = time.monotonic()
        try:
            for offset in range(0, len(body), piece):
                self.wfile.write(body[offset:offset + piece])
                due = started + (offset + piece) / rate
                time.sleep(max(0, due - time.monotonic()))
        except OSError:
            self.close_connection = True  # the client cancelled

    def do_POST(self):
        self.log_request_line()
        length = int(self.headers.get('Content-Length', '0'))
        body = self.rfile.read(length)
        path = self.path.split('?', 1)[0]
        if path.startswith('/report/'):
            name = ''.join(c for c in path[len('/report/'):] if c.isalnum() or c in '-_')
            reports = os.path.join(self.root, 'reports')
            os.makedirs(reports, exist_ok=True)
            temporary = os.path.join(reports, '.' + name + '.tmp')
            with open(temporary, 'wb') as f:
                f.write(body)
            os.replace(temporary, os.path.join(reports, name + '.json'))
        self.send_plain(204)


def serve(server):
    threading.Thread(target=server.serve_forever, daemon=True).start()


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument('--root', required=True)
    parser.add_argument('--cert', required=True)
    parser.add_argument('--key', required=True)
    args = parser.parse_args()
    Handler.root = args.root
    ThreadingHTTPServer.daemon_threads = True

    https = ThreadingHTTPServer(('127.0.0.1', 443), Handler)
    context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    context.load_cert_chain(args.cert, args.key)
    https.socket = context.wrap_socket(https.socket, server_side=True)
    http = ThreadingHTTPServer(('127.0.0.1', 0), Handler)
    serve(https)
    serve(http)
    ready = os.path.join(args.root, 'ready')
    with open(ready + '.tmp', 'w') as f:
        json.dump({'http_port': http.server_address[1]}, f)
    os.replace(ready + '.tmp', ready)
    threading.Event().wait()


if __name__ == '__main__':
    main()
