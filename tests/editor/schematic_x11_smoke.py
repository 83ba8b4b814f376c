#!/usr/bin/env python3
"""The schematic window on a real X display: a private Xvfb, qn-schematic-shot showing a module in a
mapped window, xdotool clicking its GUI component (which must report kinds 0 and 1), and a screenshot
of the display that must hold the painted grid. Exits 77 (skipped) where no X server can start."""
import os
import shutil
import subprocess
import sys
import tempfile
import time

SKIP = 77


def free_display():
    for n in range(150 + os.getpid() % 300, 990):
        if not os.path.exists(f"/tmp/.X{n}-lock") and not os.path.exists(f"/tmp/.X11-unix/X{n}"):
            return f":{n}"
    return None


def main():
    shot = sys.argv[1]
    xvfb = shutil.which("Xvfb")
    xdotool = shutil.which("xdotool")
    if not xvfb or not xdotool:
        print("skipped: Xvfb or xdotool missing")
        return SKIP
    try:
        from PIL import ImageGrab
    except ImportError:
        print("skipped: no PIL")
        return SKIP
    display = free_display()
    server = subprocess.Popen([xvfb, display, "-screen", "0", "800x600x24", "-nolisten", "tcp"],
                              stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    env = dict(os.environ, DISPLAY=display)
    try:
        for _ in range(100):
            if os.path.exists(f"/tmp/.X11-unix/X{display[1:]}"):
                break
            time.sleep(0.05)
        else:
            print("skipped: Xvfb did not start")
            return SKIP
        out = tempfile.NamedTemporaryFile(suffix=".png", delete=False).name
        app = subprocess.Popen([shot, out, "--x11", "--hold", "8000", "--size", "640x400"], env=env,
                               stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
        # The window is up once xdotool finds it (a loaded machine may take seconds).
        for _ in range(200):
            found = subprocess.run([xdotool, "search", "--name", "qn-schematic-shot"], env=env,
                                   capture_output=True, text=True)
            if found.stdout.strip():
                break
            time.sleep(0.05)
        time.sleep(0.5)
        # The GUI component spans grid (40, 20) .. (52, 26) at zoom 8.
        subprocess.run([xdotool, "mousemove", "--sync", "370", "190"], env=env, check=True)
        time.sleep(0.2)
        subprocess.run([xdotool, "click", "1"], env=env, check=True)
        time.sleep(0.5)
        screen = ImageGrab.grab(xdisplay=display).convert("RGB")
        stdout, stderr = app.communicate(timeout=30)
        if app.returncode != 0:
            print("qn-schematic-shot failed:", stderr)
            return 1
        kinds = [int(line.split()[1]) for line in stdout.splitlines() if line.startswith("event ")]
        if 0 not in kinds or 1 not in kinds or kinds.index(0) > kinds.index(1):
            print("the GUI component did not get a press and a release:", kinds)
            return 1
        # Major grid lines every 40 pixels: the pixels on a line differ from those between lines.
        row = 15
        on_line = screen.getpixel((40, row))
        between = screen.getpixel((44, row))
        if on_line == between or screen.getpixel((80, row)) != on_line:
            print("no grid on the display:", on_line, between, screen.getpixel((80, row)))
            return 1
        os.unlink(out)
        return 0
    finally:
        server.terminate()
        server.wait()


if __name__ == "__main__":
    sys.exit(main())
