/*
 * Designs a fourth-order Bessel or Butterworth high-pass and runs it one sample at a time on a
 * single shared state. DesignHighPass turns a cut-off and a rate into option words,
 * RunFilterDesigner parses and checks them, and Design maps prototype poles to the z-plane and
 * returns a gain and four feedback factors. The result replaces g_highPassState whole under the
 * analysis lock, which also restarts the histories from zero. FilterHighPassSample takes no lock
 * itself, so its caller must hold that lock while stepping the filter.
 */
#include "dsp/highpass.h"

#include <array>
#include <cmath>
#include <complex>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <numbers>

#include "dsp/analysis_lock.h"

// Zero until a design is installed: with a gain of 0 the step returns 0 for finite input.
HighPassState g_highPassState{};

double FilterHighPassSample(double x) {
    HighPassState& st = g_highPassState;
    double* in = st.inputHistory;
    double* out = st.outputHistory;
    in[0] = in[1];
    in[1] = in[2];
    in[2] = in[3];
    in[3] = in[4];
    in[4] = st.inputGain * x;
    out[0] = out[1];
    out[1] = out[2];
    out[2] = out[3];
    out[3] = out[4];
    const double* fb = st.feedback;
    // After the shift out[3] is the previous output and out[0] the one four samples back. The
    // weights 1, -4, 6, -4, 1 expand (z - 1)^4 and can be fixed here because Design puts its zeros
    // at z = 1; a constant input cancels.
    const double y = (in[0] + in[4]) - 4.0 * (in[1] + in[3]) + 6.0 * in[2] + fb[0] * out[0] + fb[1] * out[1] +
                     fb[2] * out[2] + fb[3] * out[3];
    out[4] = y;
    return y;
}

namespace {

using Complex = std::complex<double>;

constexpr int kOrder = 4;

// What the option words asked for; accumulated over the whole list.
struct DesignRequest {
    int family = 0;  // kHighPassBessel, kHighPassButterworth or 0
    bool highPass = false;
    int order = 0;
    double alpha = 0.0;  // cut-off divided by sampling rate
};

DesignRequest ParseWords(const char* const* words) {
    DesignRequest req;
    for (const char* const* w = words; *w != nullptr; ++w) {
        const char* word = *w;
        if (word[0] != '-') continue;
        const char* option = word + 1;
        if (std::strcmp(option, "Be") == 0) {
            req.family = kHighPassBessel;
        } else if (std::strcmp(option, "Bu") == 0) {
            req.family = kHighPassButterworth;
        } else if (std::strcmp(option, "Hp") == 0) {
            req.highPass = true;
        } else {
            // Letters that take a value consume the next word each.
            for (const char* letter = option; *letter != '\0'; ++letter) {
                // The null test comes before the step, so a last letter without a value is ignored
                // and w stays inside the list. Consuming the value here also keeps the outer loop
                // from reading it as an option; "-oa" "4" "0.1" sets both.
                if ((*letter != 'o' && *letter != 'a') || w[1] == nullptr) continue;
                ++w;
                if (*letter == 'o')
                    req.order = std::atoi(*w);
                else
                    req.alpha = std::strtod(*w, nullptr);
            }
        }
    }
    return req;
}

// Low-pass prototype poles, 3.01 dB down at 1 rad/s, in conjugate pairs.
std::array<Complex, kOrder> PrototypePoles(int family) {
    std::array<Complex, kOrder> poles;
    if (family == kHighPassBessel) {
        // The fourth-order entries of the Bessel pole table (upper half-plane members of each pair).
        const Complex p1(-1.37006783055, 0.410249717494), p2(-0.99520876435, 1.25710573945);
        poles = {p1, std::conj(p1), p2, std::conj(p2)};
    } else {
        int count = 0;
        // The candidates lie on the unit circle at 22.5, 67.5, ... degrees; i = 2 .. 5 have a
        // negative real part, which fills the four slots exactly.
        for (int i = 0; i < 2 * kOrder; ++i) {
            const double theta = (i + 0.5) * std::numbers::pi / kOrder;
            const Complex candidate(std::cos(theta), std::sin(theta));
            if (candidate.real() < 0.0) poles[count++] = candidate;
        }
    }
    return poles;
}

// Product of (z - root) over the roots; c[k] is the coefficient of z^k, c[n] = 1.
std::array<Complex, kOrder + 1> Expand(const std::array<Complex, kOrder>& roots) {
    std::array<Complex, kOrder + 1> c{};
    c[0] = 1.0;
    for (int r = 0; r < kOrder; ++r) {
        // k runs downwards so that c[k - 1] still holds its value from before this root.
        for (int k = r + 1; k > 0; --k)
            c[k] = c[k - 1] - roots[r] * c[k];
        c[0] = -roots[r] * c[0];
    }
    return c;
}

Complex Horner(const std::array<Complex, kOrder + 1>& c, Complex z) {
    Complex value = c[kOrder];
    for (int k = kOrder - 1; k >= 0; --k)
        value = value * z + c[k];
    return value;
}

HighPassState Design(int family, double alpha) {
    // Prewarping: the bilinear map takes s = 2i tan(pi alpha) to the angle 2 pi alpha, so w1 comes
    // to 2 tan(pi alpha) and the cut-off lands where asked. For alpha = 0.25, w1 = 2.
    const double warped = std::tan(std::numbers::pi * alpha) / std::numbers::pi;
    const double w1 = 2.0 * std::numbers::pi * warped;
    const auto bilinear = [](Complex s) { return (2.0 + s) / (2.0 - s); };

    std::array<Complex, kOrder> zPoles, zZeros;
    const std::array<Complex, kOrder> prototype = PrototypePoles(family);
    for (int i = 0; i < kOrder; ++i) {
        zPoles[i] = bilinear(w1 / prototype[i]);  // low-pass to high-pass, then to the z-plane
        zZeros[i] = bilinear(0.0);                // the high-pass zeros at s = 0 land at z = 1
    }
    const auto numerator = Expand(zZeros);
    const auto denominator = Expand(zPoles);

    HighPassState st{};
    const Complex nyquistGain = Horner(numerator, -1.0) / Horner(denominator, -1.0);
    st.inputGain = 1.0 / std::abs(nyquistGain);
    // The poles come in conjugate pairs, so the imaginary parts are only rounding. The sign flips
    // because the filter step adds these terms.
    for (int k = 0; k < kOrder; ++k)
        st.feedback[k] = -denominator[k].real() / denominator[kOrder].real();
    return st;
}

}  // namespace

void RunFilterDesigner(const char* const* words) {
    if (words == nullptr) return;
    const DesignRequest req = ParseWords(words);
    // A list lacking a needed word fails on the request's zero defaults, and the negated range
    // test also turns away a NaN alpha.
    if (req.family == 0 || !req.highPass || req.order != kOrder || !(req.alpha > 0.0 && req.alpha < 0.5)) {
        return;
    }
    const HighPassState designed = Design(req.family, req.alpha);  // histories zero
    // The design is already computed, so the lock is held just for the copy.
    std::lock_guard<std::mutex> lock(AnalysisLock());
    g_highPassState = designed;
}

void DesignHighPass(int family, double cutoffHz, double sampleRateHz) {
    const char* familyWord = family == kHighPassBessel        ? "-Be"
                             : family == kHighPassButterworth ? "-Bu"
                                                              : nullptr;
    if (familyWord == nullptr) return;
    char alphaText[32];
    // A zero rate prints as an infinity or NaN, which the designer's range check rejects, leaving
    // the old filter in place.
    std::snprintf(alphaText, sizeof alphaText, "%.15lf", cutoffHz / sampleRateHz);
    const char* const words[] = {familyWord, "-Hp", "-o", "4", "-a", alphaText, nullptr};
    RunFilterDesigner(words);
}

// The step widens by range: index 4 gives 200, 5 gives 300, 8 gives 750, 11 gives 1500 and 15
// gives 5000.
int HighPassCutoffHz(int index) {
    if (index >= 1 && index <= 4) return 50 * index;
    if (index >= 5 && index <= 7) return 100 * (index - 2);
    if (index >= 8 && index <= 11) return 250 * (index - 5);
    if (index >= 12 && index <= 15) return 1000 * (index - 10);
    return 0;
}
