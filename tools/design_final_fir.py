#!/usr/bin/env python3
"""Design the final decimate-by-2 low-pass FIR of the analysis decimators.

The analysis decimators bring the capture rate down in several factor-of-two
steps: cheap half-band stages first, then this sharp filter as the last
stage. Whatever survives this filter in 0.25..0.5 (fractions of its input
rate) folds back onto the output band when every other sample is dropped, so
its stopband sets the alias floor of every measurement made on the decimated
signal, and its passband ripple sets how flat the measured band is.

Requirements (frequencies as fractions of the filter's input sample rate):
    * 255 taps, symmetric (linear phase, delay 127 input samples),
      taps summing to 1 (unity gain at DC);
    * passband 0 .. 0.22 flat within +/-0.00001 dB;
    * stopband 0.25 .. 0.5 at least 119.5 dB down.

Method
    A plain Parks-McClellan design normalised to unity DC gain wastes half of
    its passband tolerance: DC is one of the ripple extrema, so scaling DC to
    exactly 1 pushes the whole ripple to one side of 0 dB and the deviation
    doubles. With 255 taps that only just meets the bounds, with no margin.

    So the Remez design is used only as a starting point. The final table
    comes from a linear programme over the 128 free cosine coefficients of
    the zero-phase response, with the DC gain pinned to exactly 1 and a single
    variable t scaling both tolerances:

        minimise t subject to
            |H(f) - 1| <= t * passband tolerance    on 0 .. 0.22
            |H(f)|     <= t * stopband tolerance    on 0.25 .. 0.5
            H(0)        = 1

    t < 1 means both bounds are met with the same relative margin. The
    programme is solved on a discrete grid which is then refined by adding
    the local error peaks found on a much denser grid, until the dense-grid
    error agrees with t. The unknowns are the (tiny) corrections to the
    Remez coefficients, scaled to order one, so that the solver's absolute
    tolerances are far below the 1e-6 levels being optimised.

The finished double-precision table is verified on a dense grid (2^17 + 1
points per band) and written to dsp/final_coef.cpp only if both bounds hold.
The script exits non-zero otherwise. Run it from anywhere; paths are taken
relative to the repository root:

    python3 tools/design_final_fir.py
"""

import math
import sys
from pathlib import Path

import numpy as np
from scipy import signal
from scipy.optimize import linprog

REPO_ROOT = Path(__file__).resolve().parent.parent
OUTPUT_PATH = REPO_ROOT / "dsp" / "final_coef.cpp"

NUM_TAPS = 255
CENTRE = (NUM_TAPS - 1) // 2          # 127: index of the centre tap

PASS_EDGE = 0.22                      # fractions of the input sample rate
STOP_EDGE = 0.25
PASS_DEV_DB = 1e-5                    # allowed |gain| deviation in the passband
STOP_ATTEN_DB = 119.5                 # required attenuation in the stopband

# Linear tolerances matching the dB bounds. The passband one is the tighter
# side (1 + tol), so a ripple of +/-tol stays within +/-PASS_DEV_DB.
PASS_TOL = 10.0 ** (PASS_DEV_DB / 20.0) - 1.0
STOP_TOL = 10.0 ** (-STOP_ATTEN_DB / 20.0)

# Starting Remez design: stopband weight chosen so that, after normalisation,
# the start point already sits close to both bounds.
REMEZ_STOP_WEIGHT = 0.6

# Linear programme: initial grid size per band, dense grid used to find the
# error peaks the coarse grid missed, and the scale of the unknowns.
LP_GRID_POINTS = 2001
LP_DENSE_POINTS = 65537
LP_SCALE = 1e-6
LP_MAX_ROUNDS = 10
LP_CONVERGED = 1e-5                   # dense-grid error may exceed t by this fraction

VERIFY_POINTS = 2 ** 17 + 1           # per band, for the final check

VALUES_PER_LINE = 3


def cosine_basis(freqs):
    """Rows map the half table a[0..127] (a[n] = h[127 + n]) to H(f).

    The zero-phase response of the symmetric filter is
    H(f) = a[0] + 2 * sum_{n>=1} a[n] * cos(2 pi f n).
    """
    n = np.arange(CENTRE + 1)
    basis = 2.0 * np.cos(2.0 * np.pi * np.outer(freqs, n))
    basis[:, 0] = 1.0
    return basis


def zero_phase_response(half, freqs, chunk=8192):
    """H(f) for the half table, evaluated in chunks to bound memory."""
    out = np.empty(len(freqs))
    for start in range(0, len(freqs), chunk):
        stop = start + chunk
        out[start:stop] = cosine_basis(freqs[start:stop]) @ half
    return out


def remez_start():
    """Half table of a normalised Parks-McClellan design."""
    taps = signal.remez(NUM_TAPS, [0.0, PASS_EDGE, STOP_EDGE, 0.5], [1.0, 0.0],
                        weight=[1.0, REMEZ_STOP_WEIGHT], fs=1.0, maxiter=200)
    taps /= math.fsum(taps)
    return taps[CENTRE:].copy()


def error_peaks(err, freqs, threshold):
    """Frequencies of local maxima of err (band ends included) above threshold."""
    inner = np.where((err[1:-1] >= err[:-2]) & (err[1:-1] >= err[2:]))[0] + 1
    idx = np.concatenate(([0], inner, [len(err) - 1]))
    return freqs[idx[err[idx] > threshold]]


def refine_by_lp(start):
    """Minimax refinement with DC pinned to 1; returns (half table, t, rounds)."""
    pass_grid = np.linspace(0.0, PASS_EDGE, LP_GRID_POINTS)
    stop_grid = np.linspace(STOP_EDGE, 0.5, LP_GRID_POINTS)
    pass_dense = np.linspace(0.0, PASS_EDGE, LP_DENSE_POINTS)
    stop_dense = np.linspace(STOP_EDGE, 0.5, LP_DENSE_POINTS)
    dc_row = cosine_basis(np.array([0.0]))

    # Unknowns: x[0..127] with a = start + LP_SCALE * x, and x[128] = t.
    num_coefs = CENTRE + 1
    cost = np.zeros(num_coefs + 1)
    cost[-1] = 1.0
    a_eq = np.hstack([dc_row, [[0.0]]])
    b_eq = [(1.0 - float(dc_row[0] @ start)) / LP_SCALE]

    for rounds in range(1, LP_MAX_ROUNDS + 1):
        bp = cosine_basis(pass_grid)
        bs = cosine_basis(stop_grid)
        hp = bp @ start
        hs = bs @ start
        tp = np.full((len(pass_grid), 1), -PASS_TOL / LP_SCALE)
        ts = np.full((len(stop_grid), 1), -STOP_TOL / LP_SCALE)
        a_ub = np.vstack([np.hstack([bp, tp]), np.hstack([-bp, tp]),
                          np.hstack([bs, ts]), np.hstack([-bs, ts])])
        b_ub = np.concatenate([(1.0 - hp) / LP_SCALE, (hp - 1.0) / LP_SCALE,
                               -hs / LP_SCALE, hs / LP_SCALE])
        res = linprog(cost, A_ub=a_ub, b_ub=b_ub, A_eq=a_eq, b_eq=b_eq,
                      bounds=[(None, None)] * (num_coefs + 1), method="highs-ds")
        if res.status != 0:
            raise RuntimeError(f"linear programme failed: {res.message}")

        half = start + LP_SCALE * res.x[:-1]
        t = res.x[-1]
        pass_err = np.abs(zero_phase_response(half, pass_dense) - 1.0) / PASS_TOL
        stop_err = np.abs(zero_phase_response(half, stop_dense)) / STOP_TOL
        worst = max(pass_err.max(), stop_err.max())
        print(f"  round {rounds}: grid {len(pass_grid)}+{len(stop_grid)} points, "
              f"t = {t:.6f}, dense-grid error = {worst:.6f}")
        if worst <= t * (1.0 + LP_CONVERGED):
            return half, t, rounds

        limit = t * (1.0 + LP_CONVERGED)
        pass_grid = np.union1d(pass_grid, error_peaks(pass_err, pass_dense, limit))
        stop_grid = np.union1d(stop_grid, error_peaks(stop_err, stop_dense, limit))

    raise RuntimeError("grid refinement did not converge")


def full_table(half):
    """Symmetric 255-tap table from the half table, normalised to unit sum."""
    taps = np.concatenate((half[:0:-1], half))
    taps = taps / math.fsum(taps)
    return [float(v) for v in taps]


def measure(taps):
    """(max passband deviation in dB, min stopband attenuation in dB)."""
    half = np.array(taps[CENTRE:])
    hp = zero_phase_response(half, np.linspace(0.0, PASS_EDGE, VERIFY_POINTS))
    hs = zero_phase_response(half, np.linspace(STOP_EDGE, 0.5, VERIFY_POINTS))
    pass_dev_db = float(np.max(np.abs(20.0 * np.log10(np.abs(hp)))))
    stop_atten_db = float(-20.0 * np.log10(np.max(np.abs(hs))))
    return pass_dev_db, stop_atten_db


def render_source(taps, pass_dev_db, stop_atten_db):
    lines = [
        "// Generated by tools/design_final_fir.py -- do not edit by hand.",
        "//",
        "// Final decimate-by-2 stage of the analysis decimators: 255-tap",
        "// linear-phase low-pass, taps summing to 1. Frequencies as fractions",
        "// of the stage's input sample rate:",
        f"//   passband 0 .. {PASS_EDGE}: within +/-{pass_dev_db:.2e} dB",
        f"//   stopband {STOP_EDGE} .. 0.5: at least {stop_atten_db:.2f} dB down",
        f"// Index {CENTRE} is the centre tap; the table is symmetric about it.",
        "",
        '#include "dsp/decimator_coefs.h"',
        "",
        "// clang-format off",
        f"const double s_finalCoef[{NUM_TAPS}] = {{",
    ]
    for start in range(0, NUM_TAPS, VALUES_PER_LINE):
        values = taps[start:start + VALUES_PER_LINE]
        # "% .17g" keeps a space for the sign so the columns line up.
        text = " ".join(f"{'% .17g' % v + ',':<25}" for v in values).rstrip()
        lines.append(f"    /* {start:3d} */ {text}")
    lines.append("};")
    lines.append("// clang-format on")
    return "\n".join(lines) + "\n"


def main():
    print(f"Final decimator FIR: {NUM_TAPS} taps, passband 0..{PASS_EDGE} "
          f"(+/-{PASS_DEV_DB} dB), stopband {STOP_EDGE}..0.5 (>= {STOP_ATTEN_DB} dB)")
    print(f"Remez start (stopband weight {REMEZ_STOP_WEIGHT}), "
          "then minimax refinement with DC gain pinned to 1:")
    half, t, _ = refine_by_lp(remez_start())
    taps = full_table(half)

    # Everything below checks the doubles exactly as they will be written.
    for k in range(NUM_TAPS):
        if float("%.17g" % taps[k]) != taps[k]:
            raise RuntimeError(f"tap {k} does not survive printing")
        if taps[k] != taps[NUM_TAPS - 1 - k]:
            raise RuntimeError(f"tap {k} breaks symmetry")

    pass_dev_db, stop_atten_db = measure(taps)
    sum_error = math.fsum(taps) - 1.0
    print(f"Tolerance fraction used (t):     {t:.6f}")
    print(f"Passband max deviation:          {pass_dev_db:.4e} dB "
          f"(bound {PASS_DEV_DB:g} dB)")
    print(f"Stopband min attenuation:        {stop_atten_db:.3f} dB "
          f"(bound {STOP_ATTEN_DB} dB)")
    print(f"Sum of taps - 1:                 {sum_error:.3e}")
    print(f"Centre tap:                      {taps[CENTRE]:.13g}")

    failures = []
    if not pass_dev_db <= PASS_DEV_DB:
        failures.append("passband deviation")
    if not stop_atten_db >= STOP_ATTEN_DB:
        failures.append("stopband attenuation")
    if not abs(sum_error) <= 1e-12:
        failures.append("unity DC gain")
    if failures:
        print("FAILED: " + ", ".join(failures) + "; nothing written", file=sys.stderr)
        return 1

    OUTPUT_PATH.parent.mkdir(parents=True, exist_ok=True)
    OUTPUT_PATH.write_text(render_source(taps, pass_dev_db, stop_atten_db))
    print(f"Wrote {OUTPUT_PATH.relative_to(REPO_ROOT)}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
