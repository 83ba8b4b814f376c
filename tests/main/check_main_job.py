#!/usr/bin/env python3
"""Checks what ./run.sh made: the sounds hold what the demos play, the pictures show something.

usage: check_main_job.py EXAMPLES_FOLDER RUN_LOG
RUN_LOG is what run.sh printed; the host names the size of the panel it pictured there.
"""
import re
import sys
import warnings

import numpy as np
from PIL import Image
from scipy.io import wavfile

RATE = 44100
# The editor's window when it runs headless.
EDITOR_SIZE = (1024, 720)

failures = []


def check(ok, text):
    if not ok:
        failures.append(text)
    return ok


def sound(path):
    with warnings.catch_warnings():
        warnings.simplefilter("ignore", wavfile.WavFileWarning)
        rate, data = wavfile.read(path)
    data = data.astype(np.float64)
    if data.dtype.kind == "i":
        data /= float(np.iinfo(np.int16).max)
    mono = data.mean(axis=1) if data.ndim > 1 else data
    check(rate == RATE, f"{path}: {rate} Hz, not {RATE}")
    check(abs(len(mono) - 4 * RATE) <= 256, f"{path}: {len(mono)} frames, not four seconds")
    return mono


def spectrum(x):
    x = x * np.hanning(len(x))
    magnitude = np.abs(np.fft.rfft(x, 1 << 16))
    return np.fft.rfftfreq(1 << 16, 1.0 / RATE), magnitude


def strongest(x):
    f, m = spectrum(x)
    return f[np.argmax(m)]


def share_near(x, hz):
    """The spectrum's height within 2 % of hz, against its highest peak."""
    f, m = spectrum(x)
    near = (f > hz * 0.98) & (f < hz * 1.02)
    return m[near].max() / m.max()


def window(x, start, end):
    return x[int(start * RATE):int(end * RATE)]


def rms(x):
    return float(np.sqrt(np.mean(x * x)))


def check_tones(path):
    """Four tones of a quarter second each, 330, 440, 495 and 660 Hz, over and over."""
    x = sound(path)
    for second in range(4):
        for i, hz in enumerate((330.0, 440.0, 495.0, 660.0)):
            start = second + 0.25 * i
            got = strongest(window(x, start + 0.02, start + 0.23))
            check(abs(got - hz) < hz * 0.015, f"{path}: {got:.1f} Hz at {start:.2f} s, not {hz:.0f}")
    check(rms(x) > 0.05, f"{path}: too quiet ({rms(x):.4f})")


def check_phrase(path):
    """C4 E4 G4 C5 a quarter second apart, then the four as a chord from 1.5 s to 3 s, then its release."""
    x = sound(path)
    notes = (261.63, 329.63, 392.0, 523.25)
    for i, hz in enumerate(notes):
        part = window(x, 0.25 * i + 0.02, 0.25 * i + 0.23)
        check(share_near(part, hz) > 0.3, f"{path}: no {hz:.0f} Hz at {0.25 * i:.2f} s")
    chord = window(x, 1.6, 2.9)
    for hz in notes:
        check(share_near(chord, hz) > 0.1, f"{path}: the chord lacks {hz:.0f} Hz")
    check(rms(chord) > 0.05, f"{path}: the chord is too quiet ({rms(chord):.4f})")
    check(rms(window(x, 3.75, 4.0)) < rms(chord) / 2, f"{path}: the chord does not fade after its notes end")


def check_picture(path, size):
    picture = Image.open(path).convert("RGB")
    check(picture.size == size, f"{path}: {picture.size[0]} x {picture.size[1]}, not {size[0]} x {size[1]}")
    colours = picture.getcolors(maxcolors=1 << 20)
    check(colours is None or len(colours) >= 16, f"{path}: only {len(colours or [])} colours")


def main():
    if len(sys.argv) != 3:
        sys.stderr.write(__doc__)
        return 64
    folder, log = sys.argv[1], open(sys.argv[2], encoding="utf-8", errors="replace").read()
    check_tones(f"{folder}/demo.wav")
    check_tones(f"{folder}/demo-program.wav")
    check_phrase(f"{folder}/synth.wav")
    check_picture(f"{folder}/editor.png", EDITOR_SIZE)
    panel = re.search(r"editor view (\d+) x (\d+) written to .*synth-panel\.png", log)
    if check(panel is not None, "run.sh did not say the size of the synthesizer's panel"):
        check_picture(f"{folder}/synth-panel.png", (int(panel.group(1)), int(panel.group(2))))
    for text in failures:
        print("main job:", text)
    if not failures:
        print("main job: the sounds and pictures are as expected")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
