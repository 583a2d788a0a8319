#!/usr/bin/python3
"""Plays shadeop calls through the host and reads the grid-stream pair with a
reader of its own, written from the file layouts with struct alone.

Usage: stream_reader.py <shadeop host> <kw_vireo_stream.so>
"""

import hashlib
import os
import shutil
import struct
import subprocess
import sys
import tempfile

FLT_MAX = struct.unpack('<f', bytes.fromhex('ffff7f7f'))[0]
TABLE = [
    'float kw_vireo_stream_start ()',
    'float kw_vireo_stream_single (string,float)',
    'float kw_vireo_stream_triple (string,point)',
    'float kw_vireo_stream_triple (string,vector)',
    'float kw_vireo_stream_triple (string,normal)',
    'float kw_vireo_stream_triple (string,color)',
]

failures = []


def check(condition, what):
    if not condition:
        failures.append(what)
    return condition


def f32(value):
    return struct.unpack('<f', struct.pack('<f', value))[0]


class Run:
    def __init__(self, folder, stdout, stderr):
        self.lines = stdout.decode().splitlines()
        self.stderr = stderr.decode(errors='replace')
        self.status = self.lines[-1] if self.lines else 'no status'
        self.path = os.path.join(folder, 'grids')


def play(host, plugin, lines, option=None, filename='grids', limit=None):
    """Runs one scenario in a fresh folder; the pair is named "grids"."""
    folder = tempfile.mkdtemp(prefix='vireo_stream_')
    scenario = os.path.join(folder, 'scenario')
    with open(scenario, 'w') as f:
        f.write('\n'.join(lines) + '\n')
    env = {k: v for k, v in os.environ.items() if not k.startswith('SHADEOP_HOST_')}
    if filename is not None:
        env['SHADEOP_HOST_FILENAME'] = os.path.join(folder, filename) if filename else ''
    if option:
        env['SHADEOP_HOST_OPTION'] = option
    if limit:
        env['SHADEOP_HOST_FILE_LIMIT'] = str(limit)
    done = subprocess.run([host, plugin, scenario], env=env, capture_output=True, timeout=300)
    if done.returncode != 0:
        sys.exit('host failed: %s' % done.stderr.decode(errors='replace'))
    os.unlink(scenario)
    run = Run(folder, done.stdout, done.stderr)
    run.folder = folder
    run.file = env.get('SHADEOP_HOST_FILENAME', '')
    return run


def read_pair(path):
    """The grids of a data file and its index, checked against each other."""
    with open(path, 'rb') as f:
        data = f.read()
    with open(path + '.index', 'rb') as f:
        index = f.read()
    trailer, end = struct.unpack_from('<qi', index, len(index) - 12)
    check(end == 0 and trailer % 20 == 0, 'end mark and trailer offset')
    count, = struct.unpack_from('<I', index, trailer)
    box = struct.unpack_from('<6f', index, trailer + 4)
    position = trailer + 28
    channels = []
    for _ in range(count):
        length, = struct.unpack_from('<I', index, position)
        name = index[position + 4:position + 4 + length].decode()
        triple, = struct.unpack_from('<i', index, position + 4 + length)
        channels.append((name, triple))
        position += 8 + length
    check(position == len(index) - 12, 'trailer length')
    grids = []
    offset = 0
    for entry in range(trailer // 20):
        start, *centre = struct.unpack_from('<q3f', index, 20 * entry)
        check(start == offset, 'grid %d starts where the last ended' % entry)
        nu, nv, n = struct.unpack_from('<3i', data, start)
        position = start + 12
        values = {}
        for _ in range(n):
            id, = struct.unpack_from('<i', data, position)
            name, triple = channels[id]
            k = 3 if triple else 1
            values[name] = list(struct.unpack_from('<%df' % (k * nu * nv), data, position + 4))
            position += 4 + 4 * k * nu * nv
        check(list(values) == sorted(values, key=str.encode), 'channels in name order')
        p = values['P']
        corners = [0, nu - 1, (nv - 1) * nu, nu * nv - 1]
        expected = [f32(sum(p[3 * c + i] for c in corners) / 4) for i in range(3)]
        check(centre == expected, 'centre %s, from P %s' % (centre, expected))
        grids.append({'nu': nu, 'nv': nv, 'centre': centre, 'values': values})
        offset = position
    check(offset == len(data), 'data file ends with its last grid')
    return {'channels': channels, 'box': box, 'grids': grids, 'trailer': trailer}


def sha256(path):
    with open(path, 'rb') as f:
        return hashlib.sha256(f.read()).hexdigest()


def grid_lines(control, shift=0):
    """Control values with P of point i = (i, 2i, -i) from integers."""
    lines = []
    for i, c in enumerate(control):
        lines += ['single control %d' % c, 'triple P %d %d %d' % (i + shift, 2 * i + shift, -i + shift)]
    return lines


GOLDEN = grid_lines([1, 1, 0, 0, 1, 1])
GOLDEN_DATA = '735768910bb7a248795726391c0d15caf93b1e27ca80965465e6224eddea3c8b'
GOLDEN_INDEX = '301238160b1ecf88ddc39d4a57bac7e5dc898aa70c5d7efc19d25c0b2193f3db'
LEFT_OVER = grid_lines([1, 0, 1])


def check_golden(run, what):
    if not check(os.path.exists(run.path + '.index'), what + ': pair in place'):
        return
    check(os.path.getsize(run.path) == 116 and sha256(run.path) == GOLDEN_DATA, what + ': data file')
    check(os.path.getsize(run.path + '.index') == 84 and sha256(run.path + '.index') == GOLDEN_INDEX,
          what + ': index file')
    pair = read_pair(run.path)
    check(pair['channels'] == [('P', 1), ('control', 0)], what + ': channels')
    grid = pair['grids'][0]
    check((grid['nu'], grid['nv'], grid['centre']) == (3, 2, [2.5, 5, -2.5]), what + ': grid')
    check(pair['box'] == (2.5, 5, -2.5, 2.5, 5, -2.5), what + ': box')


def main(host, plugin):
    runs = []

    def scenario(what, lines, stderr, status, **options):
        run = play(host, plugin, lines, **options)
        runs.append(run)
        expected = stderr.replace('{file}', run.file)
        check(run.stderr == expected, '%s: stderr %r, not %r' % (what, run.stderr, expected))
        check(run.status == 'status %d' % status, '%s: %s, not status %d' % (what, run.status, status))
        # Nothing but the pair is ever left in the folder.
        left = sorted(os.listdir(run.folder))
        check(left in ([], ['grids', 'grids.index']), '%s: files left %s' % (what, left))
        return run

    success = 'filename: {file}\n'
    # Unloading and exiting both end the file.
    for ending in (['exit'], ['start', 'dlclose'], ['dlclose', 'exit']):
        run = scenario('golden grid, ' + ' '.join(ending), GOLDEN + ending, success, 0)
        check_golden(run, 'golden grid, ' + ' '.join(ending))
        if 'dlclose' in ending:
            check('unloaded' in run.lines, 'dlclose unloads the plug-in')

    run = scenario('values without a grid', ['single x 1', 'triple P 1 2 3', 'start', 'single x 2'], success, 0)
    check(os.path.getsize(run.path) == 0, 'no grid: empty data file')
    with open(run.path + '.index', 'rb') as f:
        check(f.read() == struct.pack('<I6fqi', 0, FLT_MAX, FLT_MAX, FLT_MAX, -FLT_MAX, -FLT_MAX, -FLT_MAX, 0, 0),
              'no grid: the empty trailer alone')

    # Refusals: one line each, status 1; nothing left behind but a pair whose
    # earlier batches were good.
    failed = 'filename failed\n'
    scenario('no option', GOLDEN, failed, 1, filename=None)
    for option in ('missing', 'type', 'count'):
        scenario('option ' + option, GOLDEN, failed, 1, option=option)
    for name in ('missing/grids', '.', ''):
        scenario('file name %r' % name, GOLDEN, success + 'bad file: {file}\n', 1, filename=name)
    scenario('control left over', LEFT_OVER + ['start'], success + 'X.X\n', 1)
    scenario('no P', ['single control 0', 'single control 0', 'single s 1', 'single s 2', 'start'],
             success + 'no P\n', 1)
    scenario('short triple', grid_lines([0, 0]) + ['triple Cs 1 2 3', 'start'], success + 'short channel: Cs\n', 1)
    scenario('P of one float', ['single control 0', 'single control 0', 'single P 1', 'single P 2', 'start'],
             success + 'short channel: P\n', 1)
    scenario('a full disk', GOLDEN + ['start'], success + 'write failed: {file}: File too large\n', 1, limit=100)
    scenario('a full disk at exit', GOLDEN, success + 'write failed: {file}: File too large\n', 0, limit=100)

    # A bad batch at unload or exit is reported and dropped, and the file
    # still ends; the process goes on.
    for ending in ('exit', 'dlclose'):
        run = scenario('bad batch at ' + ending, GOLDEN + ['start'] + LEFT_OVER + [ending], success + 'X.X\n', 0)
        check_golden(run, 'bad batch at ' + ending)

    # Both kinds of call on one name append to the kind it was created with.
    run = scenario('mixed kinds', grid_lines([0, 0]) + ['single a 1', 'triple a 2 3 4', 'triple b 1 2 3',
                                                         'single b 4', 'single b 5', 'single b 6', 'exit'],
                   success, 0)
    pair = read_pair(run.path)
    check(pair['channels'] == [('P', 1), ('a', 0), ('b', 1), ('control', 0)], 'mixed kinds: channels')
    values = pair['grids'][0]['values']
    check(values['a'] == [1, 2] and values['b'] == [1, 2, 3, 4, 5, 6], 'mixed kinds: values %s' % values)

    # Two batches keep the ids; a channel new in the second takes the next.
    run = scenario('two batches', grid_lines([0, 0]) + ['start'] + grid_lines([0, 0], 5) +
                   ['single Cs 1', 'single Cs 2'], success, 0)
    pair = read_pair(run.path)
    check(pair['channels'] == [('P', 1), ('control', 0), ('Cs', 0)], 'two batches: ids')
    check([g['centre'] for g in pair['grids']] == [[0.5, 1, -0.5], [5.5, 6, 4.5]], 'two batches: centres')
    check(pair['box'] == (0.5, 1, -0.5, 5.5, 6, 4.5), 'two batches: box')

    # What every run showed of the table and of the calls.
    for run in runs:
        table = [line for line in run.lines if line.startswith(('entry', 'end'))]
        if table:
            check(table == ['entry "%s" "" ""' % d for d in TABLE] + ['end null'], 'table %s' % table)
        for line in run.lines:
            if line.startswith(('start', 'single', 'triple')):
                status, result = line.split()[-2:]
                check(status == '0' and 0 <= float(result) < 1, 'call %r' % line)
        shutil.rmtree(run.folder)

    for failure in failures:
        print('FAILED:', failure)
    print('%d scenarios, %d failures' % (len(runs), len(failures)))
    return 1 if failures else 0


if __name__ == '__main__':
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    sys.exit(main(sys.argv[1], sys.argv[2]))
