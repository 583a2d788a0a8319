#!/usr/bin/env python3
"""The end-to-end acceptance of the lighting application kw_vireo, on the test
display (scripts/test.sh's "x_input" pass: one test at a time, no window
manager), with the stand-in renderer tests/standins/render.py as `render`:

    run_acceptance.py --tree TREE --program KW_VIREO --output FOLDER

- the lighting step (scripts/show-lighting.sh on TREE): one window
  "Vireo: scene.rib" of 1024 x 768 with its refined view, red light glyphs
  where the RIB camera puts both lights, Alt+Q ends it with status 0 and no
  renderer left;
- pixels.rib (its saved layout keeps the view small): once the stand-in's
  record is quiet, the refined view equals the window formula's picture; an edit
  of Kd reaches the renderer as variable 10 before the next tile, restarts
  the refinement and turns the picture's blue (and, under a German locale,
  is saved with a decimal point);
- layers.rib: the relit layers at sample points, before and after the light's
  intensity is raised;
- robust.rib: a renderer whose connection resets is dropped with one
  warning, the other completes the picture; renderer output reaches the
  application's standard error stdout line first; closing the main window
  ends with status 0 and no renderer left.
- scene.rib with the Floor's Kd 0.45 in its .res: the key light dragged by
  its x arrow in three steps, then its From y typed: the renderer keeps the
  dragged x; a focus pass through the Floor's Kd (shown as 0.4) saves and
  sends nothing new; an intensity typed without Return, Alt+S, Alt+Q: the
  renderer gets it, the .res keeps it, and after reopening the renderer
  receives the saved values.
- scene.rib with its fill light named with a Latin-1 byte and its intensity
  in the .res: Alt+S, Alt+Q, reopened: the renderer receives the saved
  intensity again.
- scene.rib with values outside its sliders' range (500, 0, 0.0005, -0.25):
  opened, Alt+S, Alt+Q, three times: the renderer receives them unchanged
  each time, and the .res keeps them.
- scene.rib with its fill light named with a NUL byte: read without it, with
  one warning per RIB; its intensity typed, Alt+S, Alt+Q, reopened: the
  renderer receives it again.
- scene.rib with a surface "Backdrop" whose texturename holds a NUL byte,
  and again with its Kd named "K<NUL>d": opened, Alt+S, Alt+Q, reopened
  twice: each opening warns once and ends with status 0; the .res holds no
  NUL byte, the texturename without it, and Kd the shader's default.

Every view found on the screen must lie where the layout it opened puts it;
a light's glyph must cover at least a quarter of the pixels expected of it;
the relighting compares every sample block away from the glyph.

Screenshots and the pictures compared stay in FOLDER. Exit status 0 when
every check holds, 1 otherwise, 77 (skipped) when a tool is missing outside
CI.
"""
import argparse
import ctypes
import json
import math
import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import time


import references
from references import numpy

SOURCE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.normpath(os.path.join(SOURCE, "..", ".."))
STANDIN = os.path.join(ROOT, "tests", "standins", "render.py")
SKIPPED = 77
# How long the run waits for something before it fails; never a measure.
PATIENCE = 60.0
QUIET = 2.0
# How long a refinement may take before the record is quiet: the saved
# layouts of the pixel and robustness scenes keep their views small, so that
# it takes well under a minute even under the sanitizers on two cores.
REFINEMENT_PATIENCE = 120.0
# The share of the disc of one glyph unit (a thirtieth of the view's height)
# around a light's window position that its red glyph covers.
GLYPH_COVER = 0.1
TOOLS = {"xdotool": "xdotool", "import": "imagemagick", "compare": "imagemagick", "convert": "imagemagick"}


class CheckFailed(Exception):
    pass


def say(text):
    print(text, flush=True)


def require_tools():
    missing = sorted({package for tool, package in TOOLS.items() if shutil.which(tool) is None})
    if not missing:
        return
    text = "install " + " ".join(missing)
    if os.environ.get("CI") == "true":
        say(text)
        sys.exit(1)
    say("skipped: " + text)
    sys.exit(SKIPPED)


def run(*command, check=True):
    result = subprocess.run(command, stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
    if check and result.returncode != 0:
        raise CheckFailed("%s failed (%d): %s" % (" ".join(command), result.returncode, result.stderr.strip()))
    return result


# ---------------------------------------------------------------- X display


def windows_named(name):
    result = run("xdotool", "search", "--onlyvisible", "--name", "^" + re.escape(name) + "$", check=False)
    return result.stdout.split()


def geometry(window):
    """x, y, width and height of a window on the screen."""
    values = dict(line.split("=", 1) for line in run("xdotool", "getwindowgeometry", "--shell", window).stdout.split())
    return int(values["X"]), int(values["Y"]), int(values["WIDTH"]), int(values["HEIGHT"])


def read_ppm(data):
    """A binary PPM as a height x width x 3 array of bytes."""
    fields = []
    position = 0
    while len(fields) < 4:
        while data[position:position + 1].isspace():
            position += 1
        if data[position:position + 1] == b"#":
            position = data.index(b"\n", position)
            continue
        end = position
        while not data[end:end + 1].isspace():
            end += 1
        fields.append(data[position:end])
        position = end
    if fields[0] != b"P6" or fields[3] != b"255":
        raise CheckFailed("not an 8-bit PPM picture")
    width, height = int(fields[1]), int(fields[2])
    pixels = numpy.frombuffer(data, dtype=numpy.uint8, count=width * height * 3, offset=position + 1)
    return pixels.reshape(height, width, 3)


def write_ppm(path, picture):
    height, width = picture.shape[:2]
    with open(path, "wb") as out:
        out.write(b"P6\n%d %d\n255\n" % (width, height))
        out.write(numpy.ascontiguousarray(picture, dtype=numpy.uint8).tobytes())


def screenshot(path):
    """The whole screen, kept as path, as an array."""
    run("import", "-window", "root", path)
    return read_ppm(subprocess.run(["convert", path, "ppm:-"], stdout=subprocess.PIPE, check=True).stdout)


def key(window, keys):
    run("xdotool", "windowfocus", "--sync", window)
    run("xdotool", "key", "--clearmodifiers", *keys)


def click(x, y, repeat=1):
    run("xdotool", "mousemove", "--sync", str(int(x)), str(int(y)))
    run("xdotool", "click", "--repeat", str(repeat), "1")


def close_window(window):
    """Asks the window to close, as a window manager's close button does
    (WM_DELETE_WINDOW); the test display has no window manager."""
    x11 = ctypes.cdll.LoadLibrary("libX11.so.6")
    x11.XOpenDisplay.restype = ctypes.c_void_p
    x11.XInternAtom.restype = ctypes.c_ulong
    x11.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
    x11.XSendEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_long, ctypes.c_void_p]
    x11.XFlush.argtypes = [ctypes.c_void_p]
    x11.XCloseDisplay.argtypes = [ctypes.c_void_p]

    class ClientMessage(ctypes.Structure):
        _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                    ("display", ctypes.c_void_p), ("window", ctypes.c_ulong), ("message_type", ctypes.c_ulong),
                    ("format", ctypes.c_int), ("data", ctypes.c_long * 5), ("pad", ctypes.c_long * 12)]

    display = x11.XOpenDisplay(None)
    if not display:
        raise CheckFailed("cannot open the display to close the window")
    try:
        event = ClientMessage()
        event.type = 33  # ClientMessage
        event.display = display
        event.window = int(window)
        event.message_type = x11.XInternAtom(display, b"WM_PROTOCOLS", 0)
        event.format = 32
        event.data[0] = x11.XInternAtom(display, b"WM_DELETE_WINDOW", 0)
        event.data[1] = 0  # CurrentTime
        x11.XSendEvent(display, int(window), 0, 0, ctypes.byref(event))
        x11.XFlush(display)
    finally:
        x11.XCloseDisplay(display)


# ---------------------------------------------------------------- the stand-in's record


def record(folder):
    lines = []
    try:
        with open(os.path.join(folder, "record.jsonl")) as file:
            for line in file:
                if line.endswith("\n"):
                    lines.append(json.loads(line))
    except FileNotFoundError:
        pass
    return lines


def wait_until_quiet(folder, process=None, patience=PATIENCE):
    """Until the record has tiles and has not grown for QUIET seconds, or
    patience seconds have passed: whether it came to rest."""
    path = os.path.join(folder, "record.jsonl")
    deadline = time.monotonic() + patience
    last, since = None, time.monotonic()
    while time.monotonic() < deadline:
        if process is not None and process.poll() is not None:
            raise CheckFailed("kw_vireo ended (status %d) while the view refined" % process.returncode)
        size = os.path.getsize(path) if os.path.exists(path) else 0
        if size != last:
            last, since = size, time.monotonic()
        elif size and time.monotonic() - since >= QUIET and any(e["event"] == "tile" for e in record(folder)):
            return True
        time.sleep(0.1)
    return False


def alive(pid):
    """Whether the process runs (a zombie does not)."""
    try:
        with open("/proc/%d/stat" % pid) as stat:
            return stat.read().rsplit(")", 1)[1].split()[0] != "Z"
    except (FileNotFoundError, ProcessLookupError):
        return False


def standin_pids(folder):
    return sorted({entry["pid"] for entry in record(folder) if entry["event"] == "start"})


# ---------------------------------------------------------------- the view in a screenshot


def view_rectangle(picture, blue, area=None):
    """The view panel's rectangle (left, top, width, height) in the picture:
    the largest block of pixels that show the ramp with that blue byte."""
    left0, top0 = 0, 0
    if area is not None:
        left0, top0, width, height = area
        picture = picture[top0:top0 + height, left0:left0 + width]
    red, green, b = (picture[:, :, c].astype(int) for c in range(3))
    mask = (abs(b - blue) <= 3) & (red >= 64) & (red <= 192) & (green >= 64) & (green <= 192)
    rows = numpy.flatnonzero(mask.sum(axis=1) > 0.5 * mask.sum(axis=1).max()) if mask.any() else []
    if len(rows) == 0:
        raise CheckFailed("no refined picture with blue %d on the screen" % blue)
    columns = numpy.flatnonzero(mask[rows[0]:rows[-1] + 1].sum(axis=0) > 0.5 * len(rows))
    return (left0 + int(columns[0]), top0 + int(rows[0]), int(columns[-1] - columns[0] + 1),
            int(rows[-1] - rows[0] + 1))


def compare_with(picture, expected, folder, name):
    """The pixels that differ by more than 2 per cent, outside 2-pixel
    borders along tile edges (ImageMagick's compare, AE metric)."""
    height, width = expected.shape[:2]
    borders = references.tile_borders(width, height)
    expected = expected.copy()
    expected[borders] = picture[borders]
    shown = os.path.join(folder, name + "_shown.ppm")
    wanted = os.path.join(folder, name + "_expected.ppm")
    write_ppm(shown, picture)
    write_ppm(wanted, expected)
    result = run("compare", "-metric", "AE", "-fuzz", "2%", shown, wanted, os.path.join(folder, name + "_diff.png"),
                 check=False)
    found = re.match(r"\s*([0-9.e+]+)", result.stderr)
    if result.returncode > 1 or not found:
        raise CheckFailed("compare failed: " + result.stderr.strip())
    return int(float(found.group(1)))


# ---------------------------------------------------------------- a session of kw_vireo


class Session:
    """kw_vireo on one example scene, in a copy of the examples folder, with
    the stand-in renderer first on PATH and its record in the session's folder."""

    def __init__(self, runner, scene, standin=None, environment=None, res=None, reopen=False, folder=None,
                 prepare=None):
        """res: the text of the scene's .res, written before the start;
        reopen: the folder of an earlier session of the scene, as it left it;
        folder: the session's folder under the output, the scene's name
        without its extension unless given; prepare: called with the copied
        examples folder before the start."""
        self.runner = runner
        self.scene = scene
        self.folder = os.path.join(runner.output, folder or os.path.splitext(scene)[0])
        self.examples = os.path.join(self.folder, "examples")
        if not reopen:
            shutil.rmtree(self.folder, ignore_errors=True)
            shutil.copytree(os.path.join(runner.tree, "examples", "lighting"), self.examples)
            for name in ("record", "home", "tmp"):
                os.makedirs(os.path.join(self.folder, name))
            if prepare:
                prepare(self.examples)
        if res is not None:
            with open(os.path.join(self.examples, scene + ".res"), "w") as out:
                out.write(res)
        self.record_folder = os.path.join(self.folder, "record")
        env = dict(os.environ)
        env.update(PATH=runner.bin + ":" + env.get("PATH", "/usr/bin:/bin"), HOME=os.path.join(self.folder, "home"),
                   TMPDIR=os.path.join(self.folder, "tmp"), QT_QPA_PLATFORM="xcb", QT_SCALE_FACTOR="1",
                   STANDIN_RECORD=self.record_folder, STANDIN_HOSTS="4", STANDIN_PATTERN="ramp")
        env.update(runner.environment)
        env.update(standin or {})
        env.update(environment or {})
        self.log = os.path.join(self.folder, "kw_vireo_reopened.log" if reopen else "kw_vireo.log")
        # Standard error, where the renderers' output lines go, apart.
        with open(self.log, "wb") as log, open(os.path.join(self.folder, "kw_vireo.out"), "ab") as out:
            self.process = subprocess.Popen([runner.program, scene], cwd=self.examples, env=env,
                                            stdout=out, stderr=log, start_new_session=True)
        self.window = self.wait_for_window("Vireo: " + scene)

    def wait_for_window(self, name):
        deadline = time.monotonic() + PATIENCE
        while time.monotonic() < deadline:
            if self.process.poll() is not None:
                raise CheckFailed("kw_vireo %s ended with status %d before its window showed: %s"
                                  % (self.scene, self.process.returncode, self.output()))
            found = windows_named(name)
            if found:
                return found[0]
            time.sleep(0.1)
        raise CheckFailed("no window \"%s\" within %d s" % (name, PATIENCE))

    def output(self):
        with open(self.log, errors="replace") as log:
            return log.read()

    def refined(self):
        """Waits until the refinement has come to rest: the stand-in's record
        quiet for QUIET seconds. A refinement still running after
        REFINEMENT_PATIENCE seconds fails the check."""
        started = time.monotonic()
        if not wait_until_quiet(self.record_folder, self.process, REFINEMENT_PATIENCE):
            raise CheckFailed("the stand-in's record was not quiet, with tiles, within %d s" % REFINEMENT_PATIENCE)
        tiles = sum(1 for entry in record(self.record_folder) if entry["event"] == "tile")
        say("   the stand-in's record is quiet after %.0f s, %d tiles" % (time.monotonic() - started, tiles))

    def screenshot(self, name):
        return screenshot(os.path.join(self.folder, name + ".png"))

    def window_area(self):
        return geometry(self.window)

    def end(self, how="quit"):
        """Ends the program (Alt+Q or closing the main window): its status."""
        if self.process.poll() is None:
            if how == "quit":
                key(self.window, ["alt+q"])
            else:
                close_window(self.window)
            try:
                self.process.wait(PATIENCE / 2)
            except subprocess.TimeoutExpired:
                os.killpg(self.process.pid, signal.SIGKILL)
                self.process.wait()
                raise CheckFailed("kw_vireo %s did not end on %s" % (self.scene, how))
        return self.process.returncode

    def kill(self):
        if self.process.poll() is None:
            os.killpg(self.process.pid, signal.SIGKILL)
            self.process.wait()


# ---------------------------------------------------------------- the panels


def white_mask(picture, area):
    """Where the area shows white, the base colour of list views and input
    fields; the area's pixels as integers beside it."""
    left, top, width, height = area
    part = picture[top:top + height, left:left + width].astype(int)
    return (part >= 250).all(axis=2), part


def rows_of_change(before, after, area):
    """The first band of consecutive rows (top, bottom) in which the two
    screenshots differ within the area; None when they do not."""
    left, top, width, height = area
    changed = (before[top:top + height, left:left + width] != after[top:top + height, left:left + width]).any(axis=2)
    rows = numpy.flatnonzero(changed.any(axis=1))
    if len(rows) == 0:
        return None
    gaps = numpy.flatnonzero(numpy.diff(rows) > 1)
    end = rows[gaps[0]] if len(gaps) else rows[-1]
    return top + int(rows[0]), top + int(end)


def side_panels(window, view):
    """The area of the window beside the view: the objects panel above the
    attributes panel (the built-in layout)."""
    wx, wy, ww, wh = window
    vx, vy, vw, vh = view
    if vx + vw < wx + ww - 50:
        return vx + vw, wy, wx + ww - (vx + vw), wh
    return wx, vy + vh, ww, wy + wh - (vy + vh)


def select_row(session, view, row):
    """Selects the row-th object of the objects panel with the mouse: the
    panel's list is the first white block beside the view; a click on its top
    shows the row height by the highlight it draws."""
    window = session.window_area()
    left, top, width, height = side_panels(window, view)
    picture = session.screenshot("before_selection")
    white, _ = white_mask(picture, (left, top, width, height // 2))
    rows = numpy.flatnonzero(white.sum(axis=1) > 0.5 * width)
    if len(rows) == 0:
        raise CheckFailed("no objects list beside the view")
    columns = numpy.flatnonzero(white[rows[0]])
    list_left, list_top = left + int(columns[0]), top + int(rows[0])
    click(list_left + 20, list_top + 4)
    time.sleep(0.5)
    after = session.screenshot("first_row")
    band = rows_of_change(picture, after, (list_left, list_top, int(columns[-1] - columns[0]), height // 2))
    if band is None:
        raise CheckFailed("a click on the objects list selected nothing")
    row_height = band[1] - band[0] + 1
    say("   objects list at %d,%d, rows %d pixels high" % (list_left, list_top, row_height))
    click(list_left + 20, band[0] + row_height * row + row_height // 2)
    time.sleep(0.5)
    return left, top, width, height


def white_runs(row):
    """(start, length) of every run of white pixels in a row of the mask."""
    edges = numpy.flatnonzero(numpy.diff(numpy.concatenate(([0], row.astype(int), [0]))))
    return [(int(a), int(b - a)) for a, b in zip(edges[0::2], edges[1::2])]


def input_fields(session, view, name):
    """The input fields of the attributes panel, row by row from the top: for
    each row of fields (white fields 30 to 120 pixels wide inside a darker
    frame, their tops level), the screen points of their middles, left to
    right."""
    left, top, width, height = side_panels(session.window_area(), view)
    picture = session.screenshot(name)
    area = (left, top + height // 2, width, height - height // 2)
    white, part = white_mask(picture, area)
    dark = part.max(axis=2) < 220
    rows = {}
    for y in range(1, white.shape[0]):
        for start, length in white_runs(white[y]):
            middle = start + length // 2
            framed = start > 0 and start + length < white.shape[1] and dark[y, start - 1] and dark[y, start + length]
            if 30 <= length <= 120 and framed and not white[y - 1, middle]:
                rows.setdefault(y, []).append((area[0] + middle, length))
    # A row's fields are alike: a colour ramp's white end beside them is none.
    found = []
    for y, fields in sorted(rows.items()):
        width = min(fields, key=lambda field: field[0])[1]
        found.append([(x, area[1] + y + 4) for x, length in sorted(fields) if abs(length - width) <= 2])
    return found


def type_into(point, text, commit=True):
    """Clicks into the field at the point, selects its text and types; Return
    when commit is set."""
    click(*point, repeat=3)
    run("xdotool", "key", "--clearmodifiers", "ctrl+a")
    run("xdotool", "type", "--delay", "20", text)
    if commit:
        run("xdotool", "key", "--clearmodifiers", "Return")


def saved_layout(path):
    """The main splitter's sizes and the window's size that a scene's .res
    lays out; the built-in layout's without a .res or without "_ui"."""
    text = ""
    if os.path.exists(path):
        with open(path, errors="replace") as res:
            text = res.read()
    if "_ui" not in text:
        return [923, 422], (1024, 768)
    sizes = re.search(r'\bsizes\s*=\s*"([^"]*)"', text)
    window = re.search(r"\bwindow\s*=\s*\{[^}]*?\bwidth\s*=\s*(\d+)[^}]*?\bheight\s*=\s*(\d+)", text)
    return [int(v) for v in sizes.group(1).split()], (int(window.group(1)), int(window.group(2)))


def check_view_place(view, window, layout):
    """The view found on the screen where the layout puts it: the window of
    the layout's size, the view the first child of the main splitter, at the
    window's left and bottom edges below the menu bar and its title bar, its
    width the splitter's share of the window."""
    sizes, size = layout
    wx, wy, ww, wh = window
    vx, vy, vw, vh = view
    expected_width = ww * sizes[0] / float(sum(sizes))
    problems = []
    if (ww, wh) != size:
        problems.append("the window is %d x %d, the layout's %d x %d" % (ww, wh, size[0], size[1]))
    if not 0 <= vx - wx <= 12:
        problems.append("its left edge is %d pixels into the window" % (vx - wx))
    if not 0 <= wy + wh - (vy + vh) <= 12:
        problems.append("its bottom edge is %d pixels above the window's" % (wy + wh - (vy + vh)))
    if not 20 <= vy - wy <= 80:
        problems.append("its top is %d pixels below the window's" % (vy - wy))
    if abs(vw - expected_width) > 0.03 * ww + 12:
        problems.append("it is %d pixels wide, the splitter's share %.0f" % (vw, expected_width))
    if problems:
        raise CheckFailed("the view at %d,%d, %d x %d is not where the layout puts it: %s"
                          % (vx, vy, vw, vh, "; ".join(problems)))


def sets(folder, index, start=0):
    """The values of the set-variable commands of that index in the record,
    from entry start on, in order."""
    return [e["value"] for e in record(folder)[start:] if e["event"] == "set" and e["index"] == index]


def index_of(folder, value):
    """The variable whose first value was value, or None."""
    found = {e["index"] for e in record(folder) if e["event"] == "set" and abs(e["value"] - value) < 1e-4}
    return found.pop() if len(found) == 1 else None


def variable_slots(examples, rib="scene_render.rib"):
    """The renderer's variable of each parameter of the renderer's scene,
    {(object name, parameter): index of its first number}, numbered as the
    program numbers them: from 10 on, each light's and surface's "trick"
    shader at its base, the next base past the last slot of the one before."""
    slots, base, name = {}, 10, None
    with open(os.path.join(examples, rib), "rb") as scene:
        lines = scene.read().splitlines()
    for line in lines:
        named = re.match(rb'\s*Attribute "identifier" "name" \["([^"]*)"\]', line)
        if named:
            name = named.group(1)
            continue
        request = re.match(rb'\s*(?:LightSource|Surface) "([^"]+)"', line)
        if not request:
            continue
        extent = 0
        with open(os.path.join(examples, "trick", request.group(1).decode() + ".sl")) as shader:
            for source in shader:
                found = re.search(r"uniform\s+(\w+)\s+(\w+)\s*=.*kw_vireo_variable\(kw_vireo_offset\+(\d+)\)", source)
                if found:
                    slots[(name, found.group(2))] = base + int(found.group(3))
                    extent = max(extent, int(found.group(3)) + (1 if found.group(1) == "float" else 3))
        base += extent
    return slots


def first_sets(folder, slots, start):
    """The first value set for each slot ({key: index}) from record entry
    start on, None for a slot not set."""
    return {key: (sets(folder, index, start) or [None])[0] for key, index in slots.items()}


def replace_in(path, replacements):
    """Replaces each (old, new) pair of bytes in the file, each old once at least."""
    with open(path, "rb") as file:
        text = file.read()
    for old, new in replacements:
        if old not in text:
            raise CheckFailed("%s holds no %r" % (path, old))
        text = text.replace(old, new)
    with open(path, "wb") as file:
        file.write(text)


def save_and_quit(session):
    """Alt+S, Alt+Q: the scene's .res as saved. A status other than 0 fails."""
    key(session.window, ["alt+s"])
    time.sleep(1)
    status = session.end()
    if status != 0:
        raise CheckFailed("kw_vireo %s ended with status %d after Alt+S, Alt+Q" % (session.scene, status))
    with open(os.path.join(session.examples, session.scene + ".res"), "rb") as res:
        return res.read()


def wait_for(condition, patience=20.0):
    deadline = time.monotonic() + patience
    while time.monotonic() < deadline:
        if condition():
            return True
        time.sleep(0.1)
    return condition()


def edit_first_field(session, view, text):
    """Types text into the first input field of the attributes panel (the
    form's first parameter: the leftmost field of the top row of fields) and
    presses Return."""
    rows = input_fields(session, view, "selected")
    if not rows:
        raise CheckFailed("no input field in the attributes panel")
    x, y = rows[0][0]
    say("   typing %s into the field at %d,%d" % (text, x, y))
    type_into((x, y), text)


# ---------------------------------------------------------------- the checks


class Runner:
    def __init__(self, arguments):
        self.tree = os.path.abspath(arguments.tree)
        self.program = os.path.abspath(arguments.program)
        self.output = os.path.abspath(arguments.output)
        # For kw_vireo and the scripts that start it.
        self.environment = {"LD_PRELOAD": os.path.abspath(arguments.preload)} if arguments.preload else {}
        shutil.rmtree(self.output, ignore_errors=True)
        os.makedirs(self.output)
        self.bin = tempfile.mkdtemp(prefix="bin.", dir=self.output)
        render = os.path.join(self.bin, "render")
        with open(render, "w") as wrapper:
            wrapper.write("#!/bin/sh\nexec /usr/bin/python3 '%s' \"$@\"\n" % STANDIN)
        os.chmod(render, 0o755)
        self.failures = []
        # The view panel's place in the window of the built-in layout, once
        # the run command's scene has shown it.
        self.view_in_window = None

    def check(self, name, function):
        say("== " + name)
        started = time.monotonic()
        try:
            function()
            say("   holds (%.0f s)" % (time.monotonic() - started))
        except CheckFailed as failure:
            say("   FAILS: %s" % failure)
            self.failures.append(name)

    def lighting_step(self):
        """scripts/show-lighting.sh on the test tree, on this display."""
        folder = os.path.join(self.output, "lighting")
        env = dict(os.environ, HOME=tempfile.mkdtemp(prefix="home.", dir=self.output), **self.environment)
        script = subprocess.Popen(["bash", os.path.join(ROOT, "scripts", "show-lighting.sh"), self.tree, folder],
                                  env=env, start_new_session=True)
        try:
            deadline = time.monotonic() + PATIENCE
            found = []
            while not found and time.monotonic() < deadline:
                if script.poll() is not None:
                    raise CheckFailed("show-lighting.sh ended first, status %d" % script.returncode)
                found = windows_named("Vireo: scene.rib")
                time.sleep(0.1)
            if len(found) != 1:
                raise CheckFailed("%d windows \"Vireo: scene.rib\"" % len(found))
            window = found[0]
            area = geometry(window)
            if area[2:] != (1024, 768):
                raise CheckFailed("the window is %d x %d, not 1024 x 768" % area[2:])
            # The glyphs need the view's picture only at its first levels.
            wait_until_quiet(os.path.join(folder, "record"), patience=15)
            picture = screenshot(os.path.join(folder, "screen.png"))
            # Variable 10 is the key light's intensity, 12: the ramp's blue is 255.
            view = view_rectangle(picture, 255, area)
            say("   view panel at %d,%d, %d x %d" % view)
            check_view_place(view, area, saved_layout(os.path.join(self.tree, "examples", "lighting", "scene.rib.res")))
            self.view_in_window = (view[0] - area[0], view[1] - area[1], view[2], view[3])
            check_panels(picture, area, view)
            camera, fov = references.rib_camera(os.path.join(self.tree, "examples", "lighting", "scene.rib"))
            lights = references.rib_lights(os.path.join(self.tree, "examples", "lighting", "scene.rib"))
            unit = view[3] / 30.0
            for name in ("Key Light", "Fill Light"):
                x, y = references.window_position(lights[name], camera, fov, view[2], view[3])
                x, y = view[0] + x, view[1] + y
                near = red_pixels_near(picture, x, y, 1.1 * unit)
                expected = GLYPH_COVER * math.pi * unit ** 2
                say("   %s at %.0f,%.0f: %d red pixels within %.1f, %.0f expected"
                    % (name, x, y, near, 1.1 * unit, expected))
                if near < expected / 4:
                    raise CheckFailed("%d red glyph pixels near the %s's window position, fewer than a quarter of %.0f"
                                      % (near, name, expected))
            key(window, ["alt+q"])
            status = script.wait(PATIENCE / 2)
            if status != 0:
                raise CheckFailed("show-lighting.sh ended with status %d after Alt+Q" % status)
            left = [pid for pid in standin_pids(os.path.join(folder, "record")) if alive(pid)]
            if left:
                raise CheckFailed("renderers left after Alt+Q: %s" % left)
        finally:
            if script.poll() is None:
                os.killpg(script.pid, signal.SIGKILL)
                script.wait()

    def pixels(self):
        """The refined picture of pixels.rib, then an edit of Kd."""
        german = "de_DE.UTF-8" if "de_de.utf8" in run("locale", "-a", check=False).stdout.lower() else None
        session = Session(self, "pixels.rib", standin={"STANDIN_BLUE_INDEX": "10"},
                          environment={"LC_ALL": german} if german else None)
        try:
            session.refined()
            fov = references.horizontal_fov(references.rib_camera(os.path.join(session.examples, "pixels.rib"))[1])
            view = self.compare_view(session, "refined", fov, 0.3)

            mark = len(record(session.record_folder))
            select_row(session, view, 2)  # the cameras of both scenes, then Paint
            edit_first_field(session, view, "0.7")
            session.refined()
            entries = record(session.record_folder)[mark:]
            sets = [i for i, e in enumerate(entries)
                    if e["event"] == "set" and e["index"] == 10 and abs(e["value"] - 0.7) < 1e-6]
            if not sets:
                raise CheckFailed("no set-variable 10 with 0.7 after the edit")
            # The tiles of the restart, on every connection, come after the
            # new value on that connection.
            restart = [i for i, e in enumerate(entries) if e["event"] == "tile" and e["level"] == 0 and i > sets[0]]
            if not restart:
                raise CheckFailed("the refinement did not restart at level 0 after the edit")
            for i in restart:
                connection = entries[i]["connection"]
                if not any(j < i and entries[j]["connection"] == connection for j in sets):
                    raise CheckFailed("a level-0 tile went to connection %d before the new Kd" % connection)
            self.compare_view(session, "edited", fov, 0.7)
            if german:
                key(session.window, ["alt+s"])
                time.sleep(1)
                saved = os.path.join(session.examples, "pixels.rib.res")
                if not os.path.exists(saved):
                    raise CheckFailed("Alt+S wrote no pixels.rib.res")
                with open(saved) as res:
                    text = res.read()
                saved_kd = re.search(r"\bKd=([^\s]*)", text)
                if not saved_kd or not re.fullmatch(r"0\.\d+", saved_kd.group(1)) or \
                        abs(float(saved_kd.group(1)) - 0.7) > 1e-6 or re.search(r"\d,\d", text):
                    raise CheckFailed("pixels.rib.res under %s does not hold Kd 0.7 with a decimal point" % german)
                say("   saved under %s: Kd=%s" % (german, saved_kd.group(1)))
            else:
                say("   no de_DE.UTF-8 locale: the saved values' decimal point is not checked")
            if session.end() != 0:
                raise CheckFailed("kw_vireo pixels.rib ended with status %d" % session.process.returncode)
        finally:
            session.kill()

    def compare_view(self, session, name, fov, kd):
        picture = session.screenshot(name)
        blue = int(references.to_byte(references.float32(kd)))
        view = view_rectangle(picture, blue, session.window_area())
        check_view_place(view, session.window_area(),
                         saved_layout(os.path.join(session.examples, session.scene + ".res")))
        x, y, width, height = view
        crop = picture[y:y + height, x:x + width]
        expected = references.ramp_picture(width, height, fov, kd)
        differing = compare_with(crop, expected, session.folder, name)
        say("   %s: view %d x %d, %d pixels differ" % (name, width, height, differing))
        if differing:
            raise CheckFailed("%d pixels of the %s view differ from the window formula's picture" % (differing, name))
        return view

    def relighting(self):
        session = Session(self, "layers.rib")
        try:
            time.sleep(3)
            window = session.window_area()
            camera, fov = references.rib_camera(os.path.join(session.examples, "layers.rib"))
            light = references.rib_lights(os.path.join(session.examples, "layers.rib"))["Key Light"]
            # The view where the run command's ramp showed it (the same
            # built-in layout), else where the layers show.
            picture = session.screenshot("relit")
            if self.view_in_window:
                x, y, width, height = self.view_in_window
                view = (window[0] + x, window[1] + y, width, height)
            else:
                view = layers_view(picture, window)
            say("   view panel at %d,%d, %d x %d" % view)
            check_view_place(view, window, saved_layout(os.path.join(session.examples, "layers.rib.res")))
            self.check_samples(picture, view, camera, fov, light, 3.0)
            select_row(session, view, 1)  # the camera, then the key light
            edit_first_field(session, view, "4.5")
            time.sleep(2)
            self.check_samples(session.screenshot("brighter"), view, camera, fov, light, 4.5)
            if session.end() != 0:
                raise CheckFailed("kw_vireo layers.rib ended with status %d" % session.process.returncode)
        finally:
            session.kill()

    def check_samples(self, picture, view, camera, fov, light, intensity):
        x0, y0, width, height = view
        glyph = references.window_position(light, camera, fov, width, height)
        crop = picture[y0:y0 + height, x0:x0 + width]
        worst = 0
        radius = 2 * height / 30.0
        # Every block but those under the glyph is compared: one that falls
        # outside the view found is a fault of the view, not a block less.
        planned = sum(1 for bx, by in references.SAMPLE_BLOCKS
                      if math.dist(references.block_centre(bx, by, width, height), glyph) >= radius)
        compared = references.relit_differences(crop, width, height, intensity, glyph, radius)
        say("   intensity %g: %d of %d planned sample blocks compared" % (intensity, len(compared), planned))
        if len(compared) < planned or planned < len(references.SAMPLE_BLOCKS) // 2:
            raise CheckFailed("%d sample blocks compared at intensity %g, %d planned of %d"
                              % (len(compared), intensity, planned, len(references.SAMPLE_BLOCKS)))
        for block, shown, expected in compared:
            difference = int(numpy.abs(shown.astype(int) - expected.astype(int)).max())
            worst = max(worst, difference)
            if difference > 2:
                raise CheckFailed("block %s at intensity %g shows %s, the reference %s"
                                  % (block, intensity, list(shown), list(expected)))
        say("   intensity %g: largest difference %d" % (intensity, worst))

    def forms(self):
        """scene.rib with the Floor's Kd 0.45 in its .res: the key light
        dragged by its x arrow in three steps, then its From y typed: the
        renderer keeps the dragged x. A focus pass through the Floor's Kd
        (shown 0.4) changes nothing. An intensity typed without Return, Alt+S,
        Alt+Q: saved, and what the renderer gets after reopening."""
        res = "Floor = { Kd = 0.45 }\n"
        session = Session(self, "scene.rib", res=res)
        records = session.record_folder
        try:
            wait_until_quiet(records, session.process, patience=15)
            window = session.window_area()
            picture = session.screenshot("forms")
            view = view_rectangle(picture, 255, window)
            check_view_place(view, window, saved_layout(os.path.join(session.examples, "scene.rib.res")))
            indices = {name: index_of(records, value)
                       for name, value in (("intensity", 12), ("from x", -1.5), ("from y", 1.2), ("Kd", 0.45))}
            if None in indices.values():
                raise CheckFailed("the renderer's variables are not known by their first values: %s" % indices)
            # Each step is reported on its own; a later one does not rely on
            # an earlier one's success.
            session.dragged_x = None
            failed = []
            for name, step in (("a drag then an edit", self.drag_then_edit), ("a focus pass", self.focus_pass),
                               ("typed values saved and reopened", self.typed_then_saved)):
                try:
                    step(session, view, indices)
                    say("   %s: holds" % name)
                except CheckFailed as failure:
                    say("   %s: FAILS: %s" % (name, failure))
                    failed.append(name)
            if failed:
                raise CheckFailed("%d of 3 steps fail: %s" % (len(failed), ", ".join(failed)))
        finally:
            session.kill()

    def drag_then_edit(self, session, view, indices):
        records = session.record_folder
        camera, fov = references.rib_camera(os.path.join(session.examples, "scene.rib"))
        start = references.rib_lights(os.path.join(session.examples, "scene.rib"))["Key Light"]
        x0, y0, width, height = view
        light = references.window_position(start, camera, fov, width, height)
        click_x, click_y = x0 + light[0], y0 + light[1]
        run("xdotool", "mousemove", "--sync", str(int(click_x)), str(int(click_y)), "click", "3")
        time.sleep(1)
        # The x arrow's end: as many window pixels from the light as a tenth
        # of the view's height (80 at most) would span across the screen.
        depth = float((numpy.append(numpy.array(start), 1.0) @ camera)[2])
        across = 2 * depth * math.tan(math.radians(references.horizontal_fov(fov)) / 2) / width
        size = min(0.1 * height, 80) * across
        tip = references.window_position([start[0] + size, start[1], start[2]], camera, fov, width, height)
        direction = numpy.array(tip) - numpy.array(light)
        direction /= numpy.linalg.norm(direction)
        press = numpy.array([x0 + tip[0], y0 + tip[1]])
        mark = len(record(records))
        run("xdotool", "mousemove", "--sync", str(int(press[0])), str(int(press[1])), "mousedown", "1")
        dragged = []
        for step in range(1, 4):
            to = press + direction * 85 * step / 3
            run("xdotool", "mousemove", "--sync", str(int(to[0])), str(int(to[1])))
            if not wait_for(lambda: len(sets(records, indices["from x"], mark)) > len(dragged), 10):
                run("xdotool", "mouseup", "1")
                raise CheckFailed("step %d of the drag of the key light's x arrow sent no new x" % step)
            dragged = sets(records, indices["from x"], mark)
        run("xdotool", "mouseup", "1")
        time.sleep(0.5)
        # A motion the server delivers in parts sends its last x after the step's first.
        x = sets(records, indices["from x"], mark)[-1]
        say("   the key light's x dragged from %g to %g in three steps" % (start[0], x))
        if abs(x - start[0]) < 0.1:
            raise CheckFailed("the drag moved the key light's x only to %g" % x)
        rows = input_fields(session, view, "dragged")
        vectors = [row for row in rows if len(row) == 3]
        if not vectors:
            raise CheckFailed("no From field of three numbers in the attributes panel")
        mark = len(record(records))
        type_into(vectors[0][1], "2")
        if not wait_for(lambda: 2.0 in sets(records, indices["from y"], mark), 10):
            raise CheckFailed("From y typed as 2 did not reach the renderer")
        time.sleep(1)
        xs = sets(records, indices["from x"], mark)
        say("   From y typed as 2: the renderer's x %s" % (xs[-1] if xs else "unchanged"))
        if xs and abs(xs[-1] - x) > 1e-3:
            raise CheckFailed("typing From y sent x %g, not the dragged %g" % (xs[-1], x))
        session.dragged_x = x

    def focus_pass(self, session, view, indices):
        records = session.record_folder
        select_row(session, view, FLOOR_ROW)
        rows = input_fields(session, view, "floor")
        # Kd, then the fields of the tint's colour editor, two a row.
        pairs = [row for row in rows if len(row) == 2]
        if not rows or not pairs:
            raise CheckFailed("no Kd and tint fields in the Floor's form")
        mark = len(record(records))
        click(*rows[0][0])
        time.sleep(0.3)
        click(*pairs[0][0])
        time.sleep(0.3)
        key(session.window, ["alt+s"])
        time.sleep(1)
        with open(os.path.join(session.examples, "scene.rib.res")) as res:
            saved = re.search(r"\bFloor\s*=\s*\{[^}]*?\bKd\s*=\s*\"?([^\s\"]+)", res.read())
        sent = sets(records, indices["Kd"], mark)
        say("   a focus pass through Kd: saved %s, sent %s" % (saved.group(1) if saved else None, sent))
        if not saved or abs(float(saved.group(1)) - 0.45) > 1e-6:
            raise CheckFailed("the focus pass saved the Floor's Kd as %s" % (saved.group(1) if saved else None))
        if sent:
            raise CheckFailed("the focus pass sent the Floor's Kd %s" % sent)

    def typed_then_saved(self, session, view, indices):
        records = session.record_folder
        select_row(session, view, KEY_LIGHT_ROW)
        rows = input_fields(session, view, "key_light")
        if not rows:
            raise CheckFailed("no field in the key light's form")
        mark = len(record(records))
        type_into(rows[0][0], "7", commit=False)
        time.sleep(0.3)
        key(session.window, ["alt+s"])
        time.sleep(1)
        status = session.end()
        sent = sets(records, indices["intensity"], mark)
        with open(os.path.join(session.examples, "scene.rib.res")) as res:
            text = res.read()
        saved = re.search(r"\bintensity\s*=\s*\"?([^\s\"]+)", text)
        say("   7 typed without Return, Alt+S, Alt+Q: saved %s, sent %s, status %d"
            % (saved.group(1) if saved else None, sent, status))
        if status != 0:
            raise CheckFailed("kw_vireo scene.rib ended with status %d after Alt+Q" % status)
        if not saved or saved.group(1) != "7":
            raise CheckFailed("the intensity typed without Return was saved as %s"
                              % (saved.group(1) if saved else None))
        if 7.0 not in sent:
            raise CheckFailed("the intensity typed without Return never reached the renderer")
        # Reopened: the saved values reach the renderer.
        mark = len(record(records))
        reopened = Session(self, "scene.rib", reopen=True)
        try:
            wanted = {"intensity": 7.0, "Kd": 0.45}
            if session.dragged_x is not None:
                wanted.update({"from x": session.dragged_x, "from y": 2.0})

            def received():
                return {name: (sets(records, indices[name], mark) or [None])[0] for name in wanted}

            wait_for(lambda: None not in received().values(), PATIENCE)
            got = received()
            say("   reopened, the renderer receives %s" % ", ".join("%s %s" % item for item in got.items()))
            wrong = [name for name, value in wanted.items() if got[name] is None or abs(got[name] - value) > 1e-3]
            if wrong:
                raise CheckFailed("after reopening the renderer receives %s, not %s"
                                  % ({n: got[n] for n in wrong}, {n: wanted[n] for n in wrong}))
            if reopened.end() != 0:
                raise CheckFailed("the reopened kw_vireo ended with status %d" % reopened.process.returncode)
        finally:
            reopened.kill()

    def latin1_name(self):
        """scene.rib with its fill light named with a Latin-1 byte, as scenes
        of older tools name objects, and that light's intensity in the .res:
        Alt+S, Alt+Q, and reopened, the renderer receives the saved intensity
        again and the program ends with status 0."""
        name = b"F\xfcll Light"
        intensity = 3.25

        def rename(examples):
            # The scene and the renderer's scene beside it.
            for scene in ("scene.rib", "scene_render.rib"):
                path = os.path.join(examples, scene)
                with open(path, "rb") as rib:
                    text = rib.read()
                if b'"Fill Light"' not in text:
                    raise CheckFailed("%s names no \"Fill Light\"" % scene)
                with open(path, "wb") as rib:
                    rib.write(text.replace(b'"Fill Light"', b'"' + name + b'"'))
            with open(os.path.join(examples, "scene.rib.res"), "wb") as res:
                res.write(b'"' + name + b'" = { intensity = %g }\n' % intensity)

        session = Session(self, "scene.rib", folder="latin1_name", prepare=rename)
        records = session.record_folder
        try:
            if not wait_for(lambda: index_of(records, intensity) is not None, PATIENCE):
                raise CheckFailed("the renderer never received the fill light's intensity %g from the .res" % intensity)
            index = index_of(records, intensity)
            saved = save_and_quit(session)
            say("   saved %d bytes, the light's name %sin them" % (len(saved), "" if name in saved else "not "))
            if name not in saved or b"_ui" not in saved:
                raise CheckFailed("Alt+S did not write the light's entry and the layout")
        finally:
            session.kill()
        self.reopened_receives("latin1_name", index, intensity)

    def reopened_receives(self, folder, index, value):
        """scene.rib reopened in the folder of an earlier session: the
        renderer receives the value as the variable of that index, and the
        program ends with status 0 on Alt+Q."""
        records = os.path.join(self.output, folder, "record")
        mark = len(record(records))
        reopened = Session(self, "scene.rib", folder=folder, reopen=True)
        try:
            if not wait_for(lambda: value in sets(records, index, mark), PATIENCE):
                raise CheckFailed("after reopening the renderer does not receive the value %g: %s"
                                  % (value, reopened.output()))
            say("   reopened, the renderer receives the value %g again" % value)
            status = reopened.end()
            if status != 0:
                raise CheckFailed("the reopened kw_vireo ended with status %d: %s" % (status, reopened.output()))
        finally:
            reopened.kill()

    def scene_values(self):
        """scene.rib with values outside the range of the sliders its floats
        get (0.001 to 200), in both RIBs: the key light's intensity 500, the
        fill light's 0 and its cone angle 0.0005; in the renderer's alone, the
        Floor's Kd 0 and the Paint's -0.25. Opened, Alt+S, Alt+Q, and twice
        more: each time the renderer receives them unchanged, the .res keeps
        them, and no value is reported."""
        wanted = {(b"Key Light", "intensity"): 500.0, (b"Fill Light", "intensity"): 0.0,
                  (b"Fill Light", "coneangle"): 0.0005, (b"Floor", "Kd"): 0.0, (b"Paint", "Kd"): -0.25}

        def change(examples):
            both = [(b'"intensity" [12]', b'"intensity" [500]'), (b'"intensity" [6]', b'"intensity" [0]'),
                    (b'"coneangle" [0.6]', b'"coneangle" [0.0005]')]
            replace_in(os.path.join(examples, "scene.rib"), both)
            replace_in(os.path.join(examples, "scene_render.rib"),
                       both + [(b'"Kd" [0.4]', b'"Kd" [0]'), (b'"Kd" [0.6]', b'"Kd" [-0.25]')])

        folder = "scene_values"
        for opening in range(3):
            mark = len(record(os.path.join(self.output, folder, "record"))) if opening else 0
            session = Session(self, "scene.rib", folder=folder, prepare=change, reopen=opening > 0)
            records = session.record_folder
            try:
                slots = {slot: index for slot, index in variable_slots(session.examples).items() if slot in wanted}
                if len(slots) != len(wanted):
                    raise CheckFailed("the renderer's scene has no variables for %s"
                                      % [slot for slot in wanted if slot not in slots])
                wait_for(lambda: None not in first_sets(records, slots, mark).values(), PATIENCE)
                got = first_sets(records, slots, mark)
                say("   opening %d: the renderer receives %s" % (opening + 1, ", ".join(
                    "%s %s %s" % (name.decode(), parameter, got[(name, parameter)]) for name, parameter in wanted)))
                wrong = {slot: got[slot] for slot, value in wanted.items()
                         if got[slot] is None or abs(got[slot] - value) > 1e-6 * max(1.0, abs(value))}
                if wrong:
                    raise CheckFailed("at opening %d the renderer receives %s" % (opening + 1, wrong))
                saved = save_and_quit(session)
                reported = [line for line in session.output().splitlines() if "the value of" in line]
                if reported:
                    raise CheckFailed("values reported at opening %d: %s" % (opening + 1, reported))
                for (name, parameter), value in wanted.items():
                    found = re.search(rb'"?' + re.escape(name) + rb'"?\s*=\s*\{[^}]*?\b' + parameter.encode() +
                                      rb'\s*=\s*"?([^\s"}]+)', saved)
                    if not found or abs(float(found.group(1)) - value) > 1e-6 * max(1.0, abs(value)):
                        raise CheckFailed("after opening %d the .res holds %s %s %s, not %g"
                                          % (opening + 1, name.decode(), parameter,
                                             found.group(1).decode() if found else None, value))
            finally:
                session.kill()

    def nul_name(self):
        """scene.rib with its fill light named "Fill<NUL>Light" in both RIBs:
        read as "FillLight", with one warning for each RIB. Its intensity typed
        as 3, Alt+S, Alt+Q: the .res holds no NUL byte; reopened, the renderer
        receives 3 again, and both runs end with status 0."""
        name = b"Fill\0Light"
        intensity = 3.0

        def rename(examples):
            for scene in ("scene.rib", "scene_render.rib"):
                replace_in(os.path.join(examples, scene), [(b'"Fill Light"', b'"' + name + b'"')])

        session = Session(self, "scene.rib", folder="nul_name", prepare=rename)
        records = session.record_folder
        try:
            warning = "holds a NUL byte; it is read without it: FillLight"
            warned = [line for line in session.output().splitlines() if warning in line]
            slot = variable_slots(session.examples).get((name, "intensity"))
            if slot is None:
                raise CheckFailed("the renderer's scene has no variable for the fill light's intensity")
            wait_until_quiet(records, session.process, patience=15)
            window = session.window_area()
            view = view_rectangle(session.screenshot("nul_name"), 255, window)
            select_row(session, view, FILL_LIGHT_ROW)
            rows = input_fields(session, view, "fill_light")
            if not rows:
                raise CheckFailed("no field in the fill light's form")
            mark = len(record(records))
            type_into(rows[0][0], "%g" % intensity)
            if not wait_for(lambda: intensity in sets(records, slot, mark), 10):
                raise CheckFailed("the fill light's intensity typed as %g did not reach the renderer" % intensity)
            saved = save_and_quit(session)
            found = re.search(rb'"?FillLight"?\s*=\s*\{[^}]*?\bintensity\s*=\s*"?([^\s"}]+)', saved)
            say("   saved %d bytes, the fill light's intensity %s" % (len(saved), found.group(1) if found else None))
            if b"\0" in saved or not found or float(found.group(1)) != intensity:
                raise CheckFailed("Alt+S did not save the fill light's typed intensity without a NUL byte")
        finally:
            session.kill()
        self.reopened_receives("nul_name", slot, intensity)
        if len(warned) != 2 or not any("scene_render.rib" in line for line in warned):
            raise CheckFailed("the warnings of the NUL byte are %s" % warned)

    def nul_surface(self):
        """scene.rib with a surface "Backdrop" before its renderer, its
        texturename "wood<NUL>.tx"; then with "wood.tx" and its Kd named
        "K<NUL>d". Opened, Alt+S, Alt+Q, reopened and ended twice: each
        opening shows the window with one warning of the NUL byte, each run
        ends with status 0, and the .res holds no NUL byte, the texturename
        without it and Kd at matte.sl's default 0.5."""
        backdrop = (b'AttributeBegin Attribute "identifier" "name" ["Backdrop"] Surface "shaders/matte.sl" '
                    b'"string texturename" ["%s"] "%s" [%s] AttributeEnd\n')
        cases = [("nul_value", backdrop % (b"wood\0.tx", b"Kd", b"0.5"),
                  ("Value of surface parameter texturename in ",
                   "/scene.rib holds a NUL byte; it is read without it: \"wood.tx\"")),
                 ("nul_parameter", backdrop % (b"wood.tx", b"K\0d", b"0.25"),
                  ("Surface parameter name in ", "/scene.rib holds a NUL byte; it is ignored: Kd"))]
        for folder, request, warning in cases:
            def add(examples, request=request):
                replace_in(os.path.join(examples, "scene.rib"),
                           [(b'Geometry "ray_server"', request + b'Geometry "ray_server"')])

            for opening in range(3):
                session = Session(self, "scene.rib", folder=folder, prepare=add, reopen=opening > 0)
                try:
                    warned = [line for line in session.output().splitlines() if "holds a NUL byte" in line]
                    if len(warned) != 1 or warning[0] not in warned[0] or not warned[0].endswith(warning[1]):
                        raise CheckFailed("%s, opening %d: the warnings of the NUL byte are %s"
                                          % (folder, opening + 1, warned))
                    if opening == 0:
                        saved = save_and_quit(session)
                        entry = re.search(rb'Backdrop\s*=\s*\{([^}]*)\}', saved)
                        values = dict(re.findall(rb'(\w+)\s*=\s*("(?:[^"\\]|\\.)*"|\S+)', entry.group(1))) \
                            if entry else {}
                        say("   %s: saved %d bytes, Backdrop's %s" % (folder, len(saved), values))
                        if (b"\0" in saved or values.get(b"texturename") != rb'"\"wood.tx\""'
                                or values.get(b"Kd") != b"0.5"):
                            raise CheckFailed("%s: Alt+S saved %r" % (folder, saved))
                    else:
                        status = session.end()
                        if status != 0:
                            raise CheckFailed("%s: the reopened kw_vireo ended with status %d: %s"
                                              % (folder, status, session.output()))
                finally:
                    session.kill()
            say("   %s: reopened twice" % folder)

    def robustness(self):
        session = Session(self, "robust.rib", standin={"STANDIN_HOSTS": "1", "STANDIN_STDOUT": "stand-in stdout",
                                                      "STANDIN_STDERR": "stand-in stderr"})
        try:
            session.refined()
            if session.process.poll() is not None:
                raise CheckFailed("kw_vireo ended when a renderer's connection reset")
            output = session.output()
            warnings = [line for line in output.splitlines() if "Renderer connection given up (" in line]
            if len(warnings) != 1:
                raise CheckFailed("%d warnings of a dropped renderer connection: %s" % (len(warnings), output))
            events = record(session.record_folder)
            if not any(e["event"] == "reset" for e in events):
                raise CheckFailed("no stand-in reset its connection")
            fov = references.horizontal_fov(references.rib_camera(os.path.join(session.examples, "robust.rib"))[1])
            # No variables: the ramp's blue is 0.
            self.compare_view(session, "completed", fov, 0.0)
            if not 0 <= output.find("stand-in stdout") < output.find("stand-in stderr"):
                raise CheckFailed("the renderer's stdout line does not come before its stderr line: " + output)
            # The help browser from the view panel's menu (its first item),
            # then the main window closed.
            view = view_rectangle(session.screenshot("before_help"), 0, session.window_area())
            click(view[0] + 20, view[1] - 10)
            time.sleep(0.5)
            run("xdotool", "key", "Down", "Return")
            deadline = time.monotonic() + 20
            while not windows_named("Help") and time.monotonic() < deadline:
                time.sleep(0.1)
            if not windows_named("Help"):
                raise CheckFailed("the view panel's menu opened no help browser")
            status = session.end("close")
            if status != 0:
                raise CheckFailed("closing the main window ended kw_vireo with status %d" % status)
            left = [pid for pid in standin_pids(session.record_folder) if alive(pid)]
            if left:
                raise CheckFailed("renderers left after the window closed: %s" % left)
        finally:
            session.kill()


# The rows of scene.rib's objects list: its camera first, then its objects
# in the order of the RIB (the lights, the renderer, the surfaces).
KEY_LIGHT_ROW = 1
FILL_LIGHT_ROW = 2
FLOOR_ROW = 5

# The background hues of the three kinds of panel, shown in their title bars.
PANEL_HUES = {"view": 0.525, "objects": 0.5888889, "attributes": 0.75}


def hues(pixels):
    """Hue (0..1) and saturation of every pixel."""
    rgb = pixels.astype(float) / 255.0
    high, low = rgb.max(axis=-1), rgb.min(axis=-1)
    span = numpy.where(high > low, high - low, 1.0)
    r, g, b = (rgb[..., c] for c in range(3))
    hue = numpy.where(high == r, (g - b) / span % 6, numpy.where(high == g, (b - r) / span + 2, (r - g) / span + 4)) / 6
    return hue, numpy.where(high > 0, (high - low) / numpy.where(high > 0, high, 1.0), 0.0)


def check_panels(picture, window, view):
    """A view, an objects and an attributes panel: the view's title bar just
    above it, the others' bars beside it, each in its kind's hue."""
    x, y, width, height = view
    hue, saturation = hues(picture[max(0, y - 12):y - 4, x:x + width])
    if abs(float(numpy.median(hue)) - PANEL_HUES["view"]) > 0.01 or float(numpy.median(saturation)) < 0.2:
        raise CheckFailed("no view panel's title bar above the view")
    left, top, side, tall = side_panels(window, view)
    hue, saturation = hues(picture[top:top + tall, left:left + side])
    for kind in ("objects", "attributes"):
        count = int(((abs(hue - PANEL_HUES[kind]) < 0.01) & (saturation > 0.2)).sum())
        if count < 1000:
            raise CheckFailed("no %s panel beside the view" % kind)


def red_pixels_near(picture, x, y, radius):
    top, bottom = max(0, int(y - radius)), min(picture.shape[0], int(y + radius) + 1)
    left, right = max(0, int(x - radius)), min(picture.shape[1], int(x + radius) + 1)
    part = picture[top:bottom, left:right].astype(int)
    ys, xs = numpy.mgrid[top:bottom, left:right]
    inside = (xs - x) ** 2 + (ys - y) ** 2 <= radius ** 2
    red = (part[:, :, 0] >= 100) & (part[:, :, 0] > 2 * part[:, :, 1]) & (part[:, :, 0] > 2 * part[:, :, 2])
    return int((red & inside).sum())


def layers_view(picture, window):
    """The view of layers.rib: the largest block of non-grey pixels (the relit
    picture fills the view's width)."""
    wx, wy, ww, wh = window
    part = picture[wy:wy + wh, wx:wx + ww].astype(int)
    coloured = (part.max(axis=2) - part.min(axis=2)) > 20
    rows = numpy.flatnonzero(coloured.sum(axis=1) > 0.5 * coloured.sum(axis=1).max())
    columns = numpy.flatnonzero(coloured[rows[0]:rows[-1] + 1].sum(axis=0) > 0.5 * len(rows))
    width = int(columns[-1] - columns[0] + 1)
    # The picture is 3/4 of the view's width high, centred in the view.
    centre = (rows[0] + rows[-1]) / 2.0
    return wx + int(columns[0]), wy + int(round(centre - 0.375 * width)), width, int(round(0.75 * width))


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--tree", required=True)
    parser.add_argument("--program", required=True)
    parser.add_argument("--output", required=True)
    parser.add_argument("--preload", help="a library preloaded into kw_vireo (LD_PRELOAD)")
    parser.add_argument("--only", help="run only the checks whose names hold this text (while developing one)")
    arguments = parser.parse_args()
    require_tools()
    if not os.environ.get("DISPLAY"):
        say("no display: run on the test display (scripts/test.sh)")
        return 1
    runner = Runner(arguments)
    started = time.monotonic()
    checks = [("the run command's lighting step", runner.lighting_step),
              ("refinement, pixel for pixel, and editing", runner.pixels),
              ("relighting", runner.relighting),
              ("robustness", runner.robustness),
              ("forms: a drag then an edit, a focus pass, typed values saved and reopened", runner.forms),
              ("a light named with a Latin-1 byte: saved and reopened", runner.latin1_name),
              ("values outside the sliders' range: saved and reopened twice", runner.scene_values),
              ("a light named with a NUL byte: typed, saved and reopened", runner.nul_name),
              ("a surface's value and parameter name with a NUL byte: saved and reopened twice", runner.nul_surface)]
    checks = [(name, check) for name, check in checks if not arguments.only or arguments.only in name]
    for name, check in checks:
        runner.check(name, check)
    say("%d of %d checks hold, in %.0f s; screenshots in %s"
        % (len(checks) - len(runner.failures), len(checks), time.monotonic() - started, runner.output))
    return 1 if runner.failures else 0


if __name__ == "__main__":
    sys.exit(main())
