#!/usr/bin/env python3
"""Per-pixel reference of a plastic-like surface lit by one distant light, as
RSL shades it:

    Ci = Kd * diffuse() + Ks * specular(N, -I, roughness)

The distant light, solar(to - from, 0), gives Cl = intensity * lightcolor
from the direction -(to - from). diffuse() adds Cl * max(0, N . L) with L
normalised; specular() adds, for a light within the illuminance cone around
N (N . L > 0), Cl * pow(max(0, N . H), 1 / roughness) with
H = normalize(L + V) and V = -I = the unit vector from P to the eye.

usage: plastic_reference.py NORMALS POSITIONS WIDTH HEIGHT KD KS ROUGHNESS
           EX EY EZ INTENSITY R G B DX DY DZ OUTPUT UNCONED
NORMALS: WIDTH x HEIGHT half-float RGB triples; POSITIONS: bytes RGB (value / 255).
D is to - from. OUTPUT: the picture as RGB bytes, rows from the bottom;
UNCONED: the same without the cone test of specular(), for comparison.
"""
import sys

import numpy as np

args = sys.argv[1:]
normals_path, positions_path = args[0], args[1]
width, height = int(args[2]), int(args[3])
kd, ks, roughness = (float(v) for v in args[4:7])
eye = np.array([float(v) for v in args[7:10]])
intensity = float(args[10])
colour = np.array([float(v) for v in args[11:14]])
direction = np.array([float(v) for v in args[14:17]])
output_path, unconed_path = args[17], args[18]

count = width * height
normals = np.fromfile(normals_path, dtype="<f2", count=3 * count).astype(np.float64).reshape(count, 3)
positions = np.fromfile(positions_path, dtype=np.uint8, count=3 * count).astype(np.float64).reshape(count, 3) / 255

cl = intensity * colour
to_light = -direction / np.linalg.norm(direction)
facing = normals @ to_light
diffuse = np.maximum(0.0, facing)[:, None] * cl

view = eye - positions
view /= np.linalg.norm(view, axis=1)[:, None]
half = to_light + view
half /= np.linalg.norm(half, axis=1)[:, None]
highlight = np.power(np.maximum(0.0, np.sum(normals * half, axis=1)), 1.0 / roughness)[:, None] * cl


def picture(specular):
    ci = kd * diffuse + ks * specular
    return np.floor(np.clip(ci, 0.0, 1.0) * 255 + 0.5).astype(np.uint8)


picture(np.where((facing > 0)[:, None], highlight, 0.0)).tofile(output_path)
picture(highlight).tofile(unconed_path)
