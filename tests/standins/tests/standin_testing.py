"""The application's side of the link, for the stand-in renderer's tests.

Messages are packed field by field at the offsets of the wire layouts (the
12-byte set-variable command and the 80-byte tile request, little-endian),
not through the stand-in's own format strings, so that a layout mistake there
is not mirrored here.
"""

import contextlib
import json
import os
import socket
import struct
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
RENDER = os.path.join(os.path.dirname(HERE), "render.py")
PATIENCE = 20.0


def set_variable(index, value):
    message = bytearray(12)
    struct.pack_into("<i", message, 0, 1)
    struct.pack_into("<i", message, 4, index)
    struct.pack_into("<f", message, 8, value)
    return bytes(message)


def tile_request(width, height, level=0, window=(-1.0, -1.0, 1.0, 1.0), position=(0.0, 0.0, 0.0),
                 x_axis=(1.0, 0.0, 0.0), y_axis=(0.0, 1.0, 0.0), z_axis=(0.0, 0.0, 1.0)):
    message = bytearray(80)
    struct.pack_into("<i", message, 0, 0)
    for offset, triple in ((4, position), (16, x_axis), (28, y_axis), (40, z_axis)):
        for k in range(3):
            struct.pack_into("<f", message, offset + 4 * k, triple[k])
    for offset, value in zip((52, 56, 60, 64), window):
        struct.pack_into("<f", message, offset, value)
    struct.pack_into("<i", message, 68, width)
    struct.pack_into("<i", message, 72, height)
    struct.pack_into("<i", message, 76, level)
    return bytes(message)


def receive_exactly(connection, count):
    data = bytearray()
    while len(data) < count:
        piece = connection.recv(count - len(data))
        if not piece:
            raise AssertionError("the stand-in closed after %d of %d bytes" % (len(data), count))
        data += piece
    return bytes(data)


def receive_to_end(connection):
    """Everything until the stand-in closes its side."""
    data = bytearray()
    while True:
        piece = connection.recv(65536)
        if not piece:
            return bytes(data)
        data += piece


def standin_environment(extra=None):
    environment = {name: value for name, value in os.environ.items() if not name.startswith("STANDIN_")}
    environment.update(extra or {})
    return environment


class StandIn(contextlib.AbstractContextManager):
    """A stand-in started on a listener of our own, with its record folder.

    With listen=False no listener is made: the stand-in is expected to fail
    before it connects.
    """

    def __init__(self, *options, environment=None, rib=b"WorldBegin\nWorldEnd\n", port_option=True,
                 listen=True):
        self.folder = tempfile.TemporaryDirectory(prefix="standin_test_")
        self.rib_path = os.path.join(self.folder.name, "scene with blanks.rib")
        with open(self.rib_path, "wb") as file:
            file.write(rib)
        self.rib = rib
        self.record_folder = os.path.join(self.folder.name, "record")
        os.mkdir(self.record_folder)
        self.listener = None
        arguments = list(options)
        hosts = int(arguments[arguments.index("--hosts") + 1]) if "--hosts" in arguments else 1
        if listen:
            self.listener = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
            self.listener.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
            self.listener.bind(("127.0.0.1", 0 if port_option else 7178))
            self.listener.listen(8)
            self.listener.settimeout(PATIENCE)
            if port_option:
                arguments = ["--port", str(self.listener.getsockname()[1])] + arguments
        if not any(option == "--record" for option in arguments):
            arguments += ["--record", self.record_folder]
        self.process = subprocess.Popen([sys.executable, RENDER] + arguments + [self.rib_path],
                                        stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                                        env=standin_environment(environment), cwd=self.folder.name)
        self.connections = []
        if listen:
            for _ in range(hosts):
                connection, _ = self.listener.accept()
                connection.settimeout(PATIENCE)
                self.connections.append(connection)

    @property
    def connection(self):
        return self.connections[0]

    def finish(self):
        """Closes our side and waits for the stand-in: (status, stdout, stderr)."""
        for connection in self.connections:
            connection.close()
        stdout, stderr = self.process.communicate(timeout=PATIENCE)
        return self.process.returncode, stdout, stderr

    def record(self):
        with open(os.path.join(self.record_folder, "record.jsonl")) as lines:
            return [json.loads(line) for line in lines]

    def events(self, name):
        return [entry for entry in self.record() if entry["event"] == name]

    def wait_for_event(self, name):
        deadline = time.monotonic() + PATIENCE
        while time.monotonic() < deadline:
            found = self.events(name)
            if found:
                return found
            time.sleep(0.02)
        raise AssertionError("no %r in the record" % name)

    def __exit__(self, *exception):
        if self.process.poll() is None:
            self.process.kill()
        self.process.communicate()
        for connection in self.connections:
            connection.close()
        if self.listener:
            self.listener.close()
        self.folder.cleanup()
        return False
