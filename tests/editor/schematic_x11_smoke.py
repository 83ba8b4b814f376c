#!/usr/bin/env python3
"""The schematic window on a real X display: a private Xvfb, qn-schematic-shot showing a module in a
mapped window, xdotool clicking its GUI component (which must report kinds 0 and 1), and a screenshot
of the display that must hold the painted grid. Exits 77 (skipped) where no X server can start."""
import os
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
from xvfb_display import run, xvfb  # noqa: E402


def main():
    shot = sys.argv[1]
    with xvfb() as (display, env, xdotool, ImageGrab):
        out = tempfile.NamedTemporaryFile(suffix=".png", delete=False).name
        app = subprocess.Popen([shot, out, "--x11", "--hold", "60000", "--hold-stdin", "--size", "640x400"], env=env,
                               stdin=subprocess.PIPE, stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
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
        # Closing its input ends the tool's hold: a loaded machine gets all the time it needs above.
        stdout, stderr = app.communicate(timeout=60)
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


if __name__ == "__main__":
    sys.exit(run(main))
