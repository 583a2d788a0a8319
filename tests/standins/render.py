#!/usr/bin/env python3
"""A stand-in for the production renderer, for the tests of the renderer link.

    render [options] <rib>

It copies the RIB into its record folder, connects to the lighting
application on 127.0.0.1, and answers the application's messages on each
connection in order:
- set-variable command, 12 bytes: int32 kind 1, int32 index, float32 value;
  the value goes into that connection's variable table;
- tile request, 80 bytes: int32 kind 0, float32[3] camera position,
  float32[3] x, y and z axes, float32 window x0, y0, x1, y1, int32 width,
  height and level; answered with exactly width x height x 4 bytes of RGBA8,
  rows in increasing y.
Everything is little-endian. Any other kind ends the stand-in with status 2.

Pixels. Sample i of a tile lies at u = x0 + (x1 - x0) i / w, row j at
v = y0 + (y1 - y0) j / h. A channel value x in 0..1 becomes the byte
floor(255 x + 0.5), after clamping.
- ramp: R = 0.5 + 0.25 u, G = 0.5 + 0.25 v, B = table[--blue-index] (0 when
  unset), A = 1;
- seq: one flat colour per reply: R = n & 255, G = (n >> 8) & 255 for the
  n-th request (from 0) over all connections, B = 32 x level (at most 255),
  A = 255;
- dir: the direction t = d / |d| of the ray d = u X + v Y + Z, each component
  as the byte floor(127.5 t + 128), A = 255; request values that are not
  finite count as 0.

Record. The folder given by --record (default: the working directory) gets
the RIB as "render.rib" and the file "record.jsonl", one JSON object a line,
written at once, each with the stand-in's "pid": "start" (argv), "connected", "set" (index, value, bits),
"tile" (n and every field of the request), "close" and "reset" (bytes sent),
"hang" (the changing set-variable command that --hang-after-change stops at),
"end" (the application closed the connection), "exit" (--exit-after-ms).
Values that are not finite are written as the texts "nan", "inf", "-inf".

Every option may also come from the environment as STANDIN_<OPTION> (upper
case, "-" as "_"), for the command line that the application passes, which
has none; the command line wins. A flag is set by any value but "", "0".
A bad option or an unreadable RIB: one line on standard error, status 2.

Python 3 standard library only: nothing is shared with the application, so a
layout mistake on one side is not mirrored on the other.
"""

import argparse
import itertools
import json
import math
import operator
import os
import socket
import stat
import struct
import sys
import tempfile
import threading
import time

SET_VARIABLE = 1
TILE_REQUEST = 0
REQUEST_REST = struct.Struct("<3f3f3f3f4f3i")  # the tile request after its kind
SET_REST = struct.Struct("<if")
READ_TIMEOUT = 60.0
CONNECT_RETRY = 0.05
CONNECT_PATIENCE = 10.0
MAX_TILE_SIDE = 16384
MAX_TILE_PIXELS = 1 << 24
EXTRA_BYTE = b"\xee"


def fail(text, status=2):
    """One line on standard error, then the end of the process."""
    sys.stdout.flush()
    sys.stderr.write("standin: " + text + "\n")
    sys.stderr.flush()
    os._exit(status)


def natural(text):
    value = int(text)
    if value < 0:
        raise ValueError(text)
    return value


def positive(text):
    value = int(text)
    if value < 1:
        raise ValueError(text)
    return value


def port(text):
    value = int(text)
    if not 1 <= value <= 65535:
        raise ValueError(text)
    return value


# name, type (None for a flag), default, help
OPTIONS = [
    ("port", port, 7178, "TCP port of the application on 127.0.0.1"),
    ("hosts", positive, 1, "number of connections"),
    ("record", str, None, "record folder (default: the working directory)"),
    ("pattern", str, "ramp", "pixels: ramp, seq or dir"),
    ("blue-index", natural, 10, "variable whose value is the ramp's blue"),
    ("delay-ms", natural, 0, "milliseconds to wait before each reply"),
    ("chunk", natural, 0, "send replies in pieces of this many bytes (0: whole)"),
    ("chunk-delay-ms", natural, 0, "milliseconds to wait between two pieces"),
    ("close-after", natural, None, "end each connection with an orderly close after this many bytes sent"),
    ("reset-after", natural, None, "reset each connection after this many bytes sent"),
    ("no-read", None, False, "connect and never read"),
    ("hang-after-change", None, False, "once a reply is sent, stop reading at a set-variable command that changes "
                                       "a value, the connection left open"),
    ("extra-bytes", natural, 0, "bytes 0xee sent after each reply"),
    ("stdout", str, None, "a line written on standard output at start"),
    ("stderr", str, None, "a line written on standard error at start, before the stdout line"),
    ("partial", str, None, "text without a newline on standard output at start; "
                           "the newline follows the first message received"),
    ("exit-after-ms", natural, None, "end the process (status 0) this many milliseconds after start"),
]
PATTERNS = ("ramp", "seq", "dir")


class Parser(argparse.ArgumentParser):
    def error(self, message):
        fail(message)


def environment_name(option):
    return "STANDIN_" + option.upper().replace("-", "_")


def parse(argv, environ):
    parser = Parser(prog="render", allow_abbrev=False, description="Stand-in renderer for the link tests.")
    defaults = {}
    known = set()
    for name, kind, default, text in OPTIONS:
        dest = name.replace("-", "_")
        variable = environment_name(name)
        known.add(variable)
        if kind is None:
            parser.add_argument("--" + name, action="store_true", help=text)
            if variable in environ:
                default = environ[variable] not in ("", "0")
        else:
            metavar = {"record": "FOLDER", "pattern": "NAME"}.get(name, "TEXT" if kind is str else "N")
            parser.add_argument("--" + name, type=kind, metavar=metavar, help=text)
            if variable in environ:
                try:
                    default = kind(environ[variable])
                except ValueError:
                    fail("bad value of %s: %r" % (variable, environ[variable]))
        defaults[dest] = default
    for variable in sorted(environ):
        if variable.startswith("STANDIN_") and variable not in known:
            fail("unknown setting " + variable)
    parser.set_defaults(**defaults)
    parser.add_argument("rib", help="the RIB file")
    options = parser.parse_args(argv)
    if options.pattern not in PATTERNS:
        fail("bad pattern %r (ramp, seq or dir)" % options.pattern)
    if options.close_after is not None and options.reset_after is not None:
        fail("--close-after and --reset-after exclude each other")
    if not options.record:
        options.record = os.getcwd()
    return options


def json_number(value):
    return value if math.isfinite(value) else str(value)


class Record:
    """The record file: each line one write, so that a killed stand-in leaves
    whole lines behind and several stand-ins may share a folder."""

    def __init__(self, folder):
        path = os.path.join(folder, "record.jsonl")
        flags = os.O_WRONLY | os.O_APPEND | os.O_CREAT | os.O_NOFOLLOW | os.O_CLOEXEC
        self.descriptor = os.open(path, flags, 0o644)
        self.lock = threading.Lock()

    def write(self, **entry):
        entry["pid"] = os.getpid()
        line = (json.dumps(entry, allow_nan=False) + "\n").encode()
        with self.lock:
            os.write(self.descriptor, line)


def read_rib(path):
    """The RIB's bytes; only a regular file is read, so a FIFO cannot hang us."""
    try:
        descriptor = os.open(path, os.O_RDONLY | os.O_NONBLOCK | os.O_CLOEXEC)
    except OSError as error:
        fail("cannot read RIB %s: %s" % (path, error.strerror))
    if not stat.S_ISREG(os.fstat(descriptor).st_mode):
        os.close(descriptor)
        fail("cannot read RIB %s: not a regular file" % path)
    with os.fdopen(descriptor, "rb") as rib:
        try:
            return rib.read()
        except OSError as error:
            fail("cannot read RIB %s: %s" % (path, error.strerror))


def copy_rib(content, folder):
    """Writes the copy beside its place and renames it there."""
    try:
        descriptor, temporary = tempfile.mkstemp(prefix=".render.rib.", dir=folder)
        try:
            with os.fdopen(descriptor, "wb") as copy:
                copy.write(content)
            os.replace(temporary, os.path.join(folder, "render.rib"))
        except BaseException:
            os.unlink(temporary)
            raise
    except OSError as error:
        fail("cannot write to record folder %s: %s" % (folder, error.strerror))


# ---------------------------------------------------------------- pixels


def to_byte(x):
    """A channel value in 0..1 as a byte; NaN counts as 0."""
    if not x > 0.0:
        return 0
    if x >= 1.0:
        return 255
    return math.floor(255.0 * x + 0.5)


def positions(low, high, count):
    return [low + (high - low) * i / count for i in range(count)]


def interleave(width, red, green, blue, alpha):
    """One row of RGBA8 from four channels of width bytes each."""
    row = bytearray(4 * width)
    row[0::4] = red
    row[1::4] = green
    row[2::4] = blue
    row[3::4] = alpha
    return row


def ramp(request, table, blue_index):
    width, height = request["width"], request["height"]
    x0, y0, x1, y1 = request["window"]
    red = bytes(map(to_byte, (0.5 + 0.25 * u for u in positions(x0, x1, width))))
    blue = bytes([to_byte(table.get(blue_index, 0.0))]) * width
    opaque = b"\xff" * width
    rows = bytearray()
    for v in positions(y0, y1, height):
        rows += interleave(width, red, bytes([to_byte(0.5 + 0.25 * v)]) * width, blue, opaque)
    return bytes(rows)


def sequence(request):
    n, level = request["n"], request["level"]
    pixel = bytes([n & 255, (n >> 8) & 255, max(0, min(255, 32 * level)), 255])
    return pixel * (request["width"] * request["height"])


def direction_channel(component, lengths):
    """floor(127.5 t + 128) of t = component / length, in C loops over the row."""
    t = map(operator.truediv, component, lengths)
    scaled = map(operator.add, map(operator.mul, t, itertools.repeat(127.5)), itertools.repeat(128.0))
    return bytes(map(min, map(math.floor, scaled), itertools.repeat(255)))


def finite(values):
    """Values that are not finite count as 0, so that every ray has a direction."""
    return [value if math.isfinite(value) else 0.0 for value in values]


def direction(request):
    width, height = request["width"], request["height"]
    x_axis, y_axis, z_axis = (finite(request[axis]) for axis in ("x_axis", "y_axis", "z_axis"))
    x0, y0, x1, y1 = finite(request["window"])
    us = positions(x0, x1, width)
    # The u X part of every sample of a row, per component.
    across = [[u * x_axis[k] for u in us] for k in range(3)]
    opaque = b"\xff" * width
    rows = bytearray()
    for v in positions(y0, y1, height):
        ray = [list(map(operator.add, across[k], itertools.repeat(v * y_axis[k] + z_axis[k]))) for k in range(3)]
        # A ray of length 0 (u X + v Y + Z = 0) gives t = 0.
        lengths = list(map(max, map(math.hypot, *ray), itertools.repeat(sys.float_info.min)))
        rows += interleave(width, *(direction_channel(ray[k], lengths) for k in range(3)), opaque)
    return bytes(rows)


# ---------------------------------------------------------------- the link


class Closed(Exception):
    """The application closed the connection."""


class StandIn:
    def __init__(self, options, record):
        self.options = options
        self.record = record
        self.lock = threading.Lock()
        self.requests = 0
        self.partial_pending = options.partial is not None

    def next_request(self):
        with self.lock:
            n = self.requests
            self.requests += 1
            return n

    def finish_partial_line(self):
        with self.lock:
            if self.partial_pending:
                self.partial_pending = False
                sys.stdout.write("\n")
                sys.stdout.flush()

    def connect(self, index):
        deadline = time.monotonic() + CONNECT_PATIENCE
        while True:
            try:
                connection = socket.create_connection(("127.0.0.1", self.options.port))
                break
            except OSError as error:
                if time.monotonic() >= deadline:
                    fail("could not connect to 127.0.0.1 (%d): %s" % (self.options.port, error.strerror), 1)
                time.sleep(CONNECT_RETRY)
        connection.settimeout(READ_TIMEOUT)
        self.record.write(event="connected", connection=index)
        return connection

    def serve(self, index, connection):
        try:
            Link(self, index, connection).run()
        except (Closed, BrokenPipeError, ConnectionResetError):
            # The application has gone, or dropped this connection: not a fault here.
            self.record.write(event="end", connection=index)
        except socket.timeout:
            fail("nothing from the application for %d s" % READ_TIMEOUT, 1)
        except OSError as error:
            fail("connection %d: %s" % (index, error.strerror), 1)
        finally:
            connection.close()


class Link:
    """One connection, its variable table and the bytes sent on it."""

    def __init__(self, standin, index, connection):
        self.standin = standin
        self.options = standin.options
        self.index = index
        self.connection = connection
        self.table = {}
        self.sent = 0
        self.replies = 0
        self.limit = self.options.close_after if self.options.close_after is not None else self.options.reset_after

    def receive(self, count):
        data = bytearray()
        while len(data) < count:
            piece = self.connection.recv(count - len(data))
            if not piece:
                raise Closed()
            data += piece
        return bytes(data)

    def run(self):
        if self.options.no_read:
            time.sleep(READ_TIMEOUT)
            return
        if self.limit == 0:
            self.end_connection()
            return
        while True:
            (kind,) = struct.unpack("<i", self.receive(4))
            if kind == SET_VARIABLE:
                self.set_variable()
            elif kind == TILE_REQUEST:
                if not self.tile():
                    return
            else:
                self.standin.record.write(event="bad kind", connection=self.index, kind=kind)
                fail("bad kind %d" % kind)
            self.standin.finish_partial_line()

    def set_variable(self):
        data = self.receive(SET_REST.size)
        index, value = SET_REST.unpack(data)
        if self.options.hang_after_change and self.replies and self.table.get(index) != value:
            # A renderer deadlocked on a parameter change: it reads nothing more.
            self.standin.record.write(event="hang", connection=self.index, index=index, value=json_number(value))
            time.sleep(READ_TIMEOUT)
            raise Closed()
        self.table[index] = value
        self.standin.record.write(event="set", connection=self.index, index=index, value=json_number(value),
                                  bits=data[4:8][::-1].hex())

    def tile(self):
        fields = REQUEST_REST.unpack(self.receive(REQUEST_REST.size))
        numbers = [json_number(value) for value in fields[:16]]
        request = {
            "n": self.standin.next_request(),
            "position": numbers[0:3], "x_axis": numbers[3:6], "y_axis": numbers[6:9], "z_axis": numbers[9:12],
            "window": numbers[12:16], "width": fields[16], "height": fields[17], "level": fields[18],
        }
        self.standin.record.write(event="tile", connection=self.index, **request)
        width, height = request["width"], request["height"]
        if not (0 <= width <= MAX_TILE_SIDE and 0 <= height <= MAX_TILE_SIDE and width * height <= MAX_TILE_PIXELS):
            fail("bad tile size %d x %d" % (width, height))
        # The pixels from the exact request values: non-finite ones as well.
        request.update(position=list(fields[0:3]), x_axis=list(fields[3:6]), y_axis=list(fields[6:9]),
                       z_axis=list(fields[9:12]), window=list(fields[12:16]))
        if self.options.pattern == "ramp":
            reply = ramp(request, self.table, self.options.blue_index)
        elif self.options.pattern == "seq":
            reply = sequence(request)
        else:
            reply = direction(request)
        time.sleep(self.options.delay_ms / 1000.0)
        return self.send(reply + EXTRA_BYTE * self.options.extra_bytes)

    def send(self, data):
        """Sends in pieces; False once the connection has been ended by a fault."""
        piece_size = self.options.chunk or max(1, len(data))
        for offset in range(0, len(data), piece_size):
            piece = data[offset:offset + piece_size]
            if offset > 0:
                time.sleep(self.options.chunk_delay_ms / 1000.0)
            if self.limit is not None and self.sent + len(piece) >= self.limit:
                self.connection.sendall(piece[:self.limit - self.sent])
                self.sent = self.limit
                self.end_connection()
                return False
            self.connection.sendall(piece)
            self.sent += len(piece)
        self.replies += 1
        return True

    def end_connection(self):
        if self.options.reset_after is not None:
            # A zero linger time makes close send a reset.
            self.connection.setsockopt(socket.SOL_SOCKET, socket.SO_LINGER, struct.pack("ii", 1, 0))
            self.standin.record.write(event="reset", connection=self.index, sent=self.sent)
            self.connection.close()
            return
        # An orderly close: the end of our stream, then whatever the
        # application still sends is read and dropped, since closing with
        # unread bytes would reset the connection.
        self.connection.shutdown(socket.SHUT_WR)
        self.standin.record.write(event="close", connection=self.index, sent=self.sent)
        try:
            while self.connection.recv(65536):
                pass
        except OSError:
            pass


def main():
    options = parse(sys.argv[1:], os.environ)
    content = read_rib(options.rib)
    copy_rib(content, options.record)
    try:
        record = Record(options.record)
    except OSError as error:
        fail("cannot write to record folder %s: %s" % (options.record, error.strerror))
    record.write(event="start", argv=sys.argv[1:])

    if options.exit_after_ms is not None:
        def leave():
            record.write(event="exit")
            sys.stdout.flush()
            os._exit(0)
        timer = threading.Timer(options.exit_after_ms / 1000.0, leave)
        timer.daemon = True
        timer.start()

    # The standard error line first, so that a test sees the application log
    # standard output before standard error whatever order they came in.
    if options.stderr is not None:
        sys.stderr.write(options.stderr + "\n")
        sys.stderr.flush()
    if options.stdout is not None:
        sys.stdout.write(options.stdout + "\n")
    if options.partial is not None:
        sys.stdout.write(options.partial)
    sys.stdout.flush()

    standin = StandIn(options, record)
    connections = [standin.connect(index) for index in range(options.hosts)]
    threads = [threading.Thread(target=standin.serve, args=(index, connection), daemon=True)
               for index, connection in enumerate(connections)]
    for thread in threads:
        thread.start()
    for thread in threads:
        thread.join()
    sys.stdout.flush()
    os._exit(0)


if __name__ == "__main__":
    main()
