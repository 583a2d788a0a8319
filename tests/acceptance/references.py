"""What the acceptance run expects to see, computed here from the scenes'
own numbers, independently of the application:

- the refined picture of the stand-in renderer's ramp: a view pixel at
  (x, y), y up, shows the window point u = (x / W - 0.5) t,
  v = (y / H - 0.5) (H / W) t with t = 2 tan(F / 2), F the camera's
  horizontal field of view, as R = 0.5 + 0.25 u, G = 0.5 + 0.25 v, B = Kd;
- the window position of a light's "from" under the RIB camera;
- the relit layers of layers.rib: Ci = Kd tint Cs diffuse(N) under one point
  light, Cl = intensity lightcolor / (L . L), L = P - from.

Pictures are numpy arrays of bytes, height x width x 3, top row first, as a
screenshot holds them.
"""
import math
import os
import re
import sys

# A missing numpy fails the run on CI and skips it (status 77) elsewhere.
try:
    import numpy
except ImportError:
    if os.environ.get("CI") == "true":
        sys.exit("install python3-numpy")
    print("skipped: install python3-numpy")
    sys.exit(77)

SOURCE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(SOURCE, "..", "..", "examples", "lighting"))
import make_layers  # noqa: E402


def to_byte(x):
    """A channel value as a byte: clamped, 255 x rounded half up."""
    return numpy.floor(numpy.clip(x, 0.0, 1.0) * 255.0 + 0.5).astype(numpy.uint8)


def float32(x):
    return float(numpy.float32(x))


def horizontal_fov(rib_fov):
    """The camera's horizontal field of view, in degrees, from the RIB's fov
    (across the picture's shorter side, a 4:3 frame)."""
    a = float32(rib_fov * 0.017453292519943295)
    return float32(2.0 * math.atan(math.tan(a / 2.0) * 1.3333333333333333) * 57.29577951308232)


def ramp_picture(width, height, fov, kd):
    """The stand-in's ramp as the view shows it, refined to its pixels."""
    t = 2.0 * math.tan(float32(fov * 0.5 * math.pi / 180.0))
    a = height / width
    x = (numpy.arange(width) + 0.5) / width
    y = (numpy.arange(height)[::-1] + 0.5) / height
    red = numpy.broadcast_to(to_byte(0.5 + 0.25 * (x - 0.5) * t), (height, width))
    green = numpy.broadcast_to(to_byte(0.5 + 0.25 * (y - 0.5) * a * t)[:, None], (height, width))
    blue = numpy.full((height, width), to_byte(float32(kd)))
    return numpy.stack([red, green, blue], axis=2)


def tile_borders(width, height, tile=64, border=2):
    """True on the pixels within border of a tile edge (every tile pixels from
    the bottom left), where neighbouring tiles meet."""
    x = numpy.arange(width)
    y = numpy.arange(height)[::-1]
    near_x = numpy.minimum(x % tile, tile - x % tile) < border
    near_y = numpy.minimum(y % tile, tile - y % tile) < border
    return near_x[None, :] | near_y[:, None]


# ---------------------------------------------------------------- RIB camera

NUMBER = r"[-+]?(?:\d+\.?\d*|\.\d+)(?:[eE][-+]?\d+)?"


def numbers(text):
    return [float(n) for n in re.findall(NUMBER, text)]


def translation(dx, dy, dz):
    m = numpy.identity(4)
    m[3, :3] = (dx, dy, dz)
    return m


def rib_camera(path):
    """The scene's camera: its world-to-camera matrix (row vectors, the
    translation in the last row) and the RIB's fov. Knows the requests the
    example scenes use before WorldBegin."""
    camera = numpy.identity(4)
    fov = None
    with open(path) as rib:
        for line in rib:
            line = line.split("#", 1)[0].strip()
            if line.startswith("WorldBegin"):
                break
            if line.startswith("Projection"):
                found = re.search(r'"fov"\s*\[?\s*(' + NUMBER + ")", line)
                fov = float(found.group(1))
            elif line.startswith("Translate"):
                camera = translation(*numbers(line)[:3]) @ camera
            elif line.startswith("ConcatTransform"):
                camera = numpy.array(numbers(line)[:16]).reshape(4, 4) @ camera
            elif line.startswith("Transform"):
                camera = numpy.array(numbers(line)[:16]).reshape(4, 4)
    if fov is None:
        raise ValueError(path + ": no Projection with a fov")
    return camera, fov


def rib_lights(path):
    """The "from" of every named light of the scene, by name."""
    lights = {}
    name = None
    with open(path) as rib:
        for line in rib:
            found = re.search(r'Attribute\s+"identifier"\s+"name"\s+\[?\s*"([^"]*)"', line)
            if found:
                name = found.group(1)
            if line.strip().startswith("LightSource"):
                found = re.search(r'"from"\s*\[([^\]]*)\]', line)
                lights[name] = [float(v) for v in found.group(1).split()]
    return lights


def window_position(point, camera, rib_fov, width, height):
    """The window position (x, y down from the top) of a world point under the
    RIB camera, in a view of width x height pixels."""
    p = numpy.append(numpy.array(point, dtype=float), 1.0) @ camera
    x, y, z = p[:3] / p[3]
    half = math.tan(math.radians(horizontal_fov(rib_fov)) / 2.0)
    ndc_x = x / (z * half)
    ndc_y = y / (z * half * height / width)
    return (ndc_x + 1.0) * width / 2.0, height - (ndc_y + 1.0) * height / 2.0


# ---------------------------------------------------------------- relighting


def relit_block(bx, by, kd, tint, intensity, lightcolor, origin):
    """The bytes of block (bx, by) of layers.rib's picture, relit."""
    values = make_layers.block_values(bx, by)
    n = numpy.array(values["normals"]) / 255.0
    p = numpy.array(values["positions"]) / 255.0
    cs = numpy.array(values["colours"]) / 255.0
    light = p - numpy.array(origin)
    square = float(light @ light)
    facing = max(0.0, float(n @ -light) / math.sqrt(square))
    cl = intensity * numpy.array(lightcolor) / square
    return to_byte(kd * numpy.array(tint) * cs * cl * facing)


def block_centre(bx, by, width, height):
    """Where a layer block's centre lies in the view (x, y down from the top):
    the layers fill the view's width, 3/4 of it high, centred vertically."""
    bottom = height / 2.0 - 0.375 * width
    x = (make_layers.BLOCK * bx + make_layers.BLOCK / 2.0) * width / make_layers.WIDTH
    y = bottom + (make_layers.BLOCK * by + make_layers.BLOCK / 2.0) * 0.75 * width / make_layers.HEIGHT
    return x, height - y


# The layer blocks whose relit colour the checks read, spread over the picture.
SAMPLE_BLOCKS = ((6, 6), (20, 30), (40, 10), (52, 40), (12, 40), (58, 20), (30, 4), (46, 27))


def relit_differences(picture, width, height, intensity, avoid=None, radius=0.0):
    """For each sample block, (block, shown bytes, reference bytes) of the
    view picture (width x height pixels, top row first) of layers.rib with the
    key light at that intensity; blocks within radius of avoid (a glyph's
    window position) are left out."""
    found = []
    for bx, by in SAMPLE_BLOCKS:
        x, y = block_centre(bx, by, width, height)
        if not (0 <= x < width and 0 <= y < height):
            continue
        if avoid is not None and (x - avoid[0]) ** 2 + (y - avoid[1]) ** 2 < radius ** 2:
            continue
        expected = relit_block(bx, by, 0.5, (1, 1, 1), intensity, (1, 0.9, 0.8), (0.5, 0.5, 2))
        found.append(((bx, by), picture[int(y), int(x)], expected))
    return found
