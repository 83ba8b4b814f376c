"""A private X display for the smoke tests of windows on a real display: Xvfb on a free display
number, with xdotool and PIL at hand. Where any of them is missing or the server does not start,
the test is skipped (exit code 77)."""
import contextlib
import os
import shutil
import subprocess
import time

SKIP = 77


class Skipped(Exception):
    pass


def free_display():
    for n in range(150 + os.getpid() % 300, 990):
        if not os.path.exists(f"/tmp/.X{n}-lock") and not os.path.exists(f"/tmp/.X11-unix/X{n}"):
            return f":{n}"
    return None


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
    display = free_display()
    if not display:
        raise Skipped("no free display number")
    server = subprocess.Popen([xvfb_path, display, "-screen", "0", size, "-nolisten", "tcp"],
                              stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        for _ in range(100):
            if os.path.exists(f"/tmp/.X11-unix/X{display[1:]}"):
                break
            time.sleep(0.05)
        else:
            raise Skipped("Xvfb did not start")
        yield display, dict(os.environ, DISPLAY=display), xdotool, ImageGrab
    finally:
        server.terminate()
        server.wait()


def run(main):
    """Runs main() and gives its exit code, 77 when it was skipped."""
    try:
        return main()
    except Skipped as why:
        print("skipped:", why)
        return SKIP
