#!/usr/bin/python3
"""Reference colour conversions from Python's colorsys, in double precision,
for the colour tile's tests to compare against.

Reads one command a line from standard input and writes one line of three
numbers for each:

  rgb R G B    -> h s v   (colorsys.rgb_to_hsv)
  hsv H S V    -> r g b   (colorsys.hsv_to_rgb)
"""

import colorsys
import sys

for line in sys.stdin:
    words = line.split()
    if not words:
        continue
    numbers = [float(word) for word in words[1:4]]
    if words[0] == "rgb":
        result = colorsys.rgb_to_hsv(*numbers)
    elif words[0] == "hsv":
        result = colorsys.hsv_to_rgb(*numbers)
    else:
        sys.exit("unknown command: " + words[0])
    print("%.17g %.17g %.17g" % result)
