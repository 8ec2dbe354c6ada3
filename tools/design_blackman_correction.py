#!/usr/bin/env python3
"""Derive the bias correction of the peak interpolation for the Blackman-Harris window.

The spectrum pane refines a peak by fitting a parabola through the display-scale
levels (logarithmic in power) of the top bin and its two neighbours. For the
Gaussian window that log spectrum is a parabola and the fit is exact; the
four-term Blackman-Harris main lobe is not, so the fitted offset delta and the
fitted level both carry a small bias that depends only on where the tone lies
between two bins.

This script evaluates the window's exact transform, follows the pane's fit for
tones at offsets d = 0 .. 0.5 bin, and fits two small polynomials in the
fitted offset delta:

    frequency:  d - delta   = delta * (1 - 4 delta^2) * (f0 + f1 delta^2 + ...)
    level:      true - fit  = delta^2 * (g0 + g1 delta^2 + ...)   (display units)

The first is zero at delta = 0 and +-0.5, where the fit is exact by symmetry;
the second is zero at delta = 0, where the top bin is the level itself. Both
are odd / even in delta, so only 0 .. 0.5 is fitted.

Transform. The window (n = 0 .. N-1, period N-1)

    w[n] = a0 - a1 cos(2 pi n/(N-1)) + a2 cos(4 pi n/(N-1)) - a3 cos(6 pi n/(N-1))

has the DTFT, in bins of the N-point FFT and up to a linear phase,

    W(nu) = sum_m a_m/2 [D(nu - m N/(N-1)) + D(nu + m N/(N-1))],
    D(x)  = sin(pi x) / sin(pi x / N)   (N at x = 0),

the alternating signs of the terms cancelling against the phase (-1)^m of each
shifted kernel. The correction is derived for N = 8192 and checked for every
FFT length the program offers; the tone's mirror image at negative frequency is
ignored (the peak search works well above the lowest bins, where the window's
side lobes put it more than 90 dB down).

Pure Python, no third-party modules. Writes display/blackman_correction.cpp
only when the residuals meet the bounds below for every FFT length.
"""

import math
import pathlib
import sys

REPO_ROOT = pathlib.Path(__file__).resolve().parent.parent
OUTPUT_PATH = REPO_ROOT / "display" / "blackman_correction.cpp"

COEFS = (0.35875, 0.48829, 0.14128, 0.01168)
DESIGN_LENGTH = 8192
CHECK_LENGTHS = (1024, 2048, 4096, 8192, 16384)
# Display units per log2 of the bin power (a quarter decibel per unit).
UNITS_PER_LOG2_POWER = 12.04146
FREQUENCY_TERMS = 4
LEVEL_TERMS = 4
SAMPLES = 400

# Residual bounds after correction: bin, and decibels.
MAX_FREQUENCY_RESIDUAL = 2e-5
MAX_LEVEL_RESIDUAL_DB = 2e-4


def kernel(x, n):
    if abs(x) < 1e-12:
        return float(n)
    return math.sin(math.pi * x) / math.sin(math.pi * x / n)


def amplitude(nu, n):
    stretch = n / (n - 1)
    total = COEFS[0] * kernel(nu, n)
    for m in range(1, 4):
        total += 0.5 * COEFS[m] * (kernel(nu - m * stretch, n) + kernel(nu + m * stretch, n))
    return abs(total)


def level(nu, n):
    """Display-scale level of a bin nu bins away from the tone."""
    return UNITS_PER_LOG2_POWER * math.log2(amplitude(nu, n) ** 2)


def parabola(d, n):
    """The pane's fit for a tone d bins above the top bin: (delta, fitted level, true level)."""
    left, top, right = level(d + 1.0, n), level(d, n), level(d - 1.0, n)
    delta = (left - right) / (2.0 * (left - 2.0 * top + right))
    fitted = top - 0.25 * (left - right) * delta
    return delta, fitted, level(0.0, n)


def samples(n):
    """(delta, frequency error, level error) for tones from d = 0 to 0.5 bin."""
    rows = []
    for i in range(1, SAMPLES):
        d = 0.5 * i / SAMPLES
        delta, fitted, true = parabola(d, n)
        rows.append((delta, d - delta, true - fitted))
    return rows


def solve(matrix, rhs):
    """Gaussian elimination with partial pivoting on a small dense system."""
    size = len(rhs)
    a = [row[:] + [rhs[i]] for i, row in enumerate(matrix)]
    for col in range(size):
        pivot = max(range(col, size), key=lambda r: abs(a[r][col]))
        a[col], a[pivot] = a[pivot], a[col]
        for r in range(col + 1, size):
            f = a[r][col] / a[col][col]
            for c in range(col, size + 1):
                a[r][c] -= f * a[col][c]
    x = [0.0] * size
    for r in range(size - 1, -1, -1):
        x[r] = (a[r][size] - sum(a[r][c] * x[c] for c in range(r + 1, size))) / a[r][r]
    return x


def least_squares(basis_rows, targets):
    terms = len(basis_rows[0])
    normal = [[sum(b[i] * b[j] for b in basis_rows) for j in range(terms)] for i in range(terms)]
    rhs = [sum(b[i] * t for b, t in zip(basis_rows, targets)) for i in range(terms)]
    return solve(normal, rhs)


def frequency_basis(delta):
    shape = delta * (1.0 - 4.0 * delta * delta)
    return [shape * delta ** (2 * j) for j in range(FREQUENCY_TERMS)]


def level_basis(delta):
    return [delta ** (2 * j + 2) for j in range(LEVEL_TERMS)]


def evaluate(coefs, basis, delta):
    return sum(c * b for c, b in zip(coefs, basis(delta)))


def render_source(freq, lev, raw, residuals):
    def numbers(values):
        return ",\n".join("    %.17g" % v for v in values)

    checks = "\n".join(
        "//   N = %5d: %.2e bin, %.2e dB before; %.2e bin, %.2e dB after" % (n, *raw[n], *residuals[n])
        for n in CHECK_LENGTHS)
    return f"""// Generated by tools/design_blackman_correction.py -- do not edit by hand.
//
// Bias of the log-parabolic peak fit with the four-term Blackman-Harris window, as
// polynomials in the fitted offset delta (bins):
//   offset: delta * (1 - 4 delta^2) * sum f[j] delta^(2j)
//   level:  sum g[j] delta^(2j + 2), display units
// Largest errors of the plain fit and what remains after the correction:
{checks}

#include "display/window_bias.h"

// clang-format off
const double s_blackmanOffsetCoef[kBlackmanOffsetTerms] = {{
{numbers(freq)},
}};

const double s_blackmanLevelCoef[kBlackmanLevelTerms] = {{
{numbers(lev)},
}};
// clang-format on
"""


def main():
    design = samples(DESIGN_LENGTH)
    freq = least_squares([frequency_basis(d) for d, _, _ in design], [e for _, e, _ in design])
    lev = least_squares([level_basis(d) for d, _, _ in design], [e for _, _, e in design])

    raw, residuals, ok = {}, {}, True
    for n in CHECK_LENGTHS:
        rows = samples(n)
        raw[n] = (max(abs(e) for _, e, _ in rows), max(abs(e) for _, _, e in rows) / 4.0)
        residuals[n] = (max(abs(e - evaluate(freq, frequency_basis, d)) for d, e, _ in rows),
                        max(abs(e - evaluate(lev, level_basis, d)) for d, _, e in rows) / 4.0)
        print("N %5d: raw %.3e bin %.3e dB, corrected %.3e bin %.3e dB" % (n, *raw[n], *residuals[n]))
        ok = ok and residuals[n][0] <= MAX_FREQUENCY_RESIDUAL and residuals[n][1] <= MAX_LEVEL_RESIDUAL_DB
    if not ok:
        print("residuals exceed the bounds; nothing written", file=sys.stderr)
        return 1
    OUTPUT_PATH.write_text(render_source(freq, lev, raw, residuals))
    print("wrote", OUTPUT_PATH.relative_to(REPO_ROOT))
    return 0


if __name__ == "__main__":
    sys.exit(main())
