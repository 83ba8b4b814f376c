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
"""

import json
import math
import sys

import numpy as np
import scipy.signal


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


KINDS = {"freqz": expect_freqz, "lfilter": expect_lfilter, "ring": expect_ring, "values": expect_values}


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
        if err > tol and err / tol > worst:
            worst = err / tol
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
    results = [check([good, ring, lfilter])[0], check([good, bad])[0], check([short])[0]]
    if results != [0, 1, 1] or "ring[3]" not in check([bad])[1]:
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
