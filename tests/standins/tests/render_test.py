"""The stand-in renderer against hand-packed messages: reply sizes, pixels,
the record, every fault option and bad command lines."""

import math
import os
import select
import socket
import struct
import subprocess
import sys
import tempfile
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from standin_testing import (PATIENCE, RENDER, StandIn, receive_exactly, receive_to_end,  # noqa: E402
                             set_variable, standin_environment, tile_request)

FLT_MIN = 1.1754943508222875e-38
OPAQUE = 255


def read_some(descriptor, count):
    """count bytes from a pipe, as they come."""
    data = b""
    while len(data) < count:
        ready, _, _ = select.select([descriptor], [], [], PATIENCE)
        piece = os.read(descriptor, count - len(data)) if ready else b""
        if not piece:
            break
        data += piece
    return data


def pixels(data):
    return [list(data[i:i + 4]) for i in range(0, len(data), 4)]


class ReplySizeTest(unittest.TestCase):
    def test_each_request_is_answered_with_width_times_height_times_four_bytes(self):
        cases = [((65, 65), 16900), ((1, 1), 4), ((0, 0), 0), ((64, 1), 256), ((3, 5), 60), ((0, 7), 0)]
        with StandIn() as standin:
            for (width, height), size in cases:
                with self.subTest(width=width, height=height):
                    standin.connection.sendall(tile_request(width, height))
                    self.assertEqual(len(receive_exactly(standin.connection, size)), size)
            # Nothing beyond the replies: our close ends the stand-in, which
            # then sends no more.
            standin.connection.shutdown(socket.SHUT_WR)
            self.assertEqual(receive_to_end(standin.connection), b"")
            status, _, stderr = standin.finish()
            self.assertEqual((status, stderr), (0, b""))


class PatternTest(unittest.TestCase):
    def test_ramp_by_hand(self):
        # u = -1, -0.5, 0, 0.5 and v = -1, 0: 255 (0.5 + 0.25 u) + 0.5 rounded down.
        red = [64, 96, 128, 159]
        green = [64, 128]
        cases = [("no blue variable", [], [], 0),
                 ("blue from variable 10", [], [set_variable(10, 0.5)], 128),
                 ("the last value wins", [], [set_variable(10, 0.5), set_variable(10, 1.0)], 255),
                 ("another blue index", ["--blue-index", "3"], [set_variable(3, 0.75), set_variable(10, 0.0)], 191)]
        for name, options, commands, blue in cases:
            with self.subTest(name), StandIn(*options) as standin:
                standin.connection.sendall(b"".join(commands) + tile_request(4, 2, window=(-1, -1, 1, 1)))
                expected = [[r, g, blue, OPAQUE] for g in green for r in red]
                self.assertEqual(pixels(receive_exactly(standin.connection, 32)), expected)

    def test_ramp_clamps(self):
        # u = -4, 0 and v = 4: red -0.5 and 0.5, green 1.5; blue 2 and -1.
        for blue_value, blue in ((2.0, 255), (-1.0, 0), (float("nan"), 0)):
            with self.subTest(blue=blue_value), StandIn() as standin:
                standin.connection.sendall(set_variable(10, blue_value) + tile_request(2, 1, window=(-4, 4, 4, 8)))
                self.assertEqual(pixels(receive_exactly(standin.connection, 8)),
                                 [[0, 255, blue, OPAQUE], [128, 255, blue, OPAQUE]])

    def test_ramp_large_tile_against_the_formula(self):
        def byte(x):
            return 0 if x <= 0 else 255 if x >= 1 else math.floor(255 * x + 0.5)
        x0, y0, x1, y1 = -0.75, -0.5, 0.25, 1.5
        with StandIn() as standin:
            standin.connection.sendall(set_variable(10, 0.25) + tile_request(65, 65, window=(x0, y0, x1, y1)))
            data = pixels(receive_exactly(standin.connection, 16900))
        for j in (0, 1, 32, 64):
            for i in (0, 1, 33, 64):
                u = x0 + (x1 - x0) * i / 65
                v = y0 + (y1 - y0) * j / 65
                self.assertEqual(data[j * 65 + i], [byte(0.5 + 0.25 * u), byte(0.5 + 0.25 * v), 64, 255], (i, j))

    def test_the_tables_are_per_connection(self):
        with StandIn("--hosts", "2") as standin:
            first, second = standin.connections
            first.sendall(set_variable(10, 1.0) + tile_request(1, 1, window=(0, 0, 1, 1)))
            second.sendall(tile_request(1, 1, window=(0, 0, 1, 1)))
            self.assertEqual(pixels(receive_exactly(first, 4)), [[128, 128, 255, OPAQUE]])
            self.assertEqual(pixels(receive_exactly(second, 4)), [[128, 128, 0, OPAQUE]])

    def test_seq_numbers_requests_over_all_connections(self):
        with StandIn("--pattern", "seq", "--hosts", "2") as standin:
            first, second = standin.connections
            cases = [(first, 0, [0, 0, 0, OPAQUE]), (second, 2, [1, 0, 64, OPAQUE]), (first, 9, [2, 0, 255, OPAQUE])]
            for connection, level, colour in cases:
                connection.sendall(tile_request(3, 2, level=level))
                self.assertEqual(pixels(receive_exactly(connection, 24)), [colour] * 6)
            for _ in range(3, 257):
                first.sendall(tile_request(1, 1, level=1))
                receive_exactly(first, 4)
            first.sendall(tile_request(2, 1, level=1))
            self.assertEqual(pixels(receive_exactly(first, 8)), [[1, 1, 32, OPAQUE]] * 2)

    def test_dir_by_hand(self):
        # Rays (0,0,1), (1,0,1), (0,1,1), (1,1,1): 127.5 t + 128 rounded down;
        # 1/sqrt(2) gives 218.15..., 1/sqrt(3) gives 201.61...
        cases = [
            ("camera axes", dict(x_axis=(1, 0, 0), y_axis=(0, 1, 0), z_axis=(0, 0, 1)),
             [[128, 128, 255], [218, 128, 218], [128, 218, 218], [201, 201, 201]]),
            ("mirrored z", dict(x_axis=(1, 0, 0), y_axis=(0, 1, 0), z_axis=(0, 0, -1)),
             [[128, 128, 0], [218, 128, 37], [128, 218, 37], [201, 201, 54]]),
            ("a ray of length 0", dict(x_axis=(-1, 0, 0), y_axis=(0, 0, 0), z_axis=(1, 0, 0)),
             [[255, 128, 128], [128, 128, 128], [255, 128, 128], [128, 128, 128]]),
        ]
        for name, axes, colours in cases:
            with self.subTest(name), StandIn("--pattern", "dir") as standin:
                standin.connection.sendall(tile_request(2, 2, window=(0, 0, 2, 2), **axes))
                self.assertEqual(pixels(receive_exactly(standin.connection, 16)),
                                 [colour + [OPAQUE] for colour in colours])


class RecordTest(unittest.TestCase):
    def test_every_message_is_recorded(self):
        with StandIn("--pattern", "seq") as standin:
            standin.connection.sendall(set_variable(10, FLT_MIN) + set_variable(11, float("nan"))
                                       + set_variable(12, -2.5))
            standin.connection.sendall(tile_request(2, 3, level=4, window=(-1, -0.5, 0.25, 0.75),
                                                    position=(1, 2, 3), x_axis=(0, 1, 0), y_axis=(0, 0, 1),
                                                    z_axis=(1, 0, 0)))
            receive_exactly(standin.connection, 24)
            status, _, _ = standin.finish()
            self.assertEqual(status, 0)
            record = standin.record()
            self.assertEqual([entry["event"] for entry in record], ["start", "connected", "set", "set", "set",
                                                                    "tile", "end"])
            self.assertEqual(record[0]["argv"][-1], standin.rib_path)
            self.assertEqual([(e["index"], e["value"], e["bits"]) for e in record[2:5]],
                             [(10, FLT_MIN, "00800000"), (11, "nan", "7fc00000"), (12, -2.5, "c0200000")])
            self.assertEqual({entry["pid"] for entry in record}, {standin.process.pid})
            tile = record[5]
            del tile["event"], tile["pid"]
            self.assertEqual(tile, {"connection": 0, "n": 0, "position": [1, 2, 3], "x_axis": [0, 1, 0],
                                    "y_axis": [0, 0, 1], "z_axis": [1, 0, 0], "window": [-1, -0.5, 0.25, 0.75],
                                    "width": 2, "height": 3, "level": 4})
            with open(os.path.join(standin.record_folder, "render.rib"), "rb") as copy:
                self.assertEqual(copy.read(), standin.rib)

    def test_the_record_folder(self):
        with tempfile.TemporaryDirectory() as folder:
            with StandIn("--record", folder) as standin:
                standin.finish()
            self.assertEqual(sorted(os.listdir(folder)), ["record.jsonl", "render.rib"])
        # Without --record, or with an empty setting: the working directory.
        for environment in ({}, {"STANDIN_RECORD": ""}):
            with self.subTest(environment=environment), tempfile.TemporaryDirectory() as folder, \
                    socket.socket() as listener:
                listener.bind(("127.0.0.1", 0))
                listener.listen(1)
                listener.settimeout(PATIENCE)
                rib = os.path.join(folder, "scene.rib")
                with open(rib, "w") as file:
                    file.write("Display\n")
                process = subprocess.Popen([sys.executable, RENDER, "--port", str(listener.getsockname()[1]), rib],
                                           cwd=folder, env=standin_environment(environment))
                connection, _ = listener.accept()
                connection.close()
                self.assertEqual(process.wait(timeout=PATIENCE), 0)
                self.assertEqual(sorted(os.listdir(folder)), ["record.jsonl", "render.rib", "scene.rib"])

    def test_a_killed_standin_leaves_whole_lines(self):
        with StandIn() as standin:
            for index in range(50):
                standin.connection.sendall(set_variable(index, index))
            standin.connection.sendall(tile_request(1, 1))
            receive_exactly(standin.connection, 4)
            standin.process.kill()
            standin.process.wait()
            self.assertEqual(len(standin.events("set")), 50)


class FaultTest(unittest.TestCase):
    def test_delay_holds_the_reply_back(self):
        with StandIn("--delay-ms", "1000") as standin:
            standin.connection.sendall(tile_request(2, 2))
            ready, _, _ = select.select([standin.connection], [], [], 0.2)
            self.assertEqual(ready, [])
            self.assertEqual(len(receive_exactly(standin.connection, 16)), 16)

    def test_chunks_come_apart(self):
        with StandIn("--chunk", "100", "--chunk-delay-ms", "500") as standin:
            standin.connection.sendall(tile_request(10, 10))
            first = standin.connection.recv(1000)
            self.assertEqual(len(first), 100)
            self.assertEqual(len(first + receive_exactly(standin.connection, 300)), 400)

    def test_an_application_that_leaves_mid_reply_ends_the_connection_quietly(self):
        with StandIn("--chunk", "1000", "--chunk-delay-ms", "100") as standin:
            standin.connection.sendall(tile_request(64, 64))
            receive_exactly(standin.connection, 1000)
            status, _, stderr = standin.finish()
            self.assertEqual((status, stderr), (0, b""))
            self.assertEqual(len(standin.events("end")), 1)

    def test_close_after_ends_the_stream_in_order(self):
        for after, expected in ((0, 0), (10, 10), (64, 64), (70, 70)):
            with self.subTest(after=after), StandIn("--close-after", str(after)) as standin:
                standin.connection.sendall(tile_request(4, 4) + tile_request(4, 4))
                self.assertEqual(len(receive_to_end(standin.connection)), expected)
                self.assertEqual([e["sent"] for e in standin.wait_for_event("close")], [expected])
                # Messages after the close are read and dropped: no reset.
                standin.connection.sendall(tile_request(1, 1) * 100)
                status, _, stderr = standin.finish()
                self.assertEqual((status, stderr), (0, b""))

    def test_reset_after_resets_the_connection(self):
        for after in (0, 10):
            with self.subTest(after=after), StandIn("--reset-after", str(after)) as standin:
                if after:
                    standin.connection.sendall(tile_request(4, 4))
                standin.wait_for_event("reset")
                received = b""
                with self.assertRaises(ConnectionResetError):
                    while True:
                        piece = standin.connection.recv(100)
                        self.assertNotEqual(piece, b"", "an orderly close")
                        received += piece
                self.assertLessEqual(len(received), after)

    def test_no_read_leaves_our_writes_blocked(self):
        with StandIn("--no-read") as standin:
            standin.connection.setblocking(False)
            message = set_variable(10, 1.0) * 1000
            sent = 0
            with self.assertRaises(BlockingIOError):
                while sent < 256 << 20:
                    sent += standin.connection.send(message)
            self.assertEqual(standin.events("set"), [])

    def test_hang_after_change_stops_reading_at_a_changed_value_once_it_has_answered(self):
        with StandIn("--hang-after-change") as standin:
            # Before the first reply every value is taken; after it, the same
            # value again is taken too.
            standin.connection.sendall(set_variable(3, 1.0) + tile_request(1, 1))
            self.assertEqual(len(receive_exactly(standin.connection, 4)), 4)
            standin.connection.sendall(set_variable(3, 1.0) + tile_request(1, 1))
            self.assertEqual(len(receive_exactly(standin.connection, 4)), 4)
            standin.connection.sendall(set_variable(3, 2.0) + tile_request(1, 1))
            self.assertEqual([(e["index"], e["value"]) for e in standin.wait_for_event("hang")], [(3, 2.0)])
            ready, _, _ = select.select([standin.connection], [], [], 0.5)
            self.assertEqual(ready, [])
            self.assertEqual(len(standin.events("set")), 2)
            self.assertEqual(len(standin.events("tile")), 2)

    def test_extra_bytes_follow_each_reply(self):
        with StandIn("--extra-bytes", "3", "--pattern", "seq") as standin:
            standin.connection.sendall(tile_request(1, 1) + tile_request(1, 1))
            standin.connection.shutdown(socket.SHUT_WR)
            self.assertEqual(receive_to_end(standin.connection),
                             bytes([0, 0, 0, 255]) + b"\xee" * 3 + bytes([1, 0, 0, 255]) + b"\xee" * 3)

    def test_output_texts_and_the_partial_line(self):
        with StandIn("--stdout", "out line", "--stderr", "error line", "--partial", "part") as standin:
            out = standin.process.stdout.fileno()
            self.assertEqual(read_some(out, 13), b"out line\npart")
            ready, _, _ = select.select([out], [], [], 0.2)
            self.assertEqual(ready, [], "the partial line was ended before any message")
            standin.connection.sendall(set_variable(1, 1.0))
            self.assertEqual(read_some(out, 1), b"\n")
            standin.connection.sendall(set_variable(1, 2.0))
            status, stdout, stderr = standin.finish()
            self.assertEqual((status, stdout, stderr), (0, b"", b"error line\n"))

    def test_exit_after_ends_the_process(self):
        with StandIn("--exit-after-ms", "500") as standin:
            self.assertEqual(receive_to_end(standin.connection), b"")
            self.assertEqual(standin.process.wait(timeout=PATIENCE), 0)
            self.assertEqual(standin.record()[-1]["event"], "exit")

    def test_a_bad_kind_ends_the_standin(self):
        for kind in (2, -1, 0x01000000):
            with self.subTest(kind=kind), StandIn() as standin:
                standin.connection.sendall(struct.pack("<i", kind) + b"\0" * 76)
                status, _, stderr = standin.finish()
                self.assertEqual((status, stderr.decode()), (2, "standin: bad kind %d\n" % kind))

    def test_a_bad_tile_size_ends_the_standin(self):
        for width, height in ((-1, 4), (4, -1), (20000, 1), (8192, 8192)):
            with self.subTest(width=width, height=height), StandIn() as standin:
                standin.connection.sendall(tile_request(width, height))
                status, _, stderr = standin.finish()
                self.assertEqual((status, stderr.decode()),
                                 (2, "standin: bad tile size %d x %d\n" % (width, height)))


class CommandLineTest(unittest.TestCase):
    def run_standin(self, arguments, environment=None):
        with tempfile.TemporaryDirectory() as folder:
            rib = os.path.join(folder, "scene.rib")
            with open(rib, "w") as file:
                file.write("WorldBegin\n")
            fifo = os.path.join(folder, "fifo.rib")
            os.mkfifo(fifo)
            words = [word.replace("{rib}", rib).replace("{folder}", folder).replace("{fifo}", fifo)
                     for word in arguments]
            process = subprocess.run([sys.executable, RENDER, "--record", folder] + words, capture_output=True,
                                     env=standin_environment(environment), timeout=PATIENCE, cwd=folder)
            return process.returncode, process.stderr.decode()

    def test_bad_options_give_one_line_naming_them(self):
        cases = [
            (["--bogus", "{rib}"], {}, "--bogus"),
            (["--port", "x", "{rib}"], {}, "--port"),
            (["--port", "0", "{rib}"], {}, "--port"),
            (["--hosts", "0", "{rib}"], {}, "--hosts"),
            (["--delay-ms", "-5", "{rib}"], {}, "--delay-ms"),
            (["--pattern", "plaid", "{rib}"], {}, "plaid"),
            (["--close-after", "1", "--reset-after", "1", "{rib}"], {}, "--reset-after"),
            ([], {}, "rib"),
            (["{rib}", "second.rib"], {}, "second.rib"),
            (["{rib}"], {"STANDIN_PORT": "x"}, "STANDIN_PORT"),
            (["{rib}"], {"STANDIN_BLUE_INDEX": "-2"}, "STANDIN_BLUE_INDEX"),
            (["{rib}"], {"STANDIN_BOGUS": "1"}, "STANDIN_BOGUS"),
            (["{folder}/missing.rib"], {}, "missing.rib"),
            (["{folder}"], {}, "not a regular file"),
            (["{fifo}"], {}, "not a regular file"),
            (["--record", "{folder}/missing", "{rib}"], {}, "missing"),
        ]
        for arguments, environment, named in cases:
            with self.subTest(arguments=arguments, environment=environment):
                status, stderr = self.run_standin(arguments, environment)
                self.assertEqual(status, 2)
                self.assertEqual(stderr.count("\n"), 1, stderr)
                self.assertTrue(stderr.startswith("standin: "), stderr)
                self.assertIn(named, stderr)

    def test_options_from_the_environment(self):
        environment = {"STANDIN_PATTERN": "seq", "STANDIN_EXTRA_BYTES": "2", "STANDIN_NO_READ": "0",
                       "STANDIN_BLUE_INDEX": "4"}
        with StandIn(environment=environment) as standin:
            standin.connection.sendall(tile_request(1, 1, level=1))
            self.assertEqual(receive_exactly(standin.connection, 6), bytes([0, 0, 32, 255]) + b"\xee\xee")
        # The command line wins over the environment.
        with StandIn("--pattern", "ramp", environment=environment) as standin:
            standin.connection.sendall(set_variable(4, 1.0) + tile_request(1, 1, window=(0, 0, 1, 1)))
            self.assertEqual(receive_exactly(standin.connection, 6), bytes([128, 128, 255, 255]) + b"\xee\xee")

    def test_the_port_comes_from_the_environment_too(self):
        listener = socket.socket()
        listener.bind(("127.0.0.1", 0))
        listener.listen(1)
        listener.settimeout(PATIENCE)
        with StandIn(environment={"STANDIN_PORT": str(listener.getsockname()[1])}, listen=False) as standin:
            connection, _ = listener.accept()
            standin.connections.append(connection)
            connection.sendall(tile_request(3, 3))
            self.assertEqual(len(receive_exactly(connection, 36)), 36)
        listener.close()


class ConnectTest(unittest.TestCase):
    def test_several_connections(self):
        with StandIn("--hosts", "3", "--pattern", "seq") as standin:
            self.assertEqual(len(standin.connections), 3)
            for n, connection in enumerate(reversed(standin.connections)):
                connection.sendall(tile_request(1, 1))
                self.assertEqual(receive_exactly(connection, 4), bytes([n, 0, 0, 255]))
            self.assertEqual(sorted(e["connection"] for e in standin.events("connected")), [0, 1, 2])

    def test_connecting_is_retried_until_the_application_listens(self):
        probe = socket.socket()
        probe.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
        probe.bind(("127.0.0.1", 0))
        port = probe.getsockname()[1]
        with StandIn("--port", str(port), listen=False) as standin:
            time.sleep(0.3)
            self.assertIsNone(standin.process.poll())
            probe.listen(1)
            probe.settimeout(PATIENCE)
            connection, _ = probe.accept()
            standin.connections.append(connection)
            connection.sendall(tile_request(2, 2))
            self.assertEqual(len(receive_exactly(connection, 16)), 16)
        probe.close()


if __name__ == "__main__":
    unittest.main()
