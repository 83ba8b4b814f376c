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
from xvfb_display import run, xvfb  # noqa: E402

W, H = 240, 160


def main():
    program = sys.argv[1]
    with xvfb() as (display, env, xdotool, ImageGrab):
        app = subprocess.Popen([program, "--x11", "--hold", "60000", "--hold-stdin", "--size", f"{W}x{H}"], env=env,
                               stdin=subprocess.PIPE, stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
        window = ""
        for _ in range(200):
            found = subprocess.run([xdotool, "search", "--onlyvisible", "--name", "qn-view-window"], env=env,
                                   capture_output=True, text=True)
            window = found.stdout.split()[0] if found.stdout.split() else ""
            if window:
                break
            time.sleep(0.05)
        if not window:
            app.kill()
            print("the view window did not appear:", app.communicate()[1])
            return 1
        shown = app.stdout.readline().split()
        if len(shown) != 6 or shown[0] != "shown" or shown[3] != "at":
            app.kill()
            print("qn-view-window did not say where its window is:", shown, app.communicate()[1])
            return 1
        if (int(shown[1]), int(shown[2])) != (W, H):
            app.kill()
            print("the client area is not the asked size:", shown)
            return 1
        x, y = int(shown[4]), int(shown[5])
        time.sleep(0.5)
        # Click inside the red half: grid point (5, 10) is pixel (40, 80) of the client area.
        subprocess.run([xdotool, "mousemove", "--sync", str(x + 40), str(y + 80)], env=env, check=True)
        time.sleep(0.2)
        subprocess.run([xdotool, "click", "1"], env=env, check=True)
        time.sleep(0.5)
        screen = ImageGrab.grab(xdisplay=display).convert("RGB")
        # Closing its input ends the tool's hold: a loaded machine gets all the time it needs above.
        stdout, stderr = app.communicate(timeout=60)
        if app.returncode != 0:
            print("qn-view-window failed:", stderr)
            return 1
        events = [line.split()[1:] for line in stdout.splitlines() if line.startswith("event ")]
        kinds = [int(e[0]) for e in events]
        if 0 not in kinds or 1 not in kinds or kinds.index(0) > kinds.index(1):
            print("the view did not get a press and a release:", kinds)
            return 1
        press = events[kinds.index(0)]
        if abs(float(press[1]) - 5) > 0.2 or abs(float(press[2]) - 10) > 0.2:
            print("the press arrived at the wrong grid point:", press)
            return 1
        left = screen.getpixel((x + W // 4, y + H // 2))
        right = screen.getpixel((x + 3 * W // 4, y + H // 2))
        if left != (255, 0, 0) or right != (255, 255, 255):
            print("the view is not drawn in the window:", left, right)
            return 1
        return 0


if __name__ == "__main__":
    sys.exit(run(main))
