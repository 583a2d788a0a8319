#!/usr/bin/env python3
"""The acceptance run's references against independent numbers: the stand-in
renderer's own ramp for one tile, the camera's axis and the edge of its field
of view, and one relit block computed by hand."""
import importlib.util
import math
import os
import unittest


import references
from references import numpy

STANDIN = os.path.join(references.SOURCE, "..", "standins", "render.py")


def standin():
    spec = importlib.util.spec_from_file_location("standin_render", STANDIN)
    module = importlib.util.module_from_spec(spec)
    spec.loader.exec_module(module)
    return module


class References(unittest.TestCase):
    def test_ramp_picture_is_what_the_stand_in_sends_for_a_tile(self):
        render = standin()
        width, height, fov, kd = 200, 150, references.horizontal_fov(40), 0.3
        t = 2 * math.tan(references.float32(fov * 0.5 * math.pi / 180))
        box = (64, 64, 129, 129)  # a full-resolution tile: 65 x 65 samples
        request = {"width": 65, "height": 65,
                   "window": [(box[0] / width - 0.5) * t, (box[1] / height - 0.5) * (height / width) * t,
                              (box[2] / width - 0.5) * t, (box[3] / height - 0.5) * (height / width) * t]}
        reply = numpy.frombuffer(render.ramp(request, {10: numpy.float32(kd)}, 10), dtype=numpy.uint8)
        tile = reply.reshape(65, 65, 4)[::-1, :, :3]  # rows from the top, as a screenshot
        picture = references.ramp_picture(width, height, fov, kd)
        # Sample (x, y) against the pixel whose centre lies half a pixel on.
        shown = picture[height - 129:height - 64, 64:129]
        self.assertLessEqual(int(numpy.abs(tile.astype(int) - shown).max()), 1)
        self.assertEqual(int(shown[0, 0, 2]), 77)

    def test_window_position_of_the_axis_and_the_field_edge(self):
        camera = numpy.array([[0.9396926, 0, -0.3420201, 0], [0, 1, 0, 0], [0.3420201, 0, 0.9396926, 0],
                              [0, -0.5, 6, 1]])
        world = numpy.linalg.inv(camera)
        half = math.tan(math.radians(references.horizontal_fov(40)) / 2)
        for camera_point, expected in (((0, 0, 4), (320, 240)), ((4 * half, 0, 4), (640, 240)),
                                       ((0, 4 * half * 0.75, 4), (320, 0))):
            point = (numpy.append(camera_point, 1.0) @ world)[:3]
            x, y = references.window_position(point, camera, 40, 640, 480)
            self.assertAlmostEqual(x, expected[0], places=3)
            self.assertAlmostEqual(y, expected[1], places=3)

    def test_relit_block_by_hand(self):
        # Block (0, 0): N (40, 60, 200), P (0, 0, 128), Cs (255, 150, 80), all
        # over 255; the light at (0.5, 0.5, 2) with intensity 3.
        self.assertEqual(list(references.relit_block(0, 0, 0.5, (1, 1, 1), 3, (1, 0.9, 0.8), (0.5, 0.5, 2))),
                         [115, 61, 29])

    def test_scene_camera_and_lights_from_the_rib(self):
        scene = os.path.join(references.SOURCE, "..", "..", "examples", "lighting", "scene.rib")
        camera, fov = references.rib_camera(scene)
        self.assertEqual(fov, 40)
        # The rotation acts first, then the move back along the camera's axis.
        self.assertTrue(numpy.allclose(numpy.array([0, 0, 0, 1]) @ camera, [0, -0.5, 6, 1]))
        self.assertTrue(numpy.allclose(numpy.array([1, 0, 0, 1]) @ camera, [0.9396926, -0.5, 6 - 0.3420201, 1]))
        self.assertEqual(references.rib_lights(scene)["Fill Light"], [1.8, 0.8, -1])


if __name__ == "__main__":
    unittest.main()
