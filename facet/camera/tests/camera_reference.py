#!/usr/bin/python3
"""A reference of the spin controller's navigation, written apart from the C++
code with numpy in double precision, for the tests to compare against.

Reads a script of events on standard input, one per line, and prints the
controller's state after the last one. Points are row vectors (p' = p M, A B
applies A first); quaternions are (r, x, y, z), and a quaternion's matrix
turns a row vector p into q p q*.

  window W H                  window size in pixels
  camera FOV                  field of view of the window camera (across the width)
  fov F                       the controller's field of view
  mirror 0|1
  view m0 ... m15             the controller takes over a view matrix
  press B X Y STATE AFTER T   a press of button B (1 left, 2 right, 4 middle) at
                              pixel (X, Y), y downwards, with the Qt 3 button
                              states before and after it, at time T seconds;
                              reported at once as the drag's first step
  drag X Y STATE AFTER T      a move or the release
  wheel DELTA STATE
  idle T1 T2                  one timer step: T1 seconds of spin, T2 of velocity

Prints "view" and 16 numbers, "fov", "spin" (r x y z), "translation" and
"velocity", each on its own line.
"""

import sys

import numpy as np

LEFT, RIGHT, MIDDLE = 0x1, 0x2, 0x4
SHIFT, CTRL = 0x100, 0x200
BUTTONS = LEFT | RIGHT | MIDDLE
RADIUS = 0.8


def qmul(a, b):
    """Hamilton product."""
    ar, av = a[0], a[1:]
    br, bv = b[0], b[1:]
    return np.concatenate(([ar * br - av.dot(bv)], ar * bv + br * av + np.cross(av, bv)))


def qrotate(q, v):
    conj = q * np.array([1, -1, -1, -1])
    return qmul(qmul(q, np.concatenate(([0.0], v))), conj)[1:]


def qmatrix(q):
    """The 4 x 4 row-vector matrix that turns p into q p q* (q normalised)."""
    q = q / np.linalg.norm(q)
    m = np.identity(4)
    for i in range(3):
        m[i, :3] = qrotate(q, np.identity(3)[i])
    return m


def qfrom_matrix(m):
    """A unit quaternion whose matrix has the rotation part of m (Shepperd)."""
    r = m[:3, :3].T  # column-vector form
    candidates = [1 + np.trace(r), 1 + r[0, 0] - r[1, 1] - r[2, 2], 1 - r[0, 0] + r[1, 1] - r[2, 2],
                  1 - r[0, 0] - r[1, 1] + r[2, 2]]
    k = int(np.argmax(candidates))
    s = np.sqrt(candidates[k]) * 2
    if k == 0:
        q = [s / 4, (r[2, 1] - r[1, 2]) / s, (r[0, 2] - r[2, 0]) / s, (r[1, 0] - r[0, 1]) / s]
    elif k == 1:
        q = [(r[2, 1] - r[1, 2]) / s, s / 4, (r[0, 1] + r[1, 0]) / s, (r[0, 2] + r[2, 0]) / s]
    elif k == 2:
        q = [(r[0, 2] - r[2, 0]) / s, (r[0, 1] + r[1, 0]) / s, s / 4, (r[1, 2] + r[2, 1]) / s]
    else:
        q = [(r[1, 0] - r[0, 1]) / s, (r[0, 2] + r[2, 0]) / s, (r[1, 2] + r[2, 1]) / s, s / 4]
    q = np.array(q)
    return q / np.linalg.norm(q)


def translation_matrix(t):
    m = np.identity(4)
    m[3, :3] = t
    return m


def ball_point(p):
    d2 = p[0] ** 2 + p[1] ** 2
    if d2 < RADIUS * RADIUS * 0.5:
        return np.array([p[0], p[1], np.sqrt(RADIUS * RADIUS - d2)])
    t = RADIUS / np.sqrt(2)
    return np.array([p[0], p[1], t * t / np.sqrt(d2)])


def trackball(p1, p2):
    if p1[0] == p2[0] and p1[1] == p2[1]:
        return np.array([1.0, 0, 0, 0])
    a, b = ball_point(p1), ball_point(p2)
    axis = np.cross(b, a)
    axis = axis / np.linalg.norm(axis)
    s = min(max(np.linalg.norm(a - b) / (2 * RADIUS), -1.0), 1.0)
    half = np.arcsin(s)
    return np.concatenate(([np.cos(half)], axis * np.sin(half)))


def frustum_matrix(fov, width, height, near=0.1, far=100.0):
    """glFrustum's matrix, transposed for row vectors, fitted across the width."""
    right = near * np.tan(np.radians(fov) / 2)
    top = right / (width / height)
    left, bottom = -right, -top
    column = np.array([
        [2 * near / (right - left), 0, (right + left) / (right - left), 0],
        [0, 2 * near / (top - bottom), (top + bottom) / (top - bottom), 0],
        [0, 0, -(far + near) / (far - near), -2 * far * near / (far - near)],
        [0, 0, -1, 0]])
    return column.T


def screen_matrix(width, height):
    m = np.diag([width / 2, height / 2, 1.0, 1.0])
    m[3, :2] = [width / 2, height / 2]
    return m


def through(point, m):
    h = np.concatenate((point, [1.0])) @ m
    return h[:3] / h[3]


def pixel_axes(point, m):
    d = np.linalg.inv(m)
    d[3, :3] = 0
    ax = through(np.array([1.0, 0, 0]), d)
    ay = through(np.array([0, 1.0, 0]), d)
    w0 = through(point, m)
    wx = through(point + ax, m)
    wy = through(point + ay, m)
    return ax / (wx[0] - w0[0]), ay / (wy[1] - w0[1])


class Controller:
    def __init__(self):
        self.rotation = np.array([1.0, 0, 0, 0])
        self.spin = np.array([1.0, 0, 0, 0])
        self.translation = np.array([0, 0, -5.0])
        self.velocity = np.zeros(3)
        self.axis_x = np.zeros(3)
        self.axis_y = np.zeros(3)
        self.reference = np.zeros(2)
        self.fov = 30.0
        self.mirror = False
        self.size = (400, 300)
        self.camera_fov = 30.0
        self.samples = []
        self.drag = None
        self.last = None

    def view(self):
        return qmatrix(self.rotation) @ translation_matrix(self.translation)

    def unit(self, x, y):
        return np.array([2 * x / self.size[0] - 1, 1 - 2 * y / self.size[1]])

    def stop(self):
        self.spin = np.array([1.0, 0, 0, 0])
        self.velocity = np.zeros(3)

    def ball(self, to, frm):
        m = -1 if self.mirror else 1
        return trackball((m * to[0], to[1]), (m * frm[0], frm[1]))

    def press(self, button, x, y, state, after, time):
        self.stop()
        self.samples = []  # a throw measures one drag only
        if button == LEFT:
            self.reference = self.unit(x, y)
            self.drag = self.rotate
        elif button in (RIGHT, MIDDLE):
            self.reference = np.array([x, y], dtype=float)
            w, h = self.size
            m = translation_matrix(self.translation) @ frustum_matrix(self.camera_fov, w, h) @ screen_matrix(w, h)
            self.axis_x, self.axis_y = pixel_axes(np.zeros(3), m)
            self.drag = self.pan
        else:
            self.drag = None
            return
        self.last = np.array([x, y], dtype=float)
        self.step(x, y, state, after, time)

    def step(self, x, y, state, after, time):
        if self.drag:
            self.drag(x, y, state, after, time)
            self.last = np.array([x, y], dtype=float)

    def drop_old(self, now):
        while len(self.samples) > 1 and self.samples[0][0] < now - 0.1:
            self.samples.pop(0)

    def rotate(self, x, y, state, after, now):
        p = self.unit(x, y)
        self.drop_old(now)
        self.samples.append((now, p))
        q = self.ball(p, self.reference)
        ctrl = state & CTRL
        if not ctrl:
            self.spin = np.array([1.0, 0, 0, 0])
            self.rotation = qmul(q, self.rotation)
            self.reference = p
        else:
            self.spin = q
        if not (after & BUTTONS) and not ctrl:
            self.drop_old(now)
            self.spin = self.ball(p, self.samples[0][1])

    def pan(self, x, y, state, after, now):
        shift, middle = state & SHIFT, state & MIDDLE
        if shift and middle:
            self.fov = self.clamp(self.fov - (x - self.reference[0]) * 0.1)
            self.reference = np.array([x, y], dtype=float)
            self.stop()
            return
        if not (after & CTRL):
            self.reference = self.last.copy()
        if not shift and not middle:
            m = -1 if self.mirror else 1
            d = self.axis_x * (x - self.reference[0]) * m + self.axis_y * (self.reference[1] - y)
        else:
            n = np.cross(self.axis_x, self.axis_y)
            n = n / np.linalg.norm(n)
            s = (np.linalg.norm(self.axis_x) + np.linalg.norm(self.axis_y)) / 2
            d = n * s * (x - self.reference[0])
        if state & CTRL:
            self.velocity = d
        else:
            self.velocity = np.zeros(3)
            self.translation = self.translation + d
            self.reference = np.array([x, y], dtype=float)

    @staticmethod
    def clamp(v):
        v = min(v, 179.0)
        return 0.1 if v < 0.1 else v

    def wheel(self, delta, state):
        if state & SHIFT:
            self.fov = self.clamp(self.fov - delta * 0.025)
        else:
            self.translation = self.translation + np.array([0, 0, delta * 0.0025])

    def idle(self, t1, t2):
        f = t1 / 0.1
        s = np.concatenate(([1 + (self.spin[0] - 1) * f], self.spin[1:] * f))
        length = np.linalg.norm(s)
        s = s / length if length > 0 else np.array([1.0, 0, 0, 0])
        self.rotation = qmul(s, self.rotation)
        self.translation = self.translation + self.velocity * t2 * 10


def main():
    c = Controller()
    for line in sys.stdin:
        words = line.split()
        if not words:
            continue
        name, args = words[0], [float(w) for w in words[1:]]
        if name == "window":
            c.size = (args[0], args[1])
        elif name == "camera":
            c.camera_fov = args[0]
        elif name == "fov":
            c.fov = args[0]
        elif name == "mirror":
            c.mirror = bool(args[0])
        elif name == "view":
            m = np.array(args).reshape(4, 4)
            c.rotation = qfrom_matrix(m)
            c.translation = m[3, :3].copy()
        elif name == "press":
            c.press(int(args[0]), args[1], args[2], int(args[3]), int(args[4]), args[5])
        elif name == "drag":
            c.step(args[0], args[1], int(args[2]), int(args[3]), args[4])
        elif name == "wheel":
            c.wheel(args[0], int(args[1]))
        elif name == "idle":
            c.idle(args[0], args[1])
        else:
            sys.exit("unknown event: " + name)
    numbers = lambda values: " ".join("%.9g" % v for v in values)
    print("view", numbers(c.view().flatten()))
    print("fov", numbers([c.fov]))
    print("spin", numbers(c.spin))
    print("translation", numbers(c.translation))
    print("velocity", numbers(c.velocity))


if __name__ == "__main__":
    main()
