#!/usr/bin/env python3
"""The editor application on a real X display (a private Xvfb, no window manager): its window maps
and paints with the toolbox pane beside the schematic, a click on the File menu and its Open entry opens the file dialog, an edit marks the
title, a copied component pastes into a second editor through the X clipboard, the action bar's Focus Mode shows
a knob module's panel alone and the View menu's gives the schematic back, and the WM_DELETE_WINDOW client message sent with Xlib asks to save the unsaved changes
(Cancel keeps the window, No closes it and ends the program). Exits 77 (skipped) where no X server
can start."""
import ctypes
import ctypes.util
import os
import subprocess
import shutil
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
from xvfb_display import Skipped, XEvent, run, wait_until, xvfb  # noqa: E402


def send_delete_window(display, window):
    """What a window manager sends when the user closes a window."""
    name = ctypes.util.find_library("X11")
    if not name:
        raise Skipped("no libX11")
    x = ctypes.CDLL(name)
    x.XOpenDisplay.restype = ctypes.c_void_p
    x.XOpenDisplay.argtypes = [ctypes.c_char_p]
    x.XInternAtom.restype = ctypes.c_ulong
    x.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
    x.XSendEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_long, ctypes.POINTER(XEvent)]
    x.XFlush.argtypes = [ctypes.c_void_p]
    x.XCloseDisplay.argtypes = [ctypes.c_void_p]
    dpy = x.XOpenDisplay(display.encode())
    if not dpy:
        raise Skipped("cannot open the display with Xlib")
    event = XEvent()
    event.xclient.type = 33  # ClientMessage
    event.xclient.window = window
    event.xclient.message_type = x.XInternAtom(dpy, b"WM_PROTOCOLS", 0)
    event.xclient.format = 32
    event.xclient.data[0] = x.XInternAtom(dpy, b"WM_DELETE_WINDOW", 0)
    event.xclient.data[1] = 0  # CurrentTime
    x.XSendEvent(dpy, window, 0, 0, ctypes.byref(event))
    x.XFlush(dpy)
    x.XCloseDisplay(dpy)


def main():
    editor = sys.argv[1]
    with xvfb("1024x768x24") as (display, env, xdotool, ImageGrab):
        def xdo(*args, check=True):
            return subprocess.run([xdotool, *args], env=env, capture_output=True, text=True, check=check).stdout

        def window_named(pattern, timeout=10.0):
            end = time.time() + timeout
            while time.time() < end:
                found = xdo("search", "--name", pattern, check=False).split()
                if found:
                    return int(found[0])
                time.sleep(0.05)
            return None

        def title_of(window):
            return xdo("getwindowname", str(window), check=False).strip()

        # The editor keeps the toolbox's usage under the user's data folder: a folder of the test's.
        home = tempfile.mkdtemp()
        env = dict(env, HOME=home)
        app = subprocess.Popen([editor, "--hold-stdin"], env=env, stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                               stderr=subprocess.PIPE, text=True)
        try:
            main_window = window_named("^Untitled - Quarnel$", 30)
            if main_window is None:
                print("the editor's window did not map")
                return 1
            geometry = dict(line.strip().split(": ", 1) for line in xdo("getwindowgeometry", str(main_window)).splitlines()[1:])
            left, top = (int(v) for v in geometry["Position"].split()[0].split(","))

            # The schematic's grid fills the client area: its pixels are neither black nor all alike.
            def samples():
                shot = ImageGrab.grab(xdisplay=display).convert("RGB")
                return {shot.getpixel((left + 300 + 7 * i, top + 300)) for i in range(40)}

            if not wait_until(lambda: len(samples()) >= 2 and (0, 0, 0) not in samples()):
                print("the window is not painted:", samples())
                return 1

            # The toolbox pane left of the schematic: its list's rows (pictures, labels, separators)
            # make a column of several colours, none of them the schematic's grid.
            def toolbox_column():
                shot = ImageGrab.grab(xdisplay=display).convert("RGB")
                return {shot.getpixel((left + 40, top + 120 + 4 * i)) for i in range(100)}

            if not wait_until(lambda: len(toolbox_column()) >= 3 and not toolbox_column() & samples()):
                print("no toolbox pane beside the schematic:", toolbox_column())
                return 1

            # The menu bar's first entry (below the caption), then the Open entry by its mnemonic.
            xdo("mousemove", "--sync", str(left + 20), str(top + 36))
            xdo("click", "1")
            time.sleep(0.5)
            xdo("key", "o")
            dialog = window_named("^Open$", 10)
            if dialog is None:
                print("the File menu's Open did not open the file dialog")
                return 1
            xdo("key", "--window", str(dialog), "Escape", check=False)
            for _ in range(100):
                if window_named("^Open$", 0.05) is None:
                    break
            else:
                print("the file dialog did not close")
                return 1

            # An edit: the module key over the schematic inserts a module; the title shows the mark.
            xdo("mousemove", "--sync", str(left + 400), str(top + 300))
            xdo("click", "1")
            time.sleep(0.3)
            xdo("key", "m")
            for _ in range(100):
                if title_of(main_window).startswith("Untitled*"):
                    break
                time.sleep(0.05)
            else:
                print("no modified mark after an edit:", title_of(main_window))
                return 1

            # The new module is selected: copied here, it pastes into a second editor through the
            # X clipboard (the components' own format), which marks that editor's title.
            xdo("key", "ctrl+c")
            second = subprocess.Popen([editor, "--hold-stdin"], env=env, stdin=subprocess.PIPE,
                                      stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
            try:
                other = window_named("^Untitled - Quarnel$", 30)
                if other is None:
                    print("the second editor's window did not map")
                    return 1
                # A loaded machine may still be starting the second editor: the paste is tried
                # again until its title shows the mark.
                for attempt in range(5):
                    # A new point each time: a synced move to where the pointer already is waits.
                    xdo("mousemove", "--sync", str(left + 500 + 10 * attempt), str(top + 300))
                    xdo("click", "1")
                    time.sleep(0.3)
                    xdo("key", "ctrl+v")
                    if wait_until(lambda: title_of(other).startswith("Untitled*"), 2.0):
                        break
                else:
                    print("the copied module did not paste into the second editor:", title_of(other))
                    second.kill()
                    print(second.communicate()[1])
                    return 1
            finally:
                if second.poll() is None:
                    second.kill()
                    second.wait()

            # A knob module from the toolbox's search, selected where it lands: the action bar's Focus
            # Mode shows its panel alone at the schematic's top-left corner (the knob's dark disc), and
            # View > Focus Mode gives the schematic back as it was.
            area = (left + 272, top + 50, left + 1015, top + 690)

            def schematic():
                return ImageGrab.grab(xdisplay=display).convert("RGB").crop(area)

            def knob_at_corner():
                shot = schematic()
                return any(shot.getpixel((x, y)) == (0x20, 0x26, 0x2C) for x in range(0, 200, 2) for y in range(0, 200, 2))

            xdo("mousemove", "--sync", str(left + 98), str(top + 62))
            xdo("click", "1")
            xdo("type", "--delay", "20", "knob")
            time.sleep(0.5)
            empty = schematic()
            xdo("mousemove", "--sync", str(left + 68), str(top + 192))
            xdo("mousedown", "1")
            for x, y in ((100, 200), (400, 300), (600, 420), (640, 440)):
                xdo("mousemove", "--sync", str(left + x), str(top + y))
                time.sleep(0.05)
            xdo("mouseup", "1")
            # Away from the knob: no hover mark in the picture.
            xdo("mousemove", "--sync", str(left + 900), str(top + 600))
            if not wait_until(lambda: schematic().tobytes() != empty.tobytes()):
                print("the knob module found by the search did not land")
                return 1
            time.sleep(1.0)
            placed = schematic()
            if knob_at_corner():
                print("a knob at the schematic's corner before Focus Mode")
                return 1
            # The action bar's last button, below the module: the bar holds more buttons when the
            # export templates are built, so its right end is found by its blue outline.
            row = ImageGrab.grab(xdisplay=display).convert("RGB")
            ends = [x for x in range(left + 600, left + 1015)
                    if row.getpixel((x, top + 584))[2] > 180 and row.getpixel((x, top + 584))[0] < 100]
            if not ends:
                print("no action bar below the knob module")
                return 1
            xdo("mousemove", "--sync", str(max(ends) - 16), str(top + 584))
            time.sleep(0.3)
            xdo("click", "1")
            if not wait_until(knob_at_corner):
                print("Focus Mode did not show the knob module's panel at the corner")
                return 1
            xdo("mousemove", "--sync", str(left + 90), str(top + 36))
            xdo("click", "1")
            time.sleep(0.5)
            xdo("mousemove", "--sync", str(left + 126), str(top + 145))
            time.sleep(0.2)
            xdo("click", "1")
            if not wait_until(lambda: schematic().tobytes() == placed.tobytes()):
                print("leaving Focus Mode did not give the schematic back as it was")
                return 1

            # Closed by the window manager's message: the save question first. Cancel keeps the
            # window; No closes it and ends the program.
            for answer, stays in (("Escape", True), ("n", False)):
                send_delete_window(display, main_window)
                box = window_named("^Quarnel$", 10)
                if box is None:
                    print("no save question")
                    return 1
                time.sleep(0.3)
                xdo("key", "--window", str(box), answer, check=False)
                time.sleep(1.0)
                if stays and app.poll() is not None:
                    print("Cancel closed the editor")
                    return 1
            try:
                app.wait(timeout=20)
            except subprocess.TimeoutExpired:
                print("No did not close the editor")
                return 1
            if app.returncode != 0:
                print("the editor ended with", app.returncode, app.stderr.read())
                return 1
            return 0
        finally:
            if app.poll() is None:
                app.kill()
                app.wait()
            shutil.rmtree(home, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(run(main))
