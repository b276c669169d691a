#!/usr/bin/env python3
"""Writes the example recording: the vibration velocity (mm/s) of a machine
whose rolling bearing develops an outer-race fault, as ".sgl" (default),
".bin" or ".dat"; or as a data recorder's WAV file of three channels (the
bearing housing's horizontal, vertical and axial velocity, the records one
after another) with 24-bit samples of +-10 V full scale from velocity
sensors of 4 mV/(mm/s), written with Python's own wave module.

Each record covers SPAN seconds: the shaft frequency with its second and third
harmonic, a little Gaussian noise, and the fault. Every time a rolling element
passes the defect (6.55 x shaft = 162.1 Hz, with a slight random slip as in a
real bearing) it strikes the structure, which rings at its resonance and dies
away. The impacts grow from record to record, so the velocity RMS climbs
through the ISO 10816-3 zones, the kurtosis turns from the shaft's sine-like
-1.3 to impulsive, and the envelope line at 162.1 Hz rises. The resonance
lies at 900 Hz, below 1000 Hz, so that the ringing counts in the velocity RMS
10-1000 Hz that the zones grade. The output is the same on every run (fixed
seed).

    python3 examples/make_example.py                       # examples/vibration.sgl
    python3 examples/make_example.py --format bin -o vibration.bin
    python3 examples/make_example.py --format wav           # examples/vibration.wav
"""
import argparse
import math
import random
import struct
import wave

SHAFT_HZ = 24.75          # 1485 rpm
HARMONICS = ((1, 1.0), (2, 0.35), (3, 0.12))  # order, amplitude (mm/s)
BEARING_ORDER = 6.55      # outer-race defect frequency / shaft frequency
RESONANCE_HZ = 900.0
DAMPING = 0.1             # of the resonance: each ring dies away in a few ms
SLIP = 0.01               # relative random spread of the impact intervals
IMPACT = (0.05, 2.0, 5.0, 9.0, 14.0, 20.0)  # peak of the first ring (mm/s), record by record
NOISE_RMS = 0.02


def impacts(span, strength, rng):
    """Start times and peak heights of the rings within [-0.05 s, span)."""
    period = 1.0 / (BEARING_ORDER * SHAFT_HZ)
    t, out = -0.05 + rng.uniform(0.0, period), []
    while t < span:
        out.append((t, strength * rng.uniform(0.8, 1.2)))
        t += period * (1.0 + rng.gauss(0.0, SLIP))
    return out


def record(index, records, samples, span, rng):
    """Samples of record `index` (0-based)."""
    strength = IMPACT[min(index * len(IMPACT) // max(records, 1), len(IMPACT) - 1)]
    rings = impacts(span, strength, rng)
    decay = DAMPING * 2 * math.pi * RESONANCE_HZ
    out = []
    for j in range(samples):
        t = span * j / samples
        v = sum(a * math.sin(2 * math.pi * k * SHAFT_HZ * t + 0.4 * k) for k, a in HARMONICS)
        for t0, a in rings:
            if t0 <= t < t0 + 10.0 / decay:
                # the velocity of a struck damped oscillator: no mean
                w = 2 * math.pi * RESONANCE_HZ
                v += a * math.exp(-decay * (t - t0)) * (math.cos(w * (t - t0)) - decay / w * math.sin(w * (t - t0)))
        v += rng.gauss(0.0, NOISE_RMS)
        out.append(v)
    return out


def write_sgl(path, recs, span):
    with open(path, "w", newline="") as f:
        for r in recs:
            f.write("%d\r\n%g\r\n" % (len(r), span))
            f.write(";".join("%.5g" % v for v in r))
            f.write("\r\n\r\n")


def write_bin(path, recs, span):
    with open(path, "wb") as f:
        f.write(struct.pack("<i", len(recs)))
        for r in recs:
            f.write(struct.pack("<if", len(r), span))
            f.write(struct.pack("<%df" % len(r), *r))


def write_dat(path, recs, span):
    gain, offset = 1.0 / 256, 0.0  # 15-bit converter codes (+-64 mm/s), offset-binary around 16384
    with open(path, "w", newline="") as f:
        for i, r in enumerate(recs, 1):
            if len(r) > 11991:
                raise SystemExit("a .dat data line holds at most 11991 samples")
            codes = ",".join(str(16384 + round((v - offset) / gain)) for v in r)
            f.write("Vandrel example recording\r\nrecord %d\r\n" % i)
            f.write("ch1,run,%d,x,%.9g,y,z,%.9g,%g,%s\r\n" % (len(r), span / len(r), gain, offset, codes))
            f.write("end of record %d\r\n" % i)


FULL_SCALE_V = 10.0        # the recorder's input range, +-10 V
SENSITIVITY_V = 0.004      # velocity sensors: 4 mV/(mm/s)
AXES = (1.0, 0.6, 0.3)     # horizontal, vertical, axial: share of the bearing's signal


def write_wav(path, recs, span, rng):
    """Three channels, 24-bit PCM at the records' rate, the records one after
    another: what a data recorder writes. The file names neither its channels
    nor their units; the recorder's range and the sensors' sensitivity turn
    its fractions of full scale back into mm/s."""
    rate = len(recs[0]) / span
    if rate != int(rate):
        raise SystemExit("a WAV file's sample rate is a whole number of Hz")
    full = (1 << 23) - 1
    frames = bytearray()
    for r in recs:
        for v in r:
            for share in AXES:
                mm_s = share * v + (rng.gauss(0.0, NOISE_RMS) if share != 1.0 else 0.0)
                code = max(-full - 1, min(full, round(mm_s * SENSITIVITY_V / FULL_SCALE_V * (full + 1))))
                frames += struct.pack("<i", code)[:3]
    with wave.open(path, "wb") as w:
        w.setnchannels(len(AXES))
        w.setsampwidth(3)
        w.setframerate(int(rate))
        w.writeframes(bytes(frames))


def main():
    p = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    p.add_argument("--format", choices=("sgl", "bin", "dat", "wav"), default="sgl")
    p.add_argument("--records", type=int, default=6)
    p.add_argument("--samples", type=int, default=2048)
    p.add_argument("--span", type=float, default=0.5, help="seconds per record")
    p.add_argument("-o", "--output", help="file to write (default examples/vibration.FORMAT)")
    a = p.parse_args()
    rng = random.Random(1485)
    recs = [record(i, a.records, a.samples, a.span, rng) for i in range(a.records)]
    path = a.output or "examples/vibration." + a.format
    if a.format == "wav":
        write_wav(path, recs, a.span, rng)
    else:
        {"sgl": write_sgl, "bin": write_bin, "dat": write_dat}[a.format](path, recs, a.span)


if __name__ == "__main__":
    main()
