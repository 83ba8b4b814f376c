"""A private X display for the smoke tests of windows on a real display: Xvfb on a free display
number, with xdotool and PIL at hand. Where any of them is missing or the server does not start,
the test is skipped (exit code 77)."""
import contextlib
import ctypes
import os
import shutil
import subprocess
import threading
import time

SKIP = 77


# Xlib's client message event, for the messages a window manager sends (ctypes).
class XClientMessageEvent(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                ("display", ctypes.c_void_p), ("window", ctypes.c_ulong), ("message_type", ctypes.c_ulong),
                ("format", ctypes.c_int), ("data", ctypes.c_long * 5)]


class XEvent(ctypes.Union):
    _fields_ = [("xclient", XClientMessageEvent), ("pad", ctypes.c_long * 24)]


class Skipped(Exception):
    pass


@contextlib.contextmanager
def xvfb(size="800x600x24"):
    """Yields (display, env with DISPLAY set, xdotool path, PIL's ImageGrab); raises Skipped."""
    xvfb_path = shutil.which("Xvfb")
    xdotool = shutil.which("xdotool")
    if not xvfb_path or not xdotool:
        raise Skipped("Xvfb or xdotool missing")
    try:
        from PIL import ImageGrab
    except ImportError:
        raise Skipped("no PIL")
    # The server picks a free display number and writes it to the pipe once it listens: parallel
    # tests cannot race for one number, and the display is ready when the number arrives.
    read_end, write_end = os.pipe()
    server = subprocess.Popen([xvfb_path, "-displayfd", str(write_end), "-screen", "0", size, "-nolisten", "tcp"],
                              stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, pass_fds=(write_end,))
    os.close(write_end)
    try:
        number = b""
        with os.fdopen(read_end, "rb") as reader:
            number = reader.readline().strip()
        if not number.isdigit():
            raise Skipped("Xvfb did not start")
        display = ":" + number.decode()
        yield display, dict(os.environ, DISPLAY=display), xdotool, ImageGrab
    finally:
        server.terminate()
        server.wait()


def wait_until(predicate, timeout=30.0, step=0.05):
    """Polls predicate until it gives a true value (which is returned) or the time runs out (None).
    A loaded machine may take seconds to map, paint or answer; the tests wait for what they need."""
    end = time.time() + timeout
    while True:
        value = predicate()
        if value:
            return value
        if time.time() >= end:
            return None
        time.sleep(step)


class LineReader:
    """Collects a child's output lines on a thread, so a test can wait for a line while the child runs."""

    def __init__(self, stream):
        self.lines = []
        self._lock = threading.Lock()
        self._thread = threading.Thread(target=self._read, args=(stream,), daemon=True)
        self._thread.start()

    def _read(self, stream):
        for line in stream:
            with self._lock:
                self.lines.append(line.rstrip("\n"))

    def snapshot(self):
        with self._lock:
            return list(self.lines)

    def join(self, timeout=60.0):
        self._thread.join(timeout)
        return self.snapshot()


def run(main):
    """Runs main() and gives its exit code, 77 when it was skipped."""
    try:
        return main()
    except Skipped as why:
        print("skipped:", why)
        return SKIP
