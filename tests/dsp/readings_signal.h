#pragma once
// Test signals for the readings, made here independently of the unit under test: sines summed in long
// double, Gaussian noise, then (optionally) TPDF dither and rounding to a converter's width. Full scale
// is 1.0; levels in dBFS are relative to a full-scale sine.
#include <cmath>
#include <cstdint>
#include <numbers>
#include <random>
#include <vector>

struct TestTone {
    double hz;
    double dbfs;
    double phase = 0.3;
};

struct TestSignal {
    double rate = 48000.0;
    long n = 65536;
    std::vector<TestTone> tones;
    double noiseDbfs = -400.0;  // Gaussian noise power relative to a full-scale sine
    int bits = 0;               // 0: not quantised; 16 or 24: TPDF-dithered and rounded
    uint64_t seed = 1;
};

inline double Amplitude(double dbfs) {
    return std::pow(10.0, dbfs / 20.0);
}

inline double Lsb(int bits) {
    return std::ldexp(1.0, 1 - bits);
}

inline std::vector<double> Synthesise(const TestSignal& s) {
    std::mt19937_64 rng(s.seed);
    std::normal_distribution<double> gauss(0.0, Amplitude(s.noiseDbfs) / std::sqrt(2.0));
    std::uniform_real_distribution<double> uniform(0.0, 1.0);
    std::vector<double> x(static_cast<size_t>(s.n));
    const long double twoPi = 2.0L * std::numbers::pi_v<long double>;
    for (long i = 0; i < s.n; ++i) {
        long double v = 0.0L;
        for (const TestTone& t : s.tones) {
            // The phase from the exact product i * f modulo the rate, so long records lose no precision.
            const long double cycles = std::fmod(static_cast<long double>(i) * t.hz, s.rate) / s.rate;
            v += Amplitude(t.dbfs) * std::sin(twoPi * cycles + t.phase);
        }
        v += gauss(rng);
        if (s.bits > 0) {
            const double q = Lsb(s.bits);
            const double dither = uniform(rng) - uniform(rng);
            v = std::nearbyint(static_cast<double>(v) / q + dither) * q;
        }
        x[static_cast<size_t>(i)] = static_cast<double>(v);
    }
    return x;
}

// The noise power of a signal within lo..hi Hz, relative to a full-scale sine: white Gaussian noise and,
// when quantised, the TPDF dither (q^2 / 6) and the rounding (q^2 / 12).
inline double BandNoiseRatio(const TestSignal& s, double lo, double hi) {
    double power = std::pow(10.0, s.noiseDbfs / 10.0) * 0.5;
    if (s.bits > 0) power += Lsb(s.bits) * Lsb(s.bits) / 4.0;
    return power * (hi - lo) / (s.rate / 2.0) / 0.5;
}
