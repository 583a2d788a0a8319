#!/usr/bin/python3
"""Reference maths of the matrix manipulator, written apart from the C++ code
with numpy in double precision, for the tests to compare against.

Conventions: points are row vectors multiplied from the left (p' = p M), so
A @ B applies A first and the translation is the last row; quaternions are
(r, x, y, z) and rotate column vectors as q v q*; the camera looks down its
-z axis with y up, and window points are pixels with y up.

Reads commands from standard input, one a line, and writes one line of
numbers for each command that answers:

  trackball R P1X P1Y P2X P2Y      -> r x y z: the rotation of a drag from P2 to P1
  camera W H FOV NEAR FAR ASPECT FIT LX LY HX HY
  model M00 ... M33                 (the camera's world-to-camera matrix)
  handle_size X Y Z                 -> the arrow length at the world point
  window X Y Z                      -> the world point's window position x y z
  matrix M00 ... M33 / pivot ... / size S / mode translate|rotate
  press HANDLE X Y
  drag X Y                          -> the new matrix (16 numbers), or "unchanged"
"""

import math
import sys

import numpy as np


def translation(t):
    m = np.identity(4)
    m[3, :3] = t
    return m


def scale(sx, sy, sz):
    return np.diag([sx, sy, sz, 1.0])


def transform(p, m):
    h = np.append(np.asarray(p, dtype=float), 1.0) @ m
    return h[:3] / h[3]


def normalised(v):
    length = np.linalg.norm(v)
    return v / length if length > 0 else np.zeros_like(v)


class Camera:
    def __init__(self, fields):
        (self.width, self.height, self.fov, self.near, self.far, self.aspect_ratio, fit,
         self.lx, self.ly, self.hx, self.hy) = fields
        self.fit_horizontal = fit != 0
        self.model = np.identity(4)

    def projection(self):
        # glFrustum of the field of view narrowed to the window, transposed
        # for row vectors.
        aspect = self.width / self.height * self.aspect_ratio
        half = math.tan(math.radians(self.fov) / 2) * self.near
        if self.fit_horizontal:
            right, top = half, half / aspect
        else:
            right, top = half * aspect, half
        l0, r0, b0, t0 = -right, right, -top, top
        l, r = l0 + self.lx * (r0 - l0), l0 + self.hx * (r0 - l0)
        b, t = b0 + self.ly * (t0 - b0), b0 + self.hy * (t0 - b0)
        n, f = self.near, self.far
        column = np.array([
            [2 * n / (r - l), 0, (r + l) / (r - l), 0],
            [0, 2 * n / (t - b), (t + b) / (t - b), 0],
            [0, 0, -(f + n) / (f - n), -2 * f * n / (f - n)],
            [0, 0, -1, 0]])
        return column.T

    def screen(self):
        return scale(self.width / 2, self.height / 2, 1) @ translation([self.width / 2, self.height / 2, 0])

    def world_to_window(self):
        return self.model @ self.projection() @ self.screen()

    def pick_ray(self, x, y):
        inverse = np.linalg.inv(self.world_to_window())
        near, far = transform([x, y, -1], inverse), transform([x, y, 1], inverse)
        return near, normalised(far - near)

    def pixel_axes(self, point, obj):
        # The camera's x and y directions in the object's space, each scaled
        # so that the point's image moves one pixel: at a constant depth the
        # projection moves the image in proportion.
        to_object = np.linalg.inv(obj @ self.model)
        to_window = obj @ self.world_to_window()
        image = transform(point, to_window)
        axes = []
        for i in (0, 1):
            direction = to_object[i, :3]
            step = transform(point + direction, to_window)[i] - image[i]
            axes.append(direction / step)
        return axes

    def handle_size(self, centre):
        px, py = self.pixel_axes(np.asarray(centre, dtype=float), np.identity(4))
        # The screen-aligned frame's third axis is as long as its first.
        mean = (2 * np.linalg.norm(px) + np.linalg.norm(py)) / 3
        return mean * min(0.1 * self.height, 80)


def trackball_point(r, p):
    d2 = p[0] ** 2 + p[1] ** 2
    if d2 < r * r / 2:
        return np.array([p[0], p[1], math.sqrt(r * r - d2)])
    return np.array([p[0], p[1], r * r / 2 / math.sqrt(d2)])


def trackball(r, p1, p2):
    """The rotation that carries the ball point under p2 onto the one under p1."""
    if p1[0] == p2[0] and p1[1] == p2[1]:
        return np.array([1.0, 0, 0, 0])
    a, b = trackball_point(r, p1), trackball_point(r, p2)
    axis = normalised(np.cross(b, a))
    half = math.asin(min(1.0, np.linalg.norm(a - b) / (2 * r)))
    return np.concatenate(([math.cos(half)], axis * math.sin(half)))


def quaternion_product(a, b):
    return np.concatenate(([a[0] * b[0] - a[1:] @ b[1:]], a[0] * b[1:] + b[0] * a[1:] + np.cross(a[1:], b[1:])))


def rotation_matrix(q):
    """The row-vector 4x4 matrix of the unit quaternion."""
    w, x, y, z = q
    column = np.array([
        [1 - 2 * (y * y + z * z), 2 * (x * y - w * z), 2 * (x * z + w * y)],
        [2 * (x * y + w * z), 1 - 2 * (x * x + z * z), 2 * (y * z - w * x)],
        [2 * (x * z - w * y), 2 * (y * z + w * x), 1 - 2 * (x * x + y * y)]])
    m = np.identity(4)
    m[:3, :3] = column.T
    return m


def quaternion_of(m):
    """The unit quaternion of a row-vector rotation matrix, by the eigenvector
    of Bar-Itzhack's symmetric matrix (no branches on the trace)."""
    r = m[:3, :3].T
    k = np.array([
        [r[0, 0] - r[1, 1] - r[2, 2], r[1, 0] + r[0, 1], r[2, 0] + r[0, 2], r[2, 1] - r[1, 2]],
        [r[1, 0] + r[0, 1], r[1, 1] - r[0, 0] - r[2, 2], r[2, 1] + r[1, 2], r[0, 2] - r[2, 0]],
        [r[2, 0] + r[0, 2], r[2, 1] + r[1, 2], r[2, 2] - r[0, 0] - r[1, 1], r[1, 0] - r[0, 1]],
        [r[2, 1] - r[1, 2], r[0, 2] - r[2, 0], r[1, 0] - r[0, 1], r[0, 0] + r[1, 1] + r[2, 2]]]) / 3
    values, vectors = np.linalg.eigh(k)
    x, y, z, w = vectors[:, np.argmax(values)]
    return np.array([w, x, y, z])


def remove_scale(m):
    out = m.copy()
    for i in range(3):
        out[i, :3] = normalised(m[i, :3])
    return out


def without_translation(m):
    out = m.copy()
    out[3, :3] = 0
    return out


def limited(v, length):
    n = np.linalg.norm(v)
    return v * (length / n) if n > length else v


AXES = {1: np.array([1.0, 0, 0]), 2: np.array([0, 1.0, 0]), 3: np.array([0, 0, 1.0])}


def axis_vector(handle):
    return AXES.get(handle, np.zeros(3))


class Manipulator:
    def __init__(self):
        self.camera = None
        self.matrix = np.identity(4)
        self.pivot = np.identity(4)
        self.size = 1.0
        self.translate = True
        self.handle = -10

    def press(self, handle, x, y):
        self.start = self.matrix.copy()
        self.handle = handle
        grab = transform(transform(transform(axis_vector(handle) * self.size, self.matrix), self.pivot),
                         self.camera.world_to_window())
        self.grab = grab[:2] - [x, y]
        self.press_point = np.array([x, y])
        self.previous = np.array([x, y])

    def drag(self, x, y):
        point = np.array([x, y])
        changed = None
        if self.handle == -1 and self.translate:
            changed = self.drag_in_screen_plane(point)
        elif self.handle == -1:
            changed = self.drag_trackball(point)
        elif self.handle in AXES:
            changed = self.drag_along_axis(point)
        self.previous = point
        if changed is not None:
            self.matrix = changed
        return changed

    def drag_in_screen_plane(self, point):
        start = self.start[3, :3]
        px, py = self.camera.pixel_axes(start, self.pivot)
        d = point - self.press_point
        out = self.matrix.copy()
        out[3, :3] = start + d[0] * px + d[1] * py
        return out

    def drag_trackball(self, point):
        camera = self.camera
        start = self.start[3, :3]
        px, _ = camera.pixel_axes(start, self.pivot)
        r = self.size / np.linalg.norm(px)
        centre = transform(transform(start, self.pivot), camera.world_to_window())[:2]
        flip = np.linalg.det(camera.model[:3, :3]) < 0
        mirror = scale(1, 1, -1)
        orientation = without_translation(remove_scale(self.matrix @ self.pivot @ camera.model))
        if flip:
            orientation = mirror @ orientation
        q = quaternion_of(orientation)
        t = trackball(r, limited(point - centre, r), limited(self.previous - centre, r))
        rotation = rotation_matrix(quaternion_product(t, q))
        if flip:
            rotation = mirror @ rotation
        frame = without_translation(remove_scale(self.pivot @ camera.model))
        out = rotation @ np.linalg.inv(frame)
        out[3, :3] = start
        return out

    def drag_along_axis(self, point):
        start = self.start[3, :3]
        a0 = transform(start, self.pivot)
        a1 = transform(start + axis_vector(self.handle) * self.size, self.pivot)
        axis = (a0, normalised(a1 - a0))
        then = nearest_on_first(axis, self.camera.pick_ray(*(self.press_point + self.grab)))
        now = nearest_on_first(axis, self.camera.pick_ray(*(point + self.grab)))
        if then is None or now is None:
            return None
        into_pivot = np.linalg.inv(self.pivot)
        out = self.matrix.copy()
        out[3, :3] = start + transform(now, into_pivot) - transform(then, into_pivot)
        return out


def nearest_on_first(first, second):
    """The point of the first line nearest to the second, by least squares; none
    for lines parallel in single precision (their directions' product rounds
    to 1 or -1 as a float)."""
    (o1, u1), (o2, u2) = first, second
    if abs(np.float32(u1 @ u2)) >= 1:
        return None
    # o1 + s u1 - o2 - t u2 orthogonal to both directions.
    a = np.array([[u1 @ u1, -(u1 @ u2)], [u1 @ u2, -(u2 @ u2)]])
    s, _ = np.linalg.solve(a, [u1 @ (o2 - o1), u2 @ (o2 - o1)])
    return o1 + s * u1


def numbers(values):
    return " ".join("%.12g" % v for v in values)


def matrix_of(words):
    return np.array([float(w) for w in words]).reshape(4, 4)


def main():
    manipulator = Manipulator()
    for line in sys.stdin:
        words = line.split()
        if not words:
            continue
        command, args = words[0], words[1:]
        if command == "trackball":
            r, x1, y1, x2, y2 = map(float, args)
            print(numbers(trackball(r, (x1, y1), (x2, y2))))
        elif command == "camera":
            manipulator.camera = Camera([float(a) for a in args])
        elif command == "model":
            manipulator.camera.model = matrix_of(args)
        elif command == "handle_size":
            print(numbers([manipulator.camera.handle_size([float(a) for a in args])]))
        elif command == "window":
            print(numbers(transform([float(a) for a in args], manipulator.camera.world_to_window())))
        elif command == "matrix":
            manipulator.matrix = matrix_of(args)
        elif command == "pivot":
            manipulator.pivot = matrix_of(args)
        elif command == "size":
            manipulator.size = float(args[0])
        elif command == "mode":
            manipulator.translate = args[0] == "translate"
        elif command == "press":
            manipulator.press(int(args[0]), float(args[1]), float(args[2]))
        elif command == "drag":
            changed = manipulator.drag(float(args[0]), float(args[1]))
            print("unchanged" if changed is None else numbers(changed.flatten()))
        else:
            sys.exit("unknown command: " + command)


if __name__ == "__main__":
    main()
