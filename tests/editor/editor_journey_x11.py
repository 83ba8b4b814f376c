#!/usr/bin/env python3
"""A new user's journey through the editor on a real X display (a private Xvfb with openbox), by
mouse and keys through xdotool, each step checked on screenshots of the display itself: start with
no file, search the toolbox, place a DSP code component and an audio output, type code, link them,
zoom with the wheel, undo and redo, save, quit, start again with the file (no message box for the
missing sound card), choose no audio device, maximize and restore;
then drag a knob in an exported program, in the plug-in editor window of quarnel-host and in the
editor's panel view of the same schematic; last, a first instrument: the knob found by a search
and a poly synth voice placed, linked to each other and to a stereo output, the knob turned on its
body, the parts made a module with a MIDI input, outputs and its front panel (grown to hold the
knob's), exported as a plug-in and played a note before and after the knob is turned up on the
module's panel in the root, and the schematic saved,
exported as a program and played offline. The editor ends idle.
Exits 77 (skipped) where no X server, openbox or ImageMagick's import is there.
Usage: editor_journey_x11.py QUARNEL QN_DEMO QUARNEL_HOST"""
import ctypes
import ctypes.util
import io
import os
import shutil
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
from xvfb_display import Skipped, XEvent, run, wait_until, xvfb  # noqa: E402


class Fail(Exception):
    pass


class Xlib:
    """The few Xlib calls the journey needs: a window's place on the screen, root properties and
    the window manager's close."""

    def __init__(self, display):
        name = ctypes.util.find_library("X11")
        if not name:
            raise Skipped("no libX11")
        x = self.x = ctypes.CDLL(name)
        x.XOpenDisplay.restype = ctypes.c_void_p
        x.XOpenDisplay.argtypes = [ctypes.c_char_p]
        x.XDefaultRootWindow.restype = ctypes.c_ulong
        x.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
        x.XInternAtom.restype = ctypes.c_ulong
        x.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
        x.XTranslateCoordinates.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_ulong, ctypes.c_int,
                                            ctypes.c_int, ctypes.POINTER(ctypes.c_int), ctypes.POINTER(ctypes.c_int),
                                            ctypes.POINTER(ctypes.c_ulong)]
        x.XGetGeometry.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.POINTER(ctypes.c_ulong)] + \
            [ctypes.POINTER(ctypes.c_int)] * 2 + [ctypes.POINTER(ctypes.c_uint)] * 4
        x.XGetWindowProperty.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_ulong, ctypes.c_long,
                                         ctypes.c_long, ctypes.c_int, ctypes.c_ulong, ctypes.POINTER(ctypes.c_ulong),
                                         ctypes.POINTER(ctypes.c_int), ctypes.POINTER(ctypes.c_ulong),
                                         ctypes.POINTER(ctypes.c_ulong), ctypes.POINTER(ctypes.c_void_p)]
        x.XFree.argtypes = [ctypes.c_void_p]
        x.XSendEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_long, ctypes.POINTER(XEvent)]
        x.XFlush.argtypes = [ctypes.c_void_p]
        x.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
        self.d = x.XOpenDisplay(display.encode())
        if not self.d:
            raise Skipped("cannot open the display with Xlib")
        self.root = x.XDefaultRootWindow(self.d)

    def place(self, window):
        """The window's inside on the screen: left, top, width, height."""
        rx, ry, child = ctypes.c_int(), ctypes.c_int(), ctypes.c_ulong()
        self.x.XSync(self.d, 0)
        self.x.XTranslateCoordinates(self.d, window, self.root, 0, 0, ctypes.byref(rx), ctypes.byref(ry),
                                     ctypes.byref(child))
        root, gx, gy = ctypes.c_ulong(), ctypes.c_int(), ctypes.c_int()
        w, h, b, depth = ctypes.c_uint(), ctypes.c_uint(), ctypes.c_uint(), ctypes.c_uint()
        self.x.XGetGeometry(self.d, window, ctypes.byref(root), ctypes.byref(gx), ctypes.byref(gy), ctypes.byref(w),
                            ctypes.byref(h), ctypes.byref(b), ctypes.byref(depth))
        return rx.value, ry.value, w.value, h.value

    def root_has(self, atom):
        kind, fmt, n, after, data = ctypes.c_ulong(), ctypes.c_int(), ctypes.c_ulong(), ctypes.c_ulong(), ctypes.c_void_p()
        self.x.XSync(self.d, 0)
        self.x.XGetWindowProperty(self.d, self.root, self.x.XInternAtom(self.d, atom, 0), 0, 1, 0, 0,
                                  ctypes.byref(kind), ctypes.byref(fmt), ctypes.byref(n), ctypes.byref(after),
                                  ctypes.byref(data))
        if data.value:
            self.x.XFree(data)
        return n.value > 0

    def close(self, window):
        """What the window manager sends when the user closes a window."""
        event = XEvent()
        event.xclient.type = 33  # ClientMessage
        event.xclient.window = window
        event.xclient.message_type = self.x.XInternAtom(self.d, b"WM_PROTOCOLS", 0)
        event.xclient.format = 32
        event.xclient.data[0] = self.x.XInternAtom(self.d, b"WM_DELETE_WINDOW", 0)
        self.x.XSendEvent(self.d, window, 0, 0, ctypes.byref(event))
        self.x.XFlush(self.d)


def cpu_seconds(pid):
    with open("/proc/%d/stat" % pid) as f:
        fields = f.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")


def wav_shape(path):
    """Channels and frames of a WAV file of 32-bit samples; (0, 0) where there is none."""
    try:
        with open(path, "rb") as f:
            data = f.read()
    except OSError:
        return 0, 0
    at = data.find(b"data", 12)
    if data[:4] != b"RIFF" or at < 0:
        return 0, 0
    channels = int.from_bytes(data[22:24], "little")
    return channels, int.from_bytes(data[at + 4:at + 8], "little") // (4 * max(channels, 1))


def main():
    editor, demo, host = sys.argv[1:4]
    if not shutil.which("openbox") or not shutil.which("import"):
        raise Skipped("openbox or ImageMagick's import missing")
    from PIL import Image, ImageChops
    with xvfb("1600x1000x24") as (display, env, xdotool, _):
        home = tempfile.mkdtemp()
        env = dict(env, HOME=home)
        xlib = Xlib(display)
        children = []

        def spawn(args, **kw):
            p = subprocess.Popen(args, env=env, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                                 stderr=subprocess.DEVNULL, **kw)
            children.append(p)
            return p

        def xdo(*args):
            return subprocess.run([xdotool, *map(str, args)], env=env, capture_output=True, text=True,
                                  timeout=30).stdout

        def window(pattern):
            found = xdo("search", "--sync", "--onlyvisible", "--name", pattern).split()
            if not found:
                raise Fail("no window named %s" % pattern)
            return int(found[0])

        def shot():
            png = subprocess.run(["import", "-window", "root", "png:-"], env=env, capture_output=True,
                                 check=True, timeout=30).stdout
            return Image.open(io.BytesIO(png)).convert("RGB")

        def differs(a, b, box):
            return ImageChops.difference(a.crop(box), b.crop(box)).getbbox() is not None

        def changes(before, box, what, timeout=15.0):
            """The next screenshot where the box differs from before; fails after the time-out."""
            after = wait_until(lambda: (lambda s: s if differs(before, s, box) else None)(shot()), timeout, 0.1)
            if after is None:
                raise Fail("on the screen, nothing changed where %s" % what)
            return after

        def drag(points):
            xdo("mousemove", *points[0])
            xdo("mousedown", "1")
            for p in points[1:]:
                xdo("mousemove", *p)
                time.sleep(0.05)
            xdo("mouseup", "1")

        def search(before, text):
            """The text typed into the toolbox's search field in place of what it held; the list follows."""
            xdo("mousemove", *at(98, 40))
            xdo("click", "1")
            xdo("key", "ctrl+a")
            xdo("type", "--delay", "20", text)
            return changes(before, toolbox_list, "the toolbox list should follow the search for %s" % text)

        def save_as(name):
            """Ctrl+S with an absolute path typed into the file dialog; the title takes the name."""
            saved = os.path.join(home, name + ".qnm")
            xdo("key", "ctrl+s")
            dialog = window("^Save")
            xdo("type", "--window", dialog, "--delay", "10", saved)
            time.sleep(0.2)
            xdo("key", "Return")
            if not wait_until(lambda: os.path.exists(saved) and name in xdo("getwindowname", main_window), 15):
                raise Fail("the schematic was not saved to %s" % saved)
            return saved

        try:
            spawn(["openbox", "--sm-disable"])
            if not wait_until(lambda: xlib.root_has(b"_NET_SUPPORTING_WM_CHECK") and xlib.root_has(b"_NET_WORKAREA"),
                              15):
                raise Skipped("openbox did not start")
            blank = shot()

            # Start with no file: the window maps under the manager's frame and paints.
            print("journey:", 'Start with no file', flush=True)
            app = spawn([editor])
            main_window = window("^Untitled - Quarnel$")
            left, top, width, height = xlib.place(main_window)

            def at(dx, dy):
                return left + dx, top + dy

            schematic = (left + 240, top + 40, left + width - 10, top + height - 40)
            start = changes(blank, (left, top, left + width, top + height), "the editor's window should show")
            start = wait_until(lambda: (lambda s: s if len({s.getpixel(at(40, 120 + 4 * i)) for i in range(100)}) >= 3
                                        else None)(shot()), 15, 0.1) or start

            # A search typed into the toolbox changes its list.
            print("journey:", 'A search typed into the toolbox changes its list.', flush=True)
            toolbox_list = (left, top + 80, left + 230, top + height - 40)
            searched = search(start, "dsp code")

            # The DSP code component dragged from the list onto the schematic.
            print("journey:", 'The DSP code component dragged from the list onto the schematic.', flush=True)
            drag([at(98, 170), at(130, 180), at(300, 230), at(448, 280)])
            placed = changes(searched, schematic, "the DSP code component should land")
            if not wait_until(lambda: "*" in xdo("getwindowname", main_window), 10):
                raise Fail("no modified mark after placing a component")

            # Code typed into it: its text shows, and its output appears once the editor is left.
            print("journey:", 'Code typed into it', flush=True)
            xdo("mousemove", *at(528, 350))
            xdo("click", "1")
            xdo("type", "--delay", "20", "streamout out;")
            xdo("key", "Return")
            xdo("type", "--delay", "20", "out = 0.5;")
            typed = changes(placed, (left + 450, top + 285, left + 620, top + 430), "the typed code should show")
            xdo("mousemove", *at(998, 660))
            xdo("click", "1")
            compiled = changes(typed, (left + 615, top + 300, left + 660, top + 320), "the code's output should show")

            # An audio output from the toolbox beside it.
            print("journey:", 'An audio output from the toolbox beside it.', flush=True)
            searched = search(compiled, "directsound out")
            drag([at(58, 125), at(90, 130), at(600, 230), at(848, 280)])
            both = changes(searched, (left + 800, top + 250, left + 1000, top + 400), "the output should land")

            # Linked: the output's connector dragged to the audio output's first input.
            print("journey:", 'Linked', flush=True)
            drag([at(626, 308), at(640, 308), at(760, 308), at(844, 307), at(848, 307)])
            linked = changes(both, (left + 660, top + 300, left + 830, top + 316), "the link should show")

            # The wheel over the schematic zooms it (about the pointer: the components stay in view).
            print("journey:", 'The wheel over the schematic zooms it', flush=True)
            xdo("mousemove", *at(700, 330))
            xdo("click", "4")
            xdo("click", "4")
            zoomed = changes(linked, schematic, "the wheel should zoom")

            # Undo takes the link away, redo brings it back as it was.
            print("journey:", 'Undo takes the link away, redo brings it back as it was.', flush=True)
            time.sleep(0.3)
            zoomed = shot()
            xdo("key", "ctrl+z")
            undone = changes(zoomed, schematic, "undo should show")
            xdo("key", "ctrl+y")
            redone = changes(undone, schematic, "redo should show")

            def link_blue(image):
                return sum(1 for r, g, b in image.crop(schematic).getdata() if b > 180 and r < 120 and g < 170)

            # The link's blue goes with undo and comes back with redo (the selection does not).
            if not link_blue(undone) < link_blue(zoomed) or not wait_until(
                    lambda: link_blue(shot()) > link_blue(undone) + 50, 10, 0.2):
                raise Fail("undo and redo did not take away and bring back the link (%d, %d, %d blue pixels)" %
                           (link_blue(zoomed), link_blue(undone), link_blue(redone)))

            # Saved under an absolute path typed into the file dialog.
            print("journey:", 'Saved under an absolute path typed into the file dialog.', flush=True)
            saved = save_as("journey")
            del undone

            # Quit with the manager's close: the program ends.
            print("journey:", "Quit with the manager's close", flush=True)
            xlib.close(main_window)
            try:
                app.wait(15)
            except subprocess.TimeoutExpired:
                raise Fail("the editor did not end when its window was closed")

            # Started again with the file: the components are back on the schematic.
            print("journey:", 'Started again with the file', flush=True)
            app = spawn([editor, saved])
            main_window = window("journey")
            left, top, width, height = xlib.place(main_window)
            schematic = (left + 240, top + 40, left + width - 10, top + height - 40)
            reopened = changes(blank, schematic, "the saved schematic should show")
            if not wait_until(lambda: differs(start, shot(), schematic), 15, 0.1):
                raise Fail("the reopened schematic shows none of its components")
            # It plays through the audio output, and the display has no sound card: no box comes up.
            time.sleep(1.0)
            if xdo("search", "--onlyvisible", "--name", "^(Error|Quarnel)$").split():
                raise Fail("a message box came up as the schematic with an audio output opened")

            # The audio device dialog (Options): after the default device comes "No device", which
            # is kept once chosen.
            print("journey:", "The audio device dialog offers No device and keeps it", flush=True)
            xdo("mousemove", left + 136, top + 10)
            xdo("click", "1")
            time.sleep(0.5)
            xdo("key", "a")
            window("^Audio Device$")
            xdo("key", "Down")
            xdo("key", "Return")
            registry = os.path.join(home, ".config", "Harrowind", "Quarnel", "registry.qnreg")
            kept = "Audio Output Device\t1\t" + b"No device\0".hex()
            if not wait_until(lambda: os.path.exists(registry) and kept in open(registry, errors="replace").read(), 10):
                raise Fail("the audio device dialog did not keep No device")

            # Maximize with the title's double-click, restore the same way: back where it was.
            print("journey:", "Maximize with the title's double-click, restore the same way", flush=True)
            title = (left + width // 2, top - 8)
            before = xlib.place(main_window)
            xdo("mousemove", *title)
            xdo("click", "--repeat", "2", "--delay", "80", "1")
            if not wait_until(lambda: xlib.place(main_window)[2] > width + 200, 15):
                raise Fail("the window did not maximize")
            right_side = (left + width + 20, 300, 1590, 900)
            changes(reopened, right_side, "the maximized window should paint")
            left2, top2, _, _ = xlib.place(main_window)
            xdo("mousemove", left2 + 400, top2 - 8)
            xdo("click", "--repeat", "2", "--delay", "80", "1")
            if not wait_until(lambda: xlib.place(main_window) == before, 15):
                raise Fail("the window did not restore to %s: %s" % (before, xlib.place(main_window)))
            time.sleep(1.0)
            if xlib.place(main_window) != before:
                raise Fail("the window keeps moving after the restore")
            used = cpu_seconds(app.pid)
            time.sleep(2.0)
            share = (cpu_seconds(app.pid) - used) / 2.0
            if share >= 0.05:
                raise Fail("the editor is not idle: %.0f %% of a processor over two seconds" % (share * 100))
            xlib.close(main_window)
            app.wait(15)

            # A knob dragged in an exported program and in the plug-in's editor window of the host.
            print("journey:", "A knob dragged in an exported program and in the plug-in's editor window of the host.", flush=True)
            made = subprocess.run([demo, "--synth", home], env=env, capture_output=True, text=True, timeout=60)
            plugin = made.stdout.strip().splitlines()[-1] if made.returncode == 0 and made.stdout.strip() else ""
            program = os.path.join(home, "synth-program")
            exported = subprocess.run([editor, os.path.join(home, "synth.qnm"), "--headless", "--export-exe", program],
                                      env=env, capture_output=True, text=True, timeout=120)
            if not plugin or exported.returncode != 0 or not os.path.exists(program):
                raise Fail("the synthesizer could not be made and exported: %s %s" % (made.stderr, exported.stderr))
            for args, pattern in (([program], "^Quarnel Synth$"),
                                  ([host, plugin, "--frames", "0", "--editor-window", "60"], "^quarnel-host editor$")):
                p = spawn(args)
                panel = window(pattern)
                pl, pt, _, ph = xlib.place(panel)
                knob = (pl + 57, pt + ph - 64)
                area = (pl + 20, pt + ph - 100, pl + 95, pt + ph - 25)
                shown = wait_until(lambda: (lambda s: s if differs(blank, s, area) else None)(shot()), 15, 0.1)
                if shown is None:
                    raise Fail("%s shows no panel" % pattern)
                time.sleep(0.5)
                shown = shot()
                drag([knob, (knob[0], knob[1] - 10), (knob[0], knob[1] - 30), (knob[0], knob[1] - 50)])
                changes(shown, area, "the knob dragged in %s should turn" % pattern)
                xlib.close(panel)
                try:
                    p.wait(15)
                except subprocess.TimeoutExpired:
                    raise Fail("%s did not end when its window was closed" % pattern)

            # The same synthesizer in the editor: View > Front Panel shows its panel, a knob turns.
            print("journey:", "The editor's panel view: the synthesizer's panel, a knob turned", flush=True)
            app = spawn([editor, os.path.join(home, "synth.qnm")])
            main_window = window("^synth.qnm")
            left, top, width, height = xlib.place(main_window)
            schematic = (left + 240, top + 40, left + width - 10, top + height - 40)
            time.sleep(0.5)
            before = shot()
            xdo("mousemove", left + 88, top + 10)
            xdo("click", "1")
            time.sleep(0.5)
            xdo("key", "p")
            shown = changes(before, schematic, "the panel view should show")

            def knob_body(image):
                """The centre of the leftmost knob's dark disc in the schematic area, or None."""
                x0, y0, x1, y1 = schematic
                area = image.crop(schematic)
                found = [(x, y) for y in range(0, y1 - y0, 2) for x in range(0, x1 - x0, 2)
                         if area.getpixel((x, y)) == (0x20, 0x26, 0x2C)]
                if not found:
                    return None
                first = min(x for x, _ in found)
                disc = [(x, y) for x, y in found if x < first + 50]
                return (x0 + sum(x for x, _ in disc) // len(disc), y0 + sum(y for _, y in disc) // len(disc))

            knob = wait_until(lambda: knob_body(shot()), 10, 0.2)
            if knob is None:
                raise Fail("the panel view shows no knob")
            time.sleep(0.3)
            shown = shot()
            drag([knob, (knob[0], knob[1] + 10), (knob[0], knob[1] + 30), (knob[0], knob[1] + 50)])
            changes(shown, (knob[0] - 40, knob[1] - 40, knob[0] + 40, knob[1] + 40),
                    "the knob dragged in the editor's panel view should turn")
            app.terminate()
            app.wait(15)

            # A first instrument from the system modules: the knob found by its name, a poly synth
            # voice beside it, the knob's value linked to the voice's cutoff, the knob turned on its
            # body, and the schematic saved.
            print("journey:", "A knob, a poly synth voice and a stereo output from the toolbox, linked, the knob turned, exported", flush=True)
            app = spawn([editor])
            main_window = window("^Untitled - Quarnel$")
            left, top, width, height = xlib.place(main_window)
            schematic = (left + 240, top + 40, left + width - 10, top + height - 40)
            toolbox_list = (left, top + 80, left + 230, top + height - 40)
            start = wait_until(lambda: (lambda s: s if len({s.getpixel(at(40, 120 + 4 * i)) for i in range(100)}) >= 3
                                        else None)(shot()), 15, 0.1) or shot()
            searched = search(start, "knob")
            drag([at(68, 170), at(100, 180), at(300, 230), at(338, 240)])
            placed = changes(searched, schematic, "the knob should land")
            searched = search(placed, "poly synth")
            drag([at(38, 140), at(100, 180), at(500, 230), at(558, 270)])
            both = changes(searched, (left + 540, top + 270, left + 610, top + 360), "the voice should land")
            drag([at(432, 260), at(450, 270), at(540, 298), at(551, 299)])
            cutoff = changes(both, (left + 440, top + 262, left + 540, top + 298), "the knob's link to the cutoff should show")
            searched = search(cutoff, "stereo output")
            drag([at(38, 125), at(100, 180), at(600, 230), at(718, 270)])
            output = changes(searched, (left + 700, top + 270, left + 760, top + 320), "the stereo output should land")
            drag([at(601, 284), at(620, 284), at(700, 284), at(711, 284)])
            drag([at(601, 284), at(620, 288), at(700, 298), at(711, 300)])
            changes(output, (left + 610, top + 292, left + 700, top + 305), "the voice's links to the output should show")
            readout = (left + 344, top + 350, left + 416, top + 366)
            time.sleep(0.3)
            linked = shot()
            drag([at(380, 312), at(380, 322), at(380, 342), at(380, 362)])
            changes(linked, readout, "the knob turned on its body should show its new value")
            # The three parts made a module (the rectangle round them, then the action bar's Make
            # Module), opened, given a MIDI module input to the voice and two module outputs from the
            # stereo output, left again, and its front panel shown on its body.
            print("journey:", "The parts made a module with a MIDI input, two outputs and its front panel", flush=True)
            time.sleep(0.3)
            parts = shot()
            drag([at(300, 230), at(400, 300), at(800, 400), at(900, 430)])
            xdo("mousemove", *at(344, 385))
            time.sleep(0.2)
            xdo("mousemove", *at(349, 390))
            time.sleep(0.3)
            xdo("click", "1")
            time.sleep(1.0)
            made = changes(parts, schematic, "the module should be made")
            xdo("mousemove", *at(529, 256))
            xdo("click", "--repeat", "2", "--delay", "80", "1")
            inside = changes(made, schematic, "the module should open")
            time.sleep(0.5)
            searched = search(shot(), "module input")
            drag([at(38, 107), at(79, 120), at(399, 220), at(559, 240)])
            time.sleep(0.5)
            searched = search(shot(), "module output")
            drag([at(38, 107), at(79, 120), at(699, 220), at(949, 240)])
            time.sleep(0.3)
            drag([at(38, 107), at(79, 120), at(699, 220), at(949, 300)])
            time.sleep(0.5)
            ports = changes(inside, schematic, "the module's input and outputs should land")
            drag([at(609, 252), at(619, 240), at(649, 90), at(657, 84)])
            drag([at(865, 84), at(879, 100), at(939, 240), at(953, 252)])
            drag([at(865, 100), at(879, 120), at(939, 300), at(953, 308)])
            time.sleep(0.5)
            changes(ports, schematic, "the module's input and outputs should be linked")
            xdo("mousemove", *at(699, 430))
            xdo("key", "1")
            time.sleep(1.0)
            module = (left + 495, top + 245, left + 565, top + 290)
            outside = changes(inside, module, "the module should show in the root with its connectors")
            xdo("mousemove", *at(599, 298))
            time.sleep(0.2)
            xdo("mousemove", *at(605, 301))
            time.sleep(0.3)
            xdo("click", "1")
            changes(outside, module, "the module's front panel should show on its body")
            # The panel grew to hold the knob's: its dark disc stands on the module's body.
            if not wait_until(lambda: shot().getpixel(at(557, 312)) == (0x20, 0x26, 0x2C), 10, 0.2):
                raise Fail("the module's front panel does not hold the knob's")

            def export_plugin():
                """The selected module exported with the plug-in dialog's defaults on its VST3 tab,
                a file left by the last export replaced; the test host it opens and the report
                closed. The plug-in's bundle."""
                xdo("mousemove", *at(664, 386))
                time.sleep(0.2)
                xdo("mousemove", *at(669, 389))
                time.sleep(0.3)
                xdo("click", "1")
                dialog = window("^Export Plug-in$")
                dl, dt, _, _ = xlib.place(dialog)
                xdo("mousemove", dl + 75, dt + 19)
                xdo("click", "1")
                time.sleep(0.5)
                xdo("mousemove", dl + 424, dt + 416)
                xdo("click", "1")
                if wait_until(lambda: xdo("search", "--onlyvisible", "--name", "^Replace the existing file").split(), 3):
                    replace = window("^Replace the existing file")
                    xdo("windowactivate", "--sync", replace)
                    xdo("key", "Return")
                xlib.close(window("^quarnel-host editor$"))
                xlib.close(window("^Quarnel$"))
                bundle = os.path.join(home, ".vst3", "Quarnel VST (64).vst3")
                if not wait_until(lambda: not xdo("search", "--onlyvisible", "--name", "^Quarnel$").split(), 10) or \
                        not os.path.isdir(bundle):
                    raise Fail("the plug-in was not exported to %s" % bundle)
                return bundle

            def level(bundle, name):
                """The RMS of a second of the plug-in played a held middle C."""
                import numpy
                wav = os.path.join(home, name + ".wav")
                played = subprocess.run([host, bundle, "--seconds", "1", "--note", "0:60:0.8:40000", "--out", wav],
                                        env=env, capture_output=True, text=True, timeout=60)
                if played.returncode != 0 or wav_shape(wav) != (2, 44100):
                    raise Fail("the plug-in did not play: %s" % played.stderr)
                with open(wav, "rb") as f:
                    data = f.read()
                samples = numpy.frombuffer(data[data.find(b"data", 12) + 8:], dtype=numpy.float32)
                return float(numpy.sqrt(numpy.mean(samples.astype(numpy.float64) ** 2)))

            # Exported as a plug-in and played a note with the cutoff the knob was turned down to; then
            # the knob turned up on the module's panel in the root (the panel grew to hold it when
            # shown) and exported again over the first: the panel redraws and the filter opens.
            print("journey:", "The module exported as a plug-in, played, the knob turned on its panel, played again", flush=True)
            closed = level(export_plugin(), "closed")
            xdo("mousemove", *at(1100, 700))
            knob = at(557, 312)
            dial = (left + 524, top + 278, left + 592, top + 342)
            time.sleep(0.5)
            shown = shot()
            drag([knob, (knob[0], knob[1] - 10), (knob[0], knob[1] - 30), (knob[0], knob[1] - 60), (knob[0], knob[1] - 90)])
            changes(shown, dial, "the knob turned on the module's panel should redraw")
            xdo("mousemove", *at(605, 350))
            xdo("click", "1")
            time.sleep(0.5)
            opened = level(export_plugin(), "opened")
            if not 0 < closed * 2 < opened:
                raise Fail("the knob's turn did not open the sound: RMS %.4f before, %.4f after" % (closed, opened))
            instrument = save_as("instrument")
            app.terminate()
            app.wait(15)
            # The saved instrument exports as a program that plays a second of stereo offline.
            program = os.path.join(home, "instrument-program")
            sound = os.path.join(home, "instrument.wav")
            exported = subprocess.run([editor, instrument, "--headless", "--export-exe", program], env=env,
                                      capture_output=True, text=True, timeout=120)
            played = subprocess.run([program, "--headless", "--seconds", "1", "--wav", sound], env=env,
                                    capture_output=True, text=True, timeout=60) if exported.returncode == 0 else exported
            if played.returncode != 0 or wav_shape(sound) != (2, 44100):
                raise Fail("the instrument did not export and play: %s %s" % (exported.stderr, played.stderr))
            return 0
        except Fail as why:
            print("journey failed:", why)
            try:
                shot().save(os.path.join(tempfile.gettempdir(), "editor-journey-failed.png"))
                print("the screen is in", os.path.join(tempfile.gettempdir(), "editor-journey-failed.png"))
            except Exception:  # noqa: BLE001 (the report above is what counts)
                pass
            return 1
        finally:
            for p in reversed(children):
                if p.poll() is None:
                    p.terminate()
                    try:
                        p.wait(5)
                    except subprocess.TimeoutExpired:
                        p.kill()
            shutil.rmtree(home, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(run(main))
