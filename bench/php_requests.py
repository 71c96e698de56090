#!/usr/bin/env python3
"""Times PHP requests that create a segmenter, cut a text and free it.

Drives PHP-FPM pools over FastCGI (a minimal client of its own, one
connection per request) and fresh `php` processes, in rounds that take
every target in turn, so that the machine's noise falls on all of them
alike. Prints medians and ranges of what the client waits for and of the
work inside the script, with ratios to intl's word BreakIterator in the same
set-up. bench/php_fpm_requests.sh sets up the pools and calls this.
"""

import argparse
import json
import os
import socket
import statistics
import struct
import subprocess
import sys
import threading
import time

FCGI_BEGIN_REQUEST = 1
FCGI_END_REQUEST = 3
FCGI_PARAMS = 4
FCGI_STDIN = 5
FCGI_STDOUT = 6
FCGI_STDERR = 7
FCGI_RESPONDER = 1


def _record(kind, content, request_id=1):
    return struct.pack('>BBHHBB', 1, kind, request_id, len(content), 0, 0) + content


def _length(n):
    return bytes([n]) if n < 128 else struct.pack('>I', n | 0x80000000)


def _params(pairs):
    body = b''
    for name, value in pairs.items():
        name, value = name.encode(), value.encode()
        body += _length(len(name)) + _length(len(value)) + name + value
    return body


def _read_exactly(connection, n):
    data = b''
    while len(data) < n:
        chunk = connection.recv(n - len(data))
        if not chunk:
            raise ConnectionError('FastCGI server closed the connection early')
        data += chunk
    return data


def fastcgi_request(socket_path, script, params):
    """One request; returns (the response body without headers, stderr)."""
    pairs = {
        'GATEWAY_INTERFACE': 'CGI/1.1',
        'REQUEST_METHOD': 'GET',
        'SCRIPT_FILENAME': script,
        'SCRIPT_NAME': '/' + os.path.basename(script),
        'REQUEST_URI': '/' + os.path.basename(script),
        'DOCUMENT_ROOT': os.path.dirname(script),
        'QUERY_STRING': '',
        'SERVER_PROTOCOL': 'HTTP/1.1',
        'SERVER_SOFTWARE': 'php_requests.py',
        'CONTENT_LENGTH': '0',
        **params,
    }
    with socket.socket(socket.AF_UNIX, socket.SOCK_STREAM) as connection:
        connection.connect(socket_path)
        connection.sendall(
            _record(FCGI_BEGIN_REQUEST, struct.pack('>HB5x', FCGI_RESPONDER, 0))
            + _record(FCGI_PARAMS, _params(pairs)) + _record(FCGI_PARAMS, b'')
            + _record(FCGI_STDIN, b''))
        stdout, stderr = b'', b''
        while True:
            _, kind, _, length, padding, _ = struct.unpack('>BBHHBB', _read_exactly(connection, 8))
            content = _read_exactly(connection, length + padding)[:length]
            if kind == FCGI_STDOUT:
                stdout += content
            elif kind == FCGI_STDERR:
                stderr += content
            elif kind == FCGI_END_REQUEST:
                break
    _, _, body = stdout.partition(b'\r\n\r\n')
    return body.decode(), stderr.decode()


class Target:
    """A set-up and a kind of request; records what each request cost."""

    def __init__(self, setup, kind, run):
        self.setup, self.kind, self._run = setup, kind, run
        self.round_trips, self.work, self.words = [], [], set()

    def once(self):
        start = time.perf_counter_ns()
        body = self._run(self.kind)
        self.round_trips.append((time.perf_counter_ns() - start) / 1e3)
        kind, work, words = body.split()
        assert kind == self.kind, body
        self.work.append(float(work))
        self.words.add(int(words))


def fpm_runner(socket_path, script, params):
    def run(kind):
        body, stderr = fastcgi_request(socket_path, script, {**params, 'MORVIK_BENCH_KIND': kind})
        if stderr or len(body.split()) != 3:
            sys.exit(f'request to {socket_path} failed: {body!r} {stderr!r}')
        return body
    return run


def process_runner(php, script, environment):
    def run(kind):
        done = subprocess.run([php, script], env={**environment, 'MORVIK_BENCH_KIND': kind},
                              capture_output=True, text=True, check=False)
        if done.returncode != 0 or done.stderr:
            sys.exit(f'php {script} failed: {done.stdout!r} {done.stderr!r}')
        return done.stdout
    return run


def spread(values):
    """Median and the 10th to 90th percentile, in milliseconds."""
    ordered = sorted(values)
    pick = lambda q: ordered[min(len(ordered) - 1, int(q * len(ordered)))]
    return statistics.median(ordered) / 1e3, pick(0.1) / 1e3, pick(0.9) / 1e3


def print_table(title, rows):
    print(f'\n{title}')
    print(f'{"set-up":<34} {"request":<8} {"median ms":>10} {"p10-p90 ms":>16} {"x intl":>7}')
    for setup, kind, values, intl in rows:
        median, low, high = spread(values)
        ratio = f'{median / spread(intl)[0]:.1f}' if intl and kind != 'intl' else ''
        print(f'{setup:<34} {kind:<8} {median:>10.3f} {f"{low:.3f}-{high:.3f}":>16} {ratio:>7}')


def cli_loop(php, script, environment, processes, loops):
    """Requests made one after another in one process, morvik and intl taking turns."""
    times = {'morvik': [], 'intl': []}
    for _ in range(processes):
        done = subprocess.run([php, script], capture_output=True, text=True, check=True,
                              env={**environment, 'MORVIK_BENCH_KIND': 'morvik,intl',
                                   'MORVIK_BENCH_LOOPS': str(loops)})
        for line in done.stdout.splitlines():
            kind, work, _ = line.split()
            times[kind].append(float(work))
    return times


def physical_pages(pid, suffix):
    """The page frames backing a process's mappings of a file, or None
    without the right to see them (root); reads /proc/PID/pagemap."""
    frames = set()
    with open(f'/proc/{pid}/maps') as maps, open(f'/proc/{pid}/pagemap', 'rb') as pagemap:
        for line in maps:
            if not line.rstrip().endswith(suffix):
                continue
            start, end = (int(address, 16) for address in line.split()[0].split('-'))
            pagemap.seek(start // 4096 * 8)
            entries = pagemap.read((end - start) // 4096 * 8)
            for (entry,) in struct.iter_unpack('<Q', entries):
                if entry >> 63:  # present
                    frames.add(entry & ((1 << 55) - 1))
    return None if frames == {0} else frames


def workers_of(socket_path):
    """The pids of a pool's workers (its master's pid file is NAME.pid beside NAME.sock)."""
    master = open(socket_path[:-len('.sock')] + '.pid').read().strip()
    return [int(pid) for pid in open(f'/proc/{master}/task/{master}/children').read().split()]


def idle_mappings(socket_path):
    """How many of a pool's idle workers map the library, and the dictionary."""
    workers = workers_of(socket_path)
    maps = [open(f'/proc/{pid}/maps').read() for pid in workers]
    return (len(workers), sum('libmorvik_php' in text for text in maps),
            sum('dict.mvk' in text for text in maps))


def hold_mappings(socket_path, script, params, workers, hold_seconds=1.5):
    """Requests held open at once, one per worker: each reports its smaps,
    and while they hold, the frames behind their dictionary mappings are
    compared (identical frames are one copy in memory)."""
    reports, frames = [None] * workers, {}
    held = {**params, 'MORVIK_BENCH_KIND': 'hold', 'MORVIK_BENCH_HOLD_US': str(int(hold_seconds * 1e6))}

    def hold(i):
        body, stderr = fastcgi_request(socket_path, script, held)
        reports[i] = json.loads(body) if not stderr else {'error': stderr}

    threads = [threading.Thread(target=hold, args=(i,)) for i in range(workers)]
    for thread in threads:
        thread.start()
    time.sleep(hold_seconds / 2)
    for pid in workers_of(socket_path):
        frames[pid] = physical_pages(pid, 'dict.mvk')
    for thread in threads:
        thread.join()
    return reports, frames


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument('--script', required=True, help='bench/php_request/request.php')
    parser.add_argument('--text', required=True, help='the UTF-8 text each request cuts')
    parser.add_argument('--package', required=True, help="the package's directory")
    parser.add_argument('--pool', action='append', default=[], metavar='NAME=SOCKET',
                        help='a PHP-FPM pool to measure (repeatable)')
    parser.add_argument('--php', default='php', help='the PHP CLI for the fresh-process and loop rows')
    parser.add_argument('--cli-env', action='append', default=[], metavar='NAME=VALUE',
                        help='environment of the CLI rows (repeatable)')
    parser.add_argument('--rounds', type=int, default=300, help='requests per FPM target')
    parser.add_argument('--process-rounds', type=int, default=40, help='fresh processes per target')
    parser.add_argument('--loop-processes', type=int, default=5)
    parser.add_argument('--loops', type=int, default=30, help='requests per CLI loop process')
    parser.add_argument('--hold-workers', type=int, default=2)
    args = parser.parse_args()

    params = {'MORVIK_BENCH_TEXT': args.text, 'MORVIK_BENCH_PACKAGE': args.package}
    environment = {**os.environ, **params, **dict(item.split('=', 1) for item in args.cli_env)}
    pools = [item.split('=', 1) for item in args.pool]
    kinds = ('morvik', 'intl', 'empty')

    fpm = [Target(name, kind, fpm_runner(path, args.script, params)) for name, path in pools for kind in kinds]
    fresh = [Target('fresh php process', kind, process_runner(args.php, args.script, environment))
             for kind in kinds]
    for target in fpm + fresh:  # warm-up: opcache, page cache, worker start
        for _ in range(3):
            target.once()
        target.round_trips.clear()
        target.work.clear()

    # Every round takes each target once, starting one further along each time.
    for round_number in range(args.rounds):
        targets = fpm + (fresh if round_number < args.process_rounds else [])
        shift = round_number % len(targets)
        for target in targets[shift:] + targets[:shift]:
            target.once()

    for target in fpm + fresh:
        if target.kind == 'morvik' and len(target.words) != 1:
            sys.exit(f'{target.setup}: the cut gave different word counts {target.words}')
    intl = {(t.setup, 'round'): t.round_trips for t in fpm + fresh if t.kind == 'intl'}
    intl.update({(t.setup, 'work'): t.work for t in fpm + fresh if t.kind == 'intl'})
    print_table('What the client waits for: connect (or spawn) to the end of the response',
                [(t.setup, t.kind, t.round_trips, intl[(t.setup, 'round')]) for t in fpm + fresh])
    print_table('The work inside the script: create, cut, free (hrtime)',
                [(t.setup, t.kind, t.work, intl[(t.setup, 'work')]) for t in fpm + fresh if t.kind != 'empty'])

    loop = cli_loop(args.php, args.script, environment, args.loop_processes, args.loops)
    print_table(f'{args.loops} requests in one php process ({args.loop_processes} processes), inside the script',
                [('one php process', kind, loop[kind], loop['intl']) for kind in ('morvik', 'intl')])

    for name, path in pools:
        workers, library, dictionary = idle_mappings(path)
        print(f'\n{name}: between requests, of {workers} workers {library} map the library, {dictionary} the dictionary')
        print(f'{name}: {args.hold_workers} requests held at once, resident kB of each worker')
        reports, frames = hold_mappings(path, args.script, params, args.hold_workers)
        for report in reports:
            if 'error' in report:
                sys.exit(f'hold request failed: {report["error"]}')
            fields = lambda name: ' '.join(f'{key} {value}' for key, value in report.get(name, {}).items())
            print(f'  worker {report["pid"]}: {os.path.basename(report["dictionary"])}: {fields("dict.mvk")};'
                  f' library: {fields("library")}')
        mapped = [pages for pages in frames.values() if pages]
        if None in frames.values():
            print('  (the page frames are visible to root only)')
        elif len(mapped) >= 2:
            common = set.intersection(*mapped)
            print(f'  page frames of dict.mvk: {", ".join(str(len(pages)) for pages in mapped)} present,'
                  f' {len(common)} of them the same frames in every worker ({len(common) * 4} kB held once)')


if __name__ == '__main__':
    main()
