#!/usr/bin/env python3
"""The view window on a real X display: a private Xvfb, qn-view-window showing its window, xdotool
finding it by its title, checking its size and clicking its left half (the view must report a press
and a release at the clicked grid point), and a screenshot that must hold the view's red half.
Exits 77 (skipped) where no X server can start."""
import os
import subprocess
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "support"))
from xvfb_display import LineReader, run, wait_until, xvfb  # noqa: E402

W, H = 240, 160


def main():
    program = sys.argv[1]
    with xvfb() as (display, env, xdotool, ImageGrab):
        app = subprocess.Popen([program, "--x11", "--hold", "60000", "--hold-stdin", "--size", f"{W}x{H}"], env=env,
                               stdin=subprocess.PIPE, stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
        output = LineReader(app.stdout)

        def fail(why, *what):
            app.kill()
            app.wait()
            print(why, *what, app.stderr.read())
            return 1

        # A loaded machine may take seconds to map and paint the window: wait for what each step needs.
        def visible():
            return subprocess.run([xdotool, "search", "--onlyvisible", "--name", "qn-view-window"], env=env,
                                  capture_output=True, text=True).stdout.split()

        if not wait_until(visible):
            return fail("the view window did not appear:")
        lines = wait_until(lambda: [line for line in output.snapshot() if line.startswith("shown")])
        shown = lines[0].split() if lines else []
        if len(shown) != 6 or shown[0] != "shown" or shown[3] != "at":
            return fail("qn-view-window did not say where its window is:", shown)
        if (int(shown[1]), int(shown[2])) != (W, H):
            return fail("the client area is not the asked size:", shown)
        x, y = int(shown[4]), int(shown[5])

        def painted():
            screen = ImageGrab.grab(xdisplay=display).convert("RGB")
            left = screen.getpixel((x + W // 4, y + H // 2))
            right = screen.getpixel((x + 3 * W // 4, y + H // 2))
            return screen if (left, right) == ((255, 0, 0), (255, 255, 255)) else None

        screen = wait_until(painted)
        if screen is None:
            screen = ImageGrab.grab(xdisplay=display).convert("RGB")
            return fail("the view is not drawn in the window:", screen.getpixel((x + W // 4, y + H // 2)),
                        screen.getpixel((x + 3 * W // 4, y + H // 2)))
        # Click inside the red half: grid point (5, 10) is pixel (40, 80) of the client area.
        subprocess.run([xdotool, "mousemove", "--sync", str(x + 40), str(y + 80)], env=env, check=True)
        time.sleep(0.2)
        subprocess.run([xdotool, "click", "1"], env=env, check=True)

        def events_seen():
            kinds = [line.split()[1] for line in output.snapshot() if line.startswith("event ")]
            return "0" in kinds and "1" in kinds

        wait_until(events_seen)
        # Closing its input ends the tool's hold.
        app.stdin.close()
        app.wait(timeout=60)
        stderr = app.stderr.read()
        if app.returncode != 0:
            print("qn-view-window failed:", stderr)
            return 1
        events = [line.split()[1:] for line in output.join() if line.startswith("event ")]
        kinds = [int(e[0]) for e in events]
        if 0 not in kinds or 1 not in kinds or kinds.index(0) > kinds.index(1):
            print("the view did not get a press and a release:", kinds)
            return 1
        press = events[kinds.index(0)]
        if abs(float(press[1]) - 5) > 0.2 or abs(float(press[2]) - 10) > 0.2:
            print("the press arrived at the wrong grid point:", press)
            return 1
        return 0


if __name__ == "__main__":
    sys.exit(run(main))
