#!/usr/bin/python3
"""Checks what the plug-in library shows the renderer: exactly the four
names, RxOption to be bound by the loading program, no unique symbols
(which would keep dlclose from unloading it), and only the C and C++
runtimes as libraries. The sanitizers' own symbols and libraries, present
in a sanitizer build, are left out.

Usage: exports.py <kw_vireo_stream.so>
"""

import os
import re
import subprocess
import sys

EXPORTS = {'kw_vireo_stream_shadeops', 'kw_vireo_stream_start', 'kw_vireo_stream_single', 'kw_vireo_stream_triple'}
RUNTIMES = {'linux-vdso.so.1', 'ld-linux-x86-64.so.2', 'libc.so.6', 'libm.so.6', 'libstdc++.so.6', 'libgcc_s.so.1'}
SANITIZERS = re.compile(r'^(__odr_asan|__asan|__ubsan|__sanitizer|__lsan)|^lib(asan|ubsan)\.so')


def output(*command):
    try:
        return subprocess.run(command, check=True, capture_output=True, text=True).stdout.splitlines()
    except FileNotFoundError:
        sys.exit('install %s' % ('libc-bin' if command[0] == 'ldd' else 'binutils'))


def names(lines):
    return {line.split()[-1].split('@')[0] for line in lines if line.strip()}


def main(library):
    failures = []
    defined = {n for n in names(output('nm', '-D', '--defined-only', library)) if not SANITIZERS.match(n)}
    if defined != EXPORTS:
        failures.append('exports %s' % sorted(defined ^ EXPORTS))
    if 'RxOption' not in names(output('nm', '-D', '-u', library)):
        failures.append('RxOption is not left to the loading program')
    unique = [line for line in output('readelf', '-W', '--dyn-syms', library) if ' UNIQUE ' in line]
    if unique:
        failures.append('unique symbols %s' % unique)
    libraries = {line.split()[0] for line in output('ldd', library) if line.strip()}
    libraries = {os.path.basename(name) for name in libraries}
    others = {name for name in libraries - RUNTIMES if not SANITIZERS.match(name)}
    if others:
        failures.append('libraries beyond the runtimes %s' % sorted(others))
    for failure in failures:
        print('FAILED:', failure)
    return 1 if failures else 0


if __name__ == '__main__':
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    sys.exit(main(sys.argv[1]))
