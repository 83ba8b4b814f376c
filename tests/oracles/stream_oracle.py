#!/usr/bin/python3
"""Checks vectors that the stream tests write against numpy and scipy.

Usage: stream_oracle.py CASES.json     (exit 0: every case matches; 1: a mismatch; 2: bad input)
       stream_oracle.py --self-test

CASES.json holds {"cases": [case, ...]}. Every case has "kind", "name" and "actual" (the values the
engine produced), optionally "atol" (default 1e-6) and "rtol" (default 1e-5). A value matches when
|actual - expected| <= atol + rtol * |expected|; equal infinities and NaN against NaN match too.
On a mismatch the worst one (largest error over its tolerance) is printed.

Kinds and their fields:
  freqz    b, a (coefficient lists), start, end (Hz), n (points), rate (Hz), log (bool),
           response: "power" (|H|^2), "power_db" (10 log10 |H|^2) or "phase" (angle of H plus pi/2,
           wrapped to -pi .. pi; compared as angles). The points are start + i (end - start) / n,
           or on a log axis 10^(log10 start + i (log10 end - log10 start) / n), i = 0 .. n - 1.
  lfilter  b, a, input: scipy.signal.lfilter of the input.
  ring     input (one list of recorded samples per channel), length L: per channel the last L
           samples oldest first, as a ring of L written from position 0 and rolled to its write
           position; actual is one list per channel.
  values   expected: compared as given.
  ufunc    function (floor, ceil, trunc, rint, float32), dtype (float32 or float64), input: the numpy
           function of the input taken in that dtype (float32: the input rounded to float32).
  table    function (sin or tan), dtype, input (phases in cycles): the function of
           2 pi x index / 65536, index = rint(phase x 65536) & 65535 computed in that dtype.
  ramp     freq, sync (one value per sample, sync 0 or 1): the float32 phase ramp, whose output is
           the phase before the step; a rising sync restarts it at 0; a sum not below 1 loses 1.
  pitch    dtype, input (MIDI notes), rate (Hz): float32, the exponent split and polynomial with the
           constants as the float code writes them, times 880 / rate; float64, the twelve-term series
           around note 57 with ten-decimal coefficients, times 440 / rate.
  resample input, length, mode (0 nearest, 1 linear, 2 Catmull-Rom), cyclic: the input at the
           positions 0, t, 2t, ... reached by float32 addition, t = (h - 1) / (length - 1), or h / length
           when cyclic; linear by np.interp (over one period plus its first entry when cyclic), the
           cubic in float32 with neighbours wrapped (cyclic) or clamped.
  fft      re, im, direction (1 or -1): both padded to the longer length c (at most 2^20); the first
           e entries (e the largest power of two not above c) transformed, fft / e forward and
           ifft * e inverse, the rest kept; actual is the real parts, then the imaginary parts.
  wavetable wave, keep (bool), counts (harmonics per table; empty: table k keeps k, D / 2 tables):
           D the largest power of two within min(len, 16384); each table the real part of the inverse
           transform of fft(wave[:D]) / D with bins 1 .. h (0 .. h when keep) and D - h .. D - 1 kept.
  mipmap   source (the waves one after the other), w, levels, cutoff, p (held to 64), stages (held to
           0 .. 5), fft (bool): per level j, x = j / p in float32; filter mode runs all waves as one
           signal through 2 x stages scipy one-pole sections a / (1 - (1 - a) z^-1), a = 1 - exp(-6.28318
           cutoff / 2^x / 44100); FFT mode per wave, padded to N (a power of two), clears bins lo .. N - lo
           when lo < hi, hi = trunc((1 - 2^-(x + 1)) w) - 1, lo = (w - hi + 1) / 2; actual is every level.
  minmax   input (the block's floats), channels (1, or interleaved pairs otherwise), group g: the frames
           cut into groups of min(g, frames) (the last may be shorter), each reduced by np.min and np.max;
           actual is the left minima, left maxima, right minima, right maxima (mono: both sides alike).
  tableread tables (b tables of 2b floats, one after the other), b, freq, offset, sync (one value per
           sample): the float32 phase ramp (advance freq / 2, fraction kept, a rising sync restarts at 0);
           table round(min(1 / freq, b - 1) - 0.5) mod b; output np.interp of that table, as a cycle, at
           (phase + offset) 2b + 0.5, the phase taken before the advance.
"""

import json
import math
import sys

import numpy as np


class BadCase(Exception):
    pass


def _field(case, key):
    if key not in case:
        raise BadCase("case %r has no field %r" % (case.get("name", "?"), key))
    return case[key]


def _points(case):
    start = float(_field(case, "start"))
    end = float(_field(case, "end"))
    n = int(_field(case, "n"))
    if n <= 0:
        return np.zeros(0)
    i = np.arange(n, dtype=np.float64)
    if case.get("log", False):
        with np.errstate(divide="ignore", invalid="ignore"):
            ls, le = math.log10(start) if start > 0 else -math.inf, math.log10(end) if end > 0 else -math.inf
            return np.power(10.0, ls + i * ((le - ls) / n))
    return start + i * ((end - start) / n)


def expect_freqz(case):
    b = np.asarray(_field(case, "b"), dtype=np.float64)
    a = np.asarray(_field(case, "a"), dtype=np.float64)
    rate = float(_field(case, "rate"))
    freqs = _points(case)
    if freqs.size == 0:
        return freqs, False
    w = freqs * (2.0 * math.pi / rate)
    import scipy.signal  # only these kinds need it; it is slow to load

    _, h = scipy.signal.freqz(b, a, worN=w)
    response = _field(case, "response")
    with np.errstate(divide="ignore", invalid="ignore"):
        if response == "power":
            return np.abs(h) ** 2, False
        if response == "power_db":
            return 10.0 * np.log10(np.abs(h) ** 2), False
        if response == "phase":
            phase = np.angle(h) + math.pi / 2
            return np.angle(np.exp(1j * phase)), True
    raise BadCase("unknown response %r" % response)


def expect_lfilter(case):
    b = np.asarray(_field(case, "b"), dtype=np.float64)
    a = np.asarray(_field(case, "a"), dtype=np.float64)
    x = np.asarray(_field(case, "input"), dtype=np.float64)
    import scipy.signal

    return scipy.signal.lfilter(b, a, x), False


def expect_ring(case):
    length = int(_field(case, "length"))
    if length < 1:
        raise BadCase("case %r: length below 1" % case.get("name", "?"))
    channels = []
    for recorded in _field(case, "input"):
        ring = np.zeros(length, dtype=np.float64)
        for k, x in enumerate(recorded):
            ring[k % length] = x
        channels.append(np.roll(ring, -(len(recorded) % length)))
    return np.concatenate(channels) if channels else np.zeros(0), False


def expect_values(case):
    return np.asarray(_field(case, "expected"), dtype=np.float64), False


def _dtype(case):
    dtype = _field(case, "dtype")
    if dtype not in ("float32", "float64"):
        raise BadCase("case %r: unknown dtype %r" % (case.get("name", "?"), dtype))
    return np.dtype(dtype)


def expect_ufunc(case):
    dtype = _dtype(case)
    x = np.asarray(_field(case, "input"), dtype=np.float64)
    function = _field(case, "function")
    if function == "float32":
        return x.astype(np.float32).astype(np.float64), False
    functions = {"floor": np.floor, "ceil": np.ceil, "trunc": np.trunc, "rint": np.rint}
    if function not in functions:
        raise BadCase("unknown function %r" % function)
    with np.errstate(invalid="ignore"):
        return functions[function](x.astype(dtype)).astype(np.float64), False


def expect_table(case):
    dtype = _dtype(case)
    x = np.asarray(_field(case, "input"), dtype=np.float64).astype(dtype)
    index = np.rint(x * dtype.type(65536)).astype(np.int64) & 65535
    angle = 2.0 * math.pi * index.astype(np.float64) / 65536.0
    function = _field(case, "function")
    if function == "sin":
        return np.sin(angle), False
    if function == "tan":
        with np.errstate(divide="ignore"):
            return np.tan(angle), False
    raise BadCase("unknown function %r" % function)


def expect_ramp(case):
    freq = np.asarray(_field(case, "freq"), dtype=np.float32)
    sync = np.asarray(_field(case, "sync"), dtype=np.float64) != 0
    if freq.shape != sync.shape:
        raise BadCase("case %r: freq and sync differ in length" % case.get("name", "?"))
    out = np.zeros(freq.size, dtype=np.float64)
    cnt, prev = np.float32(0), False
    for k in range(freq.size):
        phase = np.float32(0) if sync[k] and not prev else cnt
        prev = bool(sync[k])
        out[k] = phase
        s = np.float32(phase + freq[k] * np.float32(0.5))
        cnt = s if s < np.float32(1) else np.float32(s - np.float32(1))
    return out, False


def expect_pitch(case):
    dtype = _dtype(case)
    rate = float(_field(case, "rate"))
    notes = np.asarray(_field(case, "input"), dtype=np.float64)
    if dtype == np.float64:
        coefficients = [1.0, 1.0, 0.5] + [float("%.10f" % (1.0 / math.factorial(k))) for k in range(3, 13)]
        y = (notes - 57.0) * float("%.10f" % (math.log(2.0) / 12.0))
        power, total = y.copy(), y + 1.0
        for k in range(2, 13):
            power = power * y
            total = total + power * coefficients[k]
        return total * (440.0 / np.float64(np.float32(rate))), False
    f = np.float32
    a = [f(1), f(0.693147034), f(0.2402295), f(0.055484164), f(0.009678109), f(0.001243999), f(0.000217193)]
    x = (notes.astype(f) - f(69)) * f(0.0833333)
    e = np.rint(x - f(0.5)).astype(np.int32)
    x = (x - e.astype(f)).astype(f)
    pow2 = ((e + 127).astype(np.uint32) << 23).view(np.float32)
    p = np.full(x.shape, a[6], dtype=f)
    for k in range(5, -1, -1):
        p = (p * x + a[k]).astype(f)
    base = f(f(880) / f(rate))
    return (p * pow2 * base).astype(np.float64), False


def expect_resample(case):
    f = np.float32
    x_in = np.asarray(_field(case, "input"), dtype=np.float32)
    length = int(_field(case, "length"))
    mode = min(max(int(_field(case, "mode")), 0), 2)
    cyclic = bool(_field(case, "cyclic"))
    h = x_in.size
    if length <= 0:
        return np.zeros(0), False
    out = np.zeros(length, dtype=np.float64)
    if h == 0:
        return out, False
    out[0] = x_in[0]
    step = f(h) / f(length) if cyclic else f(h - 1) / f(max(length - 1, 1))

    def at(i):
        return x_in[i % h] if cyclic else x_in[min(max(i, 0), h - 1)]

    x = f(0)
    for k in range(1, length):
        x = f(x + step)
        i = int(x)
        fr = f(x - f(i))
        if mode == 0:
            out[k] = x_in[int(f(x + f(0.5))) % h]
        elif mode == 1:
            if cyclic:
                out[k] = np.interp(float(x), np.arange(h + 1), np.append(x_in, x_in[0]).astype(np.float64))
            else:
                out[k] = np.interp(float(x), np.arange(h), x_in.astype(np.float64))
        else:
            p, q, r, s_ = at(i - 1), at(i), at(i + 1), at(i + 2)
            c3 = f(f(f(f(q - r) * f(3)) - p + s_) * f(0.5))
            c2 = f(f(f(2) * r + p) - f(f(f(5) * q + s_) * f(0.5)))
            c1 = f(f(r - p) * f(0.5))
            out[k] = f(f(f(f(c3 * fr + c2) * fr) + c1) * fr + q)
    return out, False


def expect_fft(case):
    re = np.asarray(_field(case, "re"), dtype=np.float64)
    im = np.asarray(_field(case, "im"), dtype=np.float64)
    c = min(max(re.size, im.size), 1 << 20)
    x = np.zeros(c, dtype=np.complex128)
    x[: min(re.size, c)] += re[:c]
    x[: min(im.size, c)] += 1j * im[:c]
    e = c if c < 2 else 1 << (c.bit_length() - 1)
    if e:
        head = x[:e]
        x[:e] = np.fft.fft(head) / e if int(_field(case, "direction")) == 1 else np.fft.ifft(head) * e
    return np.concatenate([x.real, x.imag]), False


def expect_wavetable(case):
    wave = np.asarray(_field(case, "wave"), dtype=np.float64)
    counts = [int(c) for c in _field(case, "counts")]
    keep = bool(_field(case, "keep"))
    n = min(wave.size, 16384)
    if n < 2:
        return np.zeros(0), False
    d = 1 << (n.bit_length() - 1)
    spectrum = np.fft.fft(wave[:d]) / d
    if not counts:
        counts = list(range(d // 2))
    tables = []
    for h in counts:
        h = min(max(h, 0), d // 2)
        masked = np.zeros(d, dtype=np.complex128)
        masked[(0 if keep else 1) : h + 1] = spectrum[(0 if keep else 1) : h + 1]
        if h > 0:
            masked[d - h :] = spectrum[d - h :]
        tables.append(np.real(np.fft.ifft(masked) * d).astype(np.float32).astype(np.float64))
    return np.concatenate(tables), False


def expect_mipmap(case):
    source = np.asarray(_field(case, "source"), dtype=np.float32)
    w = int(_field(case, "w"))
    levels = int(_field(case, "levels"))
    cut = np.float32(_field(case, "cutoff"))
    p = np.float32(min(float(_field(case, "p")), 64.0))
    stages = min(max(int(_field(case, "stages")), 0), 5)
    fft = bool(_field(case, "fft"))
    d = source.size // w
    n = 1 << (w - 1).bit_length()
    import scipy.signal

    out = []
    for j in range(levels):
        octaves = np.float32(j) * (np.float32(1) / p)
        x = source[: d * w].astype(np.float64)
        if not fft:
            level_cut = cut / np.float32(2) ** octaves
            a = 1.0 - math.exp(-6.28318 * float(level_cut) / 44100.0)
            for _ in range(2 * stages):
                x = scipy.signal.lfilter([a], [1.0, a - 1.0], x)
            out.append(x.astype(np.float32))
            continue
        hi = int(np.trunc((np.float32(1) - np.float32(1) / np.float32(2) ** (octaves + np.float32(1))) * np.float32(w))) - 1
        lo = int((w - hi + 1) / 2)
        for i in range(d):
            wave = x[i * w : (i + 1) * w]
            if lo < hi:
                spectrum = np.fft.fft(np.concatenate([wave, np.zeros(n - w)]))
                spectrum[lo : n - lo + 1] = 0
                wave = np.real(np.fft.ifft(spectrum))[:w]
            out.append(wave.astype(np.float32))
    return (np.concatenate(out).astype(np.float64) if out else np.zeros(0)), False


def expect_minmax(case):
    x = np.asarray(_field(case, "input"), dtype=np.float32)
    g = int(_field(case, "group"))
    if int(_field(case, "channels")) == 1:
        left = right = x
    else:
        frames = x.size // 2
        left, right = x[0 : 2 * frames : 2], x[1 : 2 * frames : 2]
    if g < 1 or left.size == 0:
        return np.zeros(0), False
    starts = np.arange(0, left.size, min(g, left.size))
    out = [np.minimum.reduceat(left, starts), np.maximum.reduceat(left, starts),
           np.minimum.reduceat(right, starts), np.maximum.reduceat(right, starts)]
    return np.concatenate(out).astype(np.float64), False


def expect_tableread(case):
    f = np.float32
    tables = np.asarray(_field(case, "tables"), dtype=np.float64)
    b = int(_field(case, "b"))
    freq = np.asarray(_field(case, "freq"), dtype=np.float32)
    offset = np.asarray(_field(case, "offset"), dtype=np.float32)
    sync = np.asarray(_field(case, "sync"), dtype=np.float64) != 0
    if not (freq.shape == offset.shape == sync.shape) or tables.size < 2 * b * b or b < 1:
        raise BadCase("case %r: inconsistent fields" % case.get("name", "?"))
    n = 2 * b
    out = np.zeros(freq.size, dtype=np.float64)
    ramp, prev = f(0), False
    for k in range(freq.size):
        phase = f(0) if sync[k] and not prev else ramp
        prev = bool(sync[k])
        with np.errstate(divide="ignore"):
            w = int(np.rint(f(min(f(1) / freq[k], f(b - 1)) - f(0.5)))) % b
        q = f(phase + f(freq[k] * f(0.5)))
        ramp = f(q - np.trunc(q))
        x = float(f(f(phase + offset[k]) * f(n)))
        table = tables[w * n : (w + 1) * n]
        out[k] = np.interp((x + 0.5) % n, np.arange(n + 1), np.append(table, table[0]))
    return out, False


KINDS = {"freqz": expect_freqz, "lfilter": expect_lfilter, "ring": expect_ring, "values": expect_values,
         "ufunc": expect_ufunc, "table": expect_table, "ramp": expect_ramp, "pitch": expect_pitch,
         "resample": expect_resample, "fft": expect_fft, "wavetable": expect_wavetable,
         "mipmap": expect_mipmap, "minmax": expect_minmax, "tableread": expect_tableread}


def _flatten(actual):
    if actual and isinstance(actual[0], list):
        return np.concatenate([np.asarray(c, dtype=np.float64) for c in actual]) if actual else np.zeros(0)
    return np.asarray(actual, dtype=np.float64)


def check_case(case):
    """(worst error over tolerance, report) of one case; 0 when it matches."""
    kind = _field(case, "kind")
    if kind not in KINDS:
        raise BadCase("unknown kind %r" % kind)
    expected, angular = KINDS[kind](case)
    actual = _flatten(_field(case, "actual"))
    name = case.get("name", kind)
    if actual.shape != expected.shape:
        return math.inf, "%s: %d values, expected %d" % (name, actual.size, expected.size)
    atol = float(case.get("atol", 1e-6))
    rtol = float(case.get("rtol", 1e-5))
    worst, report = 0.0, ""
    for i, (e, v) in enumerate(zip(expected, actual)):
        if (math.isnan(e) and math.isnan(v)) or (math.isinf(e) and e == v):
            continue
        if math.isnan(e) or math.isnan(v) or math.isinf(e) or math.isinf(v):
            err, tol = math.inf, atol + (rtol * abs(e) if math.isfinite(e) else 0.0)
        else:
            diff = v - e
            if angular:
                diff = math.remainder(diff, 2 * math.pi)
            err, tol = abs(diff), atol + rtol * abs(e)
        # A tolerance of 0 asks for exact values: any error is the worst.
        ratio = float(err) / float(tol) if tol > 0 else math.inf
        if err > tol and ratio > worst:
            worst = ratio
            report = "%s[%d]: expected %.9g, actual %.9g, error %.3g (tolerance %.3g)" % (name, i, e, v, err, tol)
    return worst, report


def check(cases):
    """0 and "" when every case matches, else 1 and the worst mismatch."""
    worst, report = 0.0, ""
    for case in cases:
        w, r = check_case(case)
        if w > worst:
            worst, report = w, r
    if worst > 0:
        return 1, "worst mismatch of %d cases: %s" % (len(cases), report)
    return 0, ""


def self_test():
    good = {"kind": "freqz", "name": "unity", "b": [1, 0, 0], "a": [1, 0, 0], "start": 0, "end": 1000,
            "n": 4, "rate": 48000, "response": "phase", "actual": [math.pi / 2] * 4}
    ring = {"kind": "ring", "name": "ring", "length": 4, "input": [[1, 2, 3, 4, 5, 6]], "actual": [[3, 4, 5, 6]]}
    bad = dict(ring, actual=[[3, 4, 5, 7]])
    short = dict(ring, actual=[[3, 4, 5]])
    lfilter = {"kind": "lfilter", "name": "delay", "b": [0, 1], "a": [1], "input": [1, 2, 3], "actual": [0, 1, 2]}
    floor = {"kind": "ufunc", "name": "floor", "function": "floor", "dtype": "float64", "input": [-1.5, 2.5, 3e9],
             "actual": [-2, 2, 3e9], "atol": 0, "rtol": 0}
    ramp = {"kind": "ramp", "name": "ramp", "freq": [0.5] * 5, "sync": [0] * 5, "actual": [0, 0.25, 0.5, 0.75, 0]}
    pitch = {"kind": "pitch", "name": "pitch", "dtype": "float64", "rate": 44100, "input": [57],
             "actual": [440.0 / 44100], "atol": 0, "rtol": 0}
    resample = {"kind": "resample", "name": "resample", "input": [0, 10], "length": 4, "mode": 1, "cyclic": True,
                "actual": [0, 5, 10, 5]}
    fft = {"kind": "fft", "name": "fft", "re": [1, 0, 0, 0], "im": [], "direction": 1,
           "actual": [[0.25] * 4, [0] * 4]}
    results = [check([good, ring, lfilter, floor, ramp, pitch, resample, fft])[0], check([good, bad])[0], check([short])[0],
               check([dict(floor, actual=[-1, 2, 3e9])])[0]]
    if results != [0, 1, 1, 1] or "ring[3]" not in check([bad])[1]:
        print("self-test failed: %r" % results)
        return 1
    return 0


def main(argv):
    if len(argv) == 2 and argv[1] == "--self-test":
        return self_test()
    if len(argv) != 2:
        print(__doc__.strip().splitlines()[2])
        return 2
    try:
        with open(argv[1], encoding="utf-8") as f:
            cases = json.load(f)["cases"]
        code, report = check(cases)
    except (OSError, ValueError, KeyError, TypeError, BadCase) as e:
        print("stream_oracle: %s" % e)
        return 2
    if report:
        print(report)
    return code


if __name__ == "__main__":
    sys.exit(main(sys.argv))
