#!/usr/bin/python3
"""An independent numpy reference for the panorama view state and the culler.

Computes every case in double precision from the definitions (row vectors,
p' = p M, translation in the last row) and checks what the probe program
answers for the same commands. Usage: panorama_reference.py <probe>
"""

import math
import subprocess
import sys

import numpy as np

LARGEST = float(np.finfo(np.float32).max)
LOWEST = -LARGEST


# Matrices ------------------------------------------------------------------

def scale(sx, sy, sz):
    return np.diag([sx, sy, sz, 1.0])


def translate(x, y, z):
    m = np.eye(4)
    m[3, :3] = (x, y, z)
    return m


def rotate_plane(degrees, a, b):
    r = math.radians(degrees)
    m = np.eye(4)
    m[a, a] = m[b, b] = math.cos(r)
    m[a, b] = math.sin(r)
    m[b, a] = -math.sin(r)
    return m


def rotate_z(degrees):
    return rotate_plane(degrees, 0, 1)


def rotate_x(degrees):
    return rotate_plane(degrees, 1, 2)


def inverse(m):
    """The inverse; a singular matrix gives the identity."""
    if abs(np.linalg.det(m)) < 1e-30:
        return np.eye(4)
    return np.linalg.inv(m)


def transform(point, m):
    v = np.array([point[0], point[1], point[2], 1.0]) @ m
    return v[:3] / v[3]


def cut_with_plane(a, b, m):
    """Where the segment a-b, taken through m, meets z = 0 (not clamped)."""
    ma, mb = transform(a, m), transform(b, m)
    t = 0.0 if ma[2] == mb[2] else (0 - ma[2]) / (mb[2] - ma[2])
    return ma[:2] + (mb[:2] - ma[:2]) * t


def box_to_clip(x0, y0, x1, y1):
    return translate(-x0, -y0, 0) @ scale(2 / (x1 - x0), 2 / (y1 - y0), 1) @ translate(-1, -1, 0)


# The view state --------------------------------------------------------------
# A view is eight floats: offset x, y, scale x, y, rotate, tilt, field_of_view, height.

def view(ox=0.0, oy=0.0, sx=1.0, sy=1.0, rotate=0.0, tilt=0.0, fov=0.0, height=0.0):
    return np.array([ox, oy, sx, sy, rotate, tilt, fov, height], dtype=float)


class Panorama:
    def __init__(self, width, height, flip=False, keep_aspect=True):
        self.size = (width, height)
        self.flip = flip
        self.keep_aspect = keep_aspect
        self.view = view()
        self.limits = [(LARGEST, LOWEST)] * 4
        self.extent = None
        self.drag = None
        self.animation = None

    # Mappings.
    def canvas_to_window(self, c, v=None):
        v = self.view if v is None else v
        y = v[1] - v[3] * c[1] if self.flip else v[3] * c[1] + v[1]
        return np.array([v[2] * c[0] + v[0], y])

    def window_to_canvas(self, w, v=None):
        v = self.view if v is None else v
        return np.array([(w[0] - v[0]) / v[2], (w[1] - v[1]) / (-v[3] if self.flip else v[3])])

    def matrix(self, v=None):
        v = self.view if v is None else v
        width, height = self.size
        w2, h2 = width // 2, height // 2
        horizon = (0.5 + 0.5 * v[7]) * height
        s = -v[3] if self.flip else v[3]
        perspective = np.eye(4)
        perspective[2, 3] = 0.001
        return (scale(v[2], s, s) @ translate(v[0], v[1], 0) @ translate(-w2, -h2, 0) @ rotate_z(v[4])
                @ translate(w2, h2, 0) @ translate(-w2, -horizon, 0) @ rotate_x(v[5]) @ perspective
                @ translate(w2, horizon, 0))

    def tilt_matrix(self):
        width, height = self.size
        w2 = width // 2
        horizon = (0.5 + 0.5 * self.view[7]) * height
        perspective = np.eye(4)
        perspective[2, 3] = 0.001
        return (translate(-w2, -horizon, 0) @ rotate_x(self.view[5]) @ perspective
                @ translate(w2, horizon, 0) @ scale(1, 1, 0.1))

    def project(self, c):
        return transform((c[0], c[1], 0), self.matrix())[:2]

    def on_plane(self, w):
        n = inverse(self.matrix())
        return cut_with_plane((w[0], w[1], 1), (w[0], w[1], -1), n)

    # Navigation.
    def keep_under(self, v, point, target):
        result = v.copy()
        for _ in range(100):
            p = transform(point, self.matrix(result))
            # The offset's effect on the point: each offset axis moved by one.
            jacobian = np.eye(4)
            for axis in (0, 1):
                moved = result.copy()
                moved[axis] += 10
                jacobian[axis, :2] = (transform(point, self.matrix(moved))[:2] - p[:2]) * 0.1
            d = np.array(target) - p[:2]
            s = transform((d[0], d[1], 0), inverse(jacobian))
            result[0:2] += 0.05 * s[:2]
        if math.hypot(result[0] - v[0], result[1] - v[1]) > 100000:
            result[0:2] = v[0:2]
        return result

    def constrain(self, v):
        v = v.copy()
        if self.keep_aspect:
            v[2] = v[3] = (v[2] + v[3]) / 2
        for field, limit in ((2, self.limits[2]), (3, self.limits[3]), (0, self.limits[0]), (1, self.limits[1])):
            low, high = limit
            if low == LARGEST:
                if high != LOWEST:
                    v[field] = min(v[field], high)
            elif high >= low:
                v[field] = min(max(v[field], low), high)
            else:
                v[field] = max(v[field], low)
        width, height = self.size
        cx0, cx1 = -v[0] / v[2], (width - v[0]) / v[2]
        top = self.window_to_canvas((0, 0), v)[1]
        bottom = self.window_to_canvas((0, height), v)[1]
        cy0, cy1 = (bottom, top) if self.flip else (top, bottom)
        v[5] = min(max(v[5], -85), 0)
        if self.extent is None:
            return v
        x0, y0, x1, y1 = self.extent
        if cx1 - cx0 <= x1 - x0:
            if cx0 < x0:
                v[0] = -x0 * v[2]
            elif cx1 > x1:
                v[0] = width - x1 * v[2]
        else:
            v[0] = width // 2 - (x0 + x1) / 2 * v[2]
        if cy1 - cy0 <= y1 - y0:
            if cy0 < y0:
                v[1] = height + y0 * v[3] if self.flip else -y0 * v[3]
            elif cy1 > y1:
                v[1] = y1 * v[3] if self.flip else height - y1 * v[3]
        else:
            middle = (y0 + y1) / 2
            v[1] = height // 2 + middle * v[3] if self.flip else height // 2 - middle * v[3]
        return v

    def set_view(self, v):
        self.view = self.constrain(v)

    def show_box(self, box):
        x0, y0, x1, y1 = box
        width, height = self.size
        if self.keep_aspect:
            aspect = width / height
            bw, bh = x1 - x0, y1 - y0
            if aspect <= bw / bh:
                grow = (bw / aspect - bh) / 2
                y0, y1 = y0 - grow, y1 + grow
            else:
                grow = (bh * aspect - bw) / 2
                x0, x1 = x0 - grow, x1 + grow
        v = self.view.copy()
        v[2], v[3] = width / (x1 - x0), height / (y1 - y0)
        v[0] = -x0 * v[2]
        v[1] = y1 * v[3] if self.flip else -y0 * v[3]
        self.set_view(v)

    def begin(self, w):
        c = self.on_plane(w)
        self.drag = {"scale": self.view[2:4].copy(), "anchor": (c[0], c[1], 0.0),
                     "window": (float(w[0]), float(w[1])), "total": np.zeros(2)}

    def pan(self, w):
        self.set_view(self.keep_under(self.view, self.drag["anchor"], (float(w[0]), float(w[1]))))

    def zoom_drag(self, start, end):
        d = self.drag
        t = d["total"] + np.subtract(end, start)
        v = self.view.copy()
        v[2] = d["scale"][0] * 2 ** (0.005 * t[0])
        if self.keep_aspect:
            v[3] = v[2]
        else:
            v[3] = d["scale"][1] * 2 ** ((-0.005 if self.flip else 0.005) * t[1])
        v[0] = self.view[0] / self.view[2] * v[2]
        v[1] = self.view[1] / self.view[3] * v[3]
        v = self.constrain(v)
        d["total"] = t
        self.set_view(self.keep_under(v, d["anchor"], d["window"]))

    def zoom_at(self, factor, w):
        c = self.on_plane(w)
        v = self.view.copy()
        v[2:4] *= factor
        v = self.constrain(v)
        v[0] = self.view[0] / self.view[2] * v[2]
        v[1] = self.view[1] / self.view[3] * v[3]
        self.set_view(self.keep_under(v, (c[0], c[1], 0.0), (float(w[0]), float(w[1]))))

    def spin_or_tilt(self, field, amount):
        v = self.view.copy()
        v[field] += 0.1 * amount
        self.set_view(self.keep_under(v, self.drag["anchor"], self.drag["window"]))

    # Animation: keys of (time, view, smooth, flat_in, flat_out).
    def animate(self, target, seconds, now):
        self.animation = {"start": now, "keys": [(0.0, self.view.copy(), True, False, True),
                                                 (seconds, target, True, True, True)]}

    def animated(self, now):
        if self.animation is None:
            return self.view
        keys = self.animation["keys"]
        t = now - self.animation["start"]
        if keys[-1][0] <= t:
            self.animation = None
            return keys[-1][1]
        for i in range(len(keys) - 1):
            (ti, vi, smooth, _, flat_out), (tn, vn, _, flat_in, _) = keys[i], keys[i + 1]
            if not ti <= t < tn:
                continue
            duration = tn - ti
            u = (t - ti) / duration
            if not smooth:
                return vi + (vn - vi) * u
            j, k = max(i - 1, 0), min(i + 2, len(keys) - 1)
            m0 = np.zeros(8) if flat_out else (vn - keys[j][1]) / (tn - keys[j][0])
            m1 = np.zeros(8) if flat_in else (keys[k][1] - vi) / (keys[k][0] - ti)
            return (vi * (2 * u ** 3 - 3 * u ** 2 + 1) + vn * (3 * u ** 2 - 2 * u ** 3)
                    + m0 * duration * (u ** 3 - 2 * u ** 2 + u) + m1 * duration * (u ** 3 - u ** 2))
        return self.view

    # The GL view's preparation.
    def far_cut(self):
        t = self.tilt_matrix()
        ti = inverse(t)
        width, height = self.size
        xc = float(width // 2)
        r0 = cut_with_plane((xc, 0, -height), (xc, 0, height), ti)
        rh = cut_with_plane((xc, height, -height), (xc, height, height), ti)
        w0 = transform((r0[0], r0[1], 0), t)
        wh = transform((rh[0], rh[1], 0), t)
        if abs(w0[2] - wh[2]) <= 10:
            return 0.0
        c = min(max((-0.5 * height - wh[2]) / (w0[2] - wh[2]), 0.0), 1.0)
        return height - (wh[1] + c * (w0[1] - wh[1]))

    def region_box(self, region, far_cut):
        ci = inverse(self.matrix())
        width, height = self.size
        x0, y0, x1, y1 = region
        points = []
        for i in range(4):
            fx, fy = i % 2, i // 2
            px, py = (0.0, 0.0) if (x1 < x0 or y1 < y0) else (x0 + (x1 - x0) * fx, y0 + (y1 - y0) * fy)
            x, y = width * px, far_cut + (height - far_cut) * (1 - py)
            points.append(cut_with_plane((x, y, -height), (x, y, height), ci))
        points = np.array(points)
        low, high = points.min(axis=0), points.max(axis=0)
        grow = (high - low) / 2
        return np.concatenate([low - grow, high + grow])


# The culler --------------------------------------------------------------------

def culler_rect(object_, view_, projection, region):
    i = inverse(object_ @ view_ @ projection @ region).flatten()
    points = []
    for x in (-1, 1):
        for y in (-1, 1):
            w = x * i[3] + y * i[7] + i[15]
            points.append(((x * i[0] + y * i[4] + i[12]) / w, (x * i[1] + y * i[5] + i[13]) / w))
    points = np.array(points)
    return np.concatenate([points.min(axis=0), points.max(axis=0)])


def projected_size(frame, product):
    p = (frame @ product).flatten()
    origin = np.array([p[12] / p[15], p[13] / p[15]])
    longest = 0.0
    for k in range(3):
        w = p[15] + p[4 * k + 3]
        end = np.array([(p[12] + p[4 * k]) / w, (p[13] + p[4 * k + 1]) / w])
        longest = max(longest, float(np.hypot(*(end - origin))))
    return longest


def viewport(width, height):
    return scale(width / 2, height / 2, 1) @ translate(width / 2, height / 2, 0)


# Running the cases ----------------------------------------------------------------

def words(*values):
    out = []
    for v in values:
        if isinstance(v, np.ndarray):
            out.extend("%.9g" % x for x in v.flatten())
        elif isinstance(v, (tuple, list)):
            out.extend("%.9g" % x for x in v)
        else:
            out.append("%.9g" % v)
    return " ".join(out)


class Checker:
    def __init__(self, probe):
        self.process = subprocess.Popen([probe], stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True)
        self.failures = 0
        self.checks = 0

    def send(self, command):
        self.process.stdin.write(command + "\n")
        self.process.stdin.flush()

    def ask(self, command):
        self.send(command)
        line = self.process.stdout.readline()
        if not line:
            raise SystemExit("the probe gave no answer to: " + command)
        return np.array([float(x) for x in line.split()])

    def check(self, name, command, expected, atol=1e-3, rtol=1e-5):
        actual = self.ask(command)
        expected = np.atleast_1d(np.asarray(expected, dtype=float)).flatten()
        self.checks += 1
        same_shape = actual.shape == expected.shape
        if not same_shape or not np.allclose(actual, expected, rtol=rtol, atol=atol, equal_nan=True):
            self.failures += 1
            print("FAIL %s\n  command:  %s\n  probe:    %s\n  numpy:    %s" % (name, command, actual, expected))

    def setup(self, p):
        """Brings a new panorama of the probe to the reference's state."""
        self.send("reset")
        self.send("size %d %d" % p.size)
        self.send("flip %d" % p.flip)
        self.send("aspect %d" % p.keep_aspect)
        for i, (low, high) in enumerate(p.limits):
            self.send("limit %d %s" % (i, words(low, high)))
        self.send("view " + words(p.view))

    def close(self):
        self.process.stdin.close()
        status = self.process.wait()
        if status != 0:
            self.failures += 1
            print("FAIL the probe ended with status %d" % status)


def mapping_cases(c):
    for flip in (False, True):
        p = Panorama(200, 100, flip=flip)
        p.view = view(10.25, -20.5, 2.0, 4.0)
        c.setup(p)
        for canvas in ((0, 0), (1.7, -2.3), (-0.5, 0.5), (-13.1, 7.9)):
            window = np.floor(p.canvas_to_window(canvas))
            c.check("canvas_to_window flip=%d %s" % (flip, canvas), "c2w " + words(canvas), window, atol=0)
        for window in ((0, 0), (13, -7), (199, 99)):
            c.check("window_to_canvas flip=%d %s" % (flip, window), "w2c " + words(window),
                    p.window_to_canvas(window))
    p = Panorama(200, 100)
    c.setup(p)
    c.check("initial view: -0.5 rounds to -1", "c2w -0.5 -0.5", (-1, -1), atol=0)
    p = Panorama(200, 100, flip=True)
    c.setup(p)
    c.check("flip_y: canvas y 1 at window y -1", "c2w 0 1", (0, -1), atol=0)


def matrix_cases(c):
    views = (("flat", view(10, 20, 2, 3)),
             ("spun 30", view(5, -3, 1.5, 1.5, rotate=30)),
             ("tilted -45", view(5, -3, 1.5, 1.5, tilt=-45)),
             ("spun and tilted, horizon moved", view(-40, 60, 0.75, 0.75, rotate=-70, tilt=-60, height=0.3)))
    for flip in (False, True):
        for name, v in views:
            p = Panorama(300, 200, flip=flip)
            p.view = v
            c.setup(p)
            label = "%s flip=%d" % (name, flip)
            c.check("matrix " + label, "matrix", p.matrix(), atol=1e-4, rtol=1e-5)
            c.check("tilt matrix " + label, "tilt_matrix", p.tilt_matrix(), atol=1e-5, rtol=1e-5)
            for canvas in ((0, 0), (30, -20), (-50, 45), (120, 80)):
                c.check("project %s %s" % (label, canvas), "project " + words(canvas), p.project(canvas),
                        atol=2e-3, rtol=1e-5)
            for window in ((150, 100), (0, 0), (299, 199), (40, 180)):
                c.check("on plane %s %s" % (label, window), "on_plane " + words(window), p.on_plane(window),
                        atol=2e-3, rtol=1e-4)
            c.check("keep point under " + label, "keep_under 10 -5 170 130",
                    p.keep_under(p.view, (10, -5, 0), (170, 130)), atol=2e-3, rtol=1e-4)


def constrain_cases(c):
    cases = (
        ("keep_aspect mean", dict(keep_aspect=True), None, view(0, 0, 1, 3)),
        ("tilt above 0", dict(keep_aspect=False), None, view(tilt=10)),
        ("tilt below -85", dict(keep_aspect=False), None, view(tilt=-90)),
        ("scale maximum only", dict(keep_aspect=False, limits={2: (LARGEST, 4.0)}), None, view(sx=5)),
        ("scale minimum only", dict(keep_aspect=False, limits={3: (2.0, LOWEST)}), None, view(sy=0.5)),
        ("maximum below a real minimum", dict(keep_aspect=False, limits={2: (2.0, 1.0)}), None, view(sx=9)),
        ("offset ranges", dict(keep_aspect=False, limits={0: (-10.0, 10.0), 1: (LARGEST, -5.0)}), None,
         view(50, 50)),
        ("extent centred", dict(), (0, 0, 40, 1000), view(0, 0, 2, 2)),
        ("extent left edge", dict(), (0, 0, 400, 50), view(30, 0)),
        ("extent right edge", dict(), (0, 0, 400, 50), view(-300, 0)),
        ("extent low y", dict(), (0, 0, 400, 50), view(-100, 20, 4, 4)),
        ("extent high y", dict(), (0, 0, 400, 50), view(-100, -180, 4, 4)),
        ("extent flip low y", dict(flip=True), (0, 0, 400, 50), view(-100, 80, 4, 4)),
        ("extent flip high y", dict(flip=True), (0, 0, 400, 50), view(-100, 300, 4, 4)),
        ("extent flip centred", dict(flip=True), (0, 0, 400, 50), view(-100, 0)),
    )
    for name, options, extent, v in cases:
        p = Panorama(201, 100, flip=options.get("flip", False), keep_aspect=options.get("keep_aspect", True))
        for field, limit in options.get("limits", {}).items():
            p.limits[field] = limit
        p.view = v
        c.setup(p)
        if extent is None:
            c.check("constrain " + name, "constrain", p.constrain(p.view), atol=1e-5)
        else:
            p.extent = extent
            c.check("constrain " + name, "extent " + words(extent), p.constrain(p.view), atol=1e-4)


def show_box_cases(c):
    for flip, keep_aspect, box in ((False, True, (0, 0, 10, 10)), (True, True, (0, 0, 10, 10)),
                                   (False, True, (0, 0, 40, 10)), (False, False, (-3, 2, 7, 4))):
        p = Panorama(200, 100, flip=flip, keep_aspect=keep_aspect)
        c.setup(p)
        p.show_box(box)
        c.check("show box flip=%d keep_aspect=%d %s" % (flip, keep_aspect, box), "show_box " + words(box), p.view)
    # The stated numbers: scale (10, 10), offset (50, 0), with flip_y offset.y 100.
    for flip, offset_y in ((False, 0), (True, 100)):
        p = Panorama(200, 100, flip=flip)
        c.setup(p)
        c.check("show box stated flip=%d" % flip, "show_box 0 0 10 10", view(50, offset_y, 10, 10))


def navigation_cases(c):
    p = Panorama(200, 100)
    c.setup(p)
    c.send("begin 50 50")
    p.begin((50, 50))
    p.pan((150, 50))
    c.check("pan 100 pixels from rest", "pan 150 50", p.view, atol=1e-3)
    c.check("pan: the stated damped distance", "print", view(100 * (1 - 0.95 ** 100)), atol=1e-3)

    for to, stated in (((300, 50), 2.0), ((-100, 50), 0.5)):
        p = Panorama(200, 100)
        c.setup(p)
        c.send("begin 100 50")
        p.begin((100, 50))
        p.zoom_drag((100, 50), to)
        c.check("zoom drag to %s" % (to,), "zoom_drag 100 50 " + words(to), p.view, atol=1e-3)
        assert abs(p.view[2] - stated) < 1e-9

    for flip in (False, True):
        p = Panorama(200, 100, flip=flip, keep_aspect=False)
        p.view = view(20, 70, 1.5, 0.5)
        c.setup(p)
        c.send("begin 60 40")
        p.begin((60, 40))
        for step in ((60, 40, 90, 10), (60, 40, 20, 65)):
            p.zoom_drag(step[:2], step[2:])
            c.check("zoom drag without keep_aspect flip=%d %s" % (flip, step), "zoom_drag " + words(step), p.view,
                    atol=1e-3)

    p = Panorama(200, 100)
    c.setup(p)
    p.zoom_at(2 ** 0.3, (40, 30))
    c.check("zoom at 2^0.3", "zoom_at %.9g 40 30" % np.float32(2 ** 0.3), p.view, atol=1e-3)
    assert abs(p.view[2] - 1.2311444) < 1e-6

    p = Panorama(300, 200, flip=True)
    p.view = view(150, 100, 2, 2)
    c.setup(p)
    c.send("begin 200 150")
    p.begin((200, 150))
    p.spin_or_tilt(4, 300)
    c.check("spin by 300 pixels", "spin 300 0", p.view, atol=2e-3)
    p.spin_or_tilt(5, -450)
    c.check("tilt by -450 pixels", "tilt 0 -450", p.view, atol=2e-3)
    p.zoom_at(2 ** -0.3, (60, 30))
    c.check("zoom at 2^-0.3, spun and tilted", "zoom_at %.9g 60 30" % np.float32(2 ** -0.3), p.view, atol=2e-3)


def animation_cases(c):
    p = Panorama(200, 100)
    c.setup(p)
    c.send("freeze")
    now = 0.0
    target = view(100, -50, 3, 3, 40, -20, 8, 0.5)
    p.animate(target, 0.5, now)
    c.send("animate %s 0.5" % words(target))
    for step in (0.0, 0.125, 0.125, 0.25):
        now += step
        c.send("advance %.9g" % step)
        c.check("animated view at %.3f s" % now, "animated", p.animated(now), atol=1e-4)
    # The stated mean at 0.25 s and the target from 0.5 s on.
    p2 = Panorama(200, 100)
    p2.animate(target, 0.5, 0.0)
    assert np.allclose(p2.animated(0.25), (view() + target) / 2)
    assert np.allclose(p2.animated(0.5), target) and p2.animation is None


def gl_view_cases(c):
    for name, v, size in (("flat", view(150, 100, 2, 2), (300, 200)),
                          ("tilted -45", view(150, 100, 2, 2, tilt=-45), (300, 200)),
                          ("tilted -85", view(150, 100, 2, 2, tilt=-85), (300, 200)),
                          ("tilted -80, spun 30, high horizon", view(10, 190, 0.5, 0.5, 30, -80, 0, -0.8), (320, 240)),
                          ("tilted -85, low horizon", view(160, 120, 1, 1, 0, -85, 0, 0.9), (320, 240))):
        p = Panorama(*size, flip=True)
        p.view = v
        c.setup(p)
        cut = p.far_cut()
        c.check("far cut " + name, "far_cut", cut, atol=1e-2, rtol=1e-4)
        # At -85 degrees the far cut lies on the vanishing line, where the
        # canvas runs off to infinity: only the lower half is well defined.
        regions = ((0.25, 0, 0.75, 0.5), (0, 0, 1, -1)) if v[5] == -85 and v[7] == 0 else (
            (0, 0, 1, 1), (0.25, 0.5, 0.75, 1), (0, 0, 1, -1))
        for region in regions:
            c.check("region box %s %s" % (name, region), "region_box %s %.9g" % (words(region), cut),
                    p.region_box(region, cut), atol=2e-2, rtol=1e-4)


def grid_cases(c):
    """The views of the GL view's grid pictures: where the crossings project."""
    for name, v in (("flat", view(160, 120, 4, 4)), ("spun 30", view(160, 120, 4, 4, rotate=30)),
                    ("tilted -45", view(160, 120, 4, 4, tilt=-45))):
        p = Panorama(320, 240, flip=True)
        p.view = v
        c.setup(p)
        for gx in range(-30, 31, 10):
            for gy in range(-30, 31, 10):
                c.check("grid crossing %s (%d, %d)" % (name, gx, gy), "project %d %d" % (gx, gy),
                        p.project((gx, gy)), atol=2e-3, rtol=1e-5)


def culler_cases(c):
    identity = np.eye(4)
    perspective = np.eye(4)
    perspective[1, 3] = 2
    cases = (
        ("identity", identity, identity, identity, identity),
        ("singular", identity, identity, np.zeros((4, 4)), identity),
        ("canvas box", translate(5, -5, 0), identity, box_to_clip(10, 20, 50, 40), identity),
        ("spun camera, region", rotate_z(30), translate(1, 2, 0), box_to_clip(-4, -3, 4, 3),
         box_to_clip(0, 0, 0.5, 0.5)),
        ("perspective behind the eye", identity, identity, np.linalg.inv(perspective), identity),
    )
    vp = viewport(200, 100)
    for name, o, v, pr, rg in cases:
        transforms = " ".join(words(m) for m in (o, v, pr, rg, vp))
        c.check("culler " + name, "culler " + transforms, culler_rect(o, v, pr, rg), atol=1e-4, rtol=1e-5)
        for frame_name, frame in (("half units", scale(0.5, 0.5, 0.5)), ("zero axes", scale(0, 0, 0)),
                                  ("moved and turned", rotate_z(20) @ translate(0.3, -0.2, 0))):
            expected = (projected_size(frame, o @ v @ pr @ vp), projected_size(frame, o @ v @ pr @ rg @ vp))
            c.check("projected size %s, %s" % (name, frame_name), "projected %s %s" % (words(frame), transforms),
                    expected, atol=1e-3, rtol=1e-5)
    w_zero = np.eye(4)
    w_zero[0, 3] = -1
    c.check("projected size: an axis end at w = 0", "projected %s %s" % (
        words(w_zero), " ".join(words(m) for m in (identity,) * 5)), (math.inf, math.inf), atol=0)


def main():
    if len(sys.argv) != 2:
        raise SystemExit("usage: panorama_reference.py <probe>")
    # Infinities and NaNs of degenerate cases are part of what is compared.
    np.seterr(all="ignore")
    c = Checker(sys.argv[1])
    for cases in (mapping_cases, matrix_cases, constrain_cases, show_box_cases, navigation_cases, animation_cases,
                  gl_view_cases, grid_cases, culler_cases):
        cases(c)
    c.close()
    print("%d checks, %d failures" % (c.checks, c.failures))
    return 1 if c.failures else 0


if __name__ == "__main__":
    sys.exit(main())
