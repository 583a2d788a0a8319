#!/usr/bin/env python3
"""Per-pixel reference of Ci = Kd * diffuse() lit by one point light.

The point light: Cl = intensity * lightcolor / (L . L) with L = P - from;
diffuse adds Cl * max(0, N . normalize(-L)).

usage: diffuse_reference.py NORMALS POSITIONS WIDTH HEIGHT KD INTENSITY R G B FX FY FZ OUTPUT
NORMALS: WIDTH x HEIGHT half-float RGB triples; POSITIONS: bytes RGB (value / 255).
OUTPUT: WIDTH x HEIGHT RGB bytes, rows from the bottom.
"""
import math
import struct
import sys

normals_path, positions_path = sys.argv[1], sys.argv[2]
width, height = int(sys.argv[3]), int(sys.argv[4])
kd, intensity = float(sys.argv[5]), float(sys.argv[6])
colour = [float(v) for v in sys.argv[7:10]]
origin = [float(v) for v in sys.argv[10:13]]

count = width * height
with open(normals_path, "rb") as f:
    normals = struct.unpack("<%de" % (3 * count), f.read(6 * count))
with open(positions_path, "rb") as f:
    positions = f.read(3 * count)

out = bytearray()
for i in range(count):
    n = normals[3 * i:3 * i + 3]
    p = [positions[3 * i + c] / 255 for c in range(3)]
    light = [p[c] - origin[c] for c in range(3)]
    square = sum(v * v for v in light)
    length = math.sqrt(square)
    facing = max(0.0, sum(n[c] * -light[c] / length for c in range(3)))
    for c in range(3):
        value = kd * intensity * colour[c] / square * facing
        out.append(int(math.floor(min(max(value, 0.0), 1.0) * 255 + 0.5)))
with open(sys.argv[13], "wb") as f:
    f.write(out)
