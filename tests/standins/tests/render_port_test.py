"""The stand-in's default port, which the link's first listener takes: run
under the lock that every user of that port holds."""

import os
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from standin_testing import StandIn, receive_exactly, tile_request  # noqa: E402


class DefaultPortTest(unittest.TestCase):
    def test_without_a_port_the_standin_connects_to_7178(self):
        with StandIn(port_option=False) as standin:
            self.assertEqual(standin.connection.getsockname()[1], 7178)
            standin.connection.sendall(tile_request(65, 65))
            self.assertEqual(len(receive_exactly(standin.connection, 16900)), 16900)
            status, _, stderr = standin.finish()
            self.assertEqual((status, stderr), (0, b""))


if __name__ == "__main__":
    unittest.main()
