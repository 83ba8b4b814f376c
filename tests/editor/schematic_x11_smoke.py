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
from xvfb_display import LineReader, run, wait_until, xvfb  # noqa: E402


def main():
    shot = sys.argv[1]
    with xvfb() as (display, env, xdotool, ImageGrab):
        out = tempfile.NamedTemporaryFile(suffix=".png", delete=False).name
        app = subprocess.Popen([shot, out, "--x11", "--hold", "60000", "--hold-stdin", "--size", "640x400"], env=env,
                               stdin=subprocess.PIPE, stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
        output = LineReader(app.stdout)

        def visible():
            return subprocess.run([xdotool, "search", "--onlyvisible", "--name", "qn-schematic-shot"], env=env,
                                  capture_output=True, text=True).stdout.strip()

        # Major grid lines every 40 pixels: the pixels on a line differ from those between lines.
        row = 15

        def painted():
            screen = ImageGrab.grab(xdisplay=display).convert("RGB")
            on_line = screen.getpixel((40, row))
            if on_line != screen.getpixel((44, row)) and screen.getpixel((80, row)) == on_line:
                return screen
            return None

        # A loaded machine may take seconds to map and paint the window: wait for each.
        if not wait_until(visible):
            app.kill()
            app.wait()
            print("the window did not appear:", app.stderr.read())
            return 1
        screen = wait_until(painted)
        if screen is None:
            app.kill()
            app.wait()
            print("no grid on the display:", app.stderr.read())
            return 1
        # The GUI component spans grid (40, 20) .. (52, 26) at zoom 8.
        subprocess.run([xdotool, "mousemove", "--sync", "370", "190"], env=env, check=True)
        time.sleep(0.2)
        subprocess.run([xdotool, "click", "1"], env=env, check=True)

        def kinds_seen():
            kinds = [int(line.split()[1]) for line in output.snapshot() if line.startswith("event ")]
            return kinds if 0 in kinds and 1 in kinds else None

        wait_until(kinds_seen)
        # Closing its input ends the tool's hold.
        app.stdin.close()
        app.wait(timeout=60)
        stderr = app.stderr.read()
        if app.returncode != 0:
            print("qn-schematic-shot failed:", stderr)
            return 1
        kinds = [int(line.split()[1]) for line in output.join() if line.startswith("event ")]
        if 0 not in kinds or 1 not in kinds or kinds.index(0) > kinds.index(1):
            print("the GUI component did not get a press and a release:", kinds)
            return 1
        os.unlink(out)
        return 0


if __name__ == "__main__":
    sys.exit(run(main))
