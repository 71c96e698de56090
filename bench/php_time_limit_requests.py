#!/usr/bin/env python3
"""Sends one PHP-FPM worker requests whose time limit passes inside a
library call, and reports what the worker keeps afterwards: its resident
memory, its open descriptors and how many of the fatal errors reached the
pool's log. bench/php_fpm_time_limit.sh sets up the pool and calls this.
"""

import argparse
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from php_requests import fastcgi_request  # noqa: E402


def worker_state(pid):
    with open(f'/proc/{pid}/status', encoding='ascii') as status:
        rss = next(int(line.split()[1]) for line in status if line.startswith('VmRSS:'))
    fds = os.listdir(f'/proc/{pid}/fd')
    stderr = os.readlink(f'/proc/{pid}/fd/2')
    return rss / 1024, len(fds), stderr


def fatal_errors_logged(log):
    with open(log, encoding='utf-8', errors='replace') as text:
        return sum('Maximum execution time' in line for line in text)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument('--socket', required=True)
    parser.add_argument('--log', required=True, help="the pool's error log")
    parser.add_argument('--script', required=True)
    parser.add_argument('--kind', required=True)
    parser.add_argument('--requests', type=int, default=200)
    parser.add_argument('--param', action='append', default=[], help='NAME=VALUE for every request')
    args = parser.parse_args()
    params = dict(p.split('=', 1) for p in args.param)

    def request(kind):
        body, stderr = fastcgi_request(args.socket, args.script, {**params, 'MORVIK_BENCH_KIND': kind})
        return body, stderr

    pid = int(request('pid')[0].split()[0])
    logged_before = fatal_errors_logged(args.log)
    rss, fds, stderr = worker_state(pid)
    print(f'{args.kind}: worker {pid}, before: {rss:.0f} MB resident, {fds} descriptors, fd 2 -> {stderr}')
    timed_out = within = 0
    for i in range(1, args.requests + 1):
        body, stderr = request(args.kind)
        if int(body.split()[0]) != pid:
            sys.exit(f'request {i} was served by another worker: {body!r}')
        if 'the call ended within the limit' in body:
            within += 1
        elif 'Maximum execution time' in body + stderr:
            timed_out += 1
        else:
            sys.exit(f'request {i}: neither the end nor the fatal error: {body!r} {stderr!r}')
        if i % 50 == 0 or i == args.requests:
            rss_now, fds_now, stderr_now = worker_state(pid)
            print(f'  after {i:3d}: {rss_now:6.0f} MB resident ({(rss_now - rss) * 1024 / i:6.0f} kB per request),'
                  f' {fds_now} descriptors, fd 2 -> {stderr_now}')
    logged = fatal_errors_logged(args.log) - logged_before
    print(f'  {timed_out} requests ended by the limit, {within} within it;'
          f' {logged} fatal errors in the pool log')


if __name__ == '__main__':
    main()
