#pragma once
// The steps of the noise filters, written once for one channel (double) and for both channels at once
// (Pair, left in lane 0): the same operations in the same order, so both give the same values. The
// states are pairs of doubles, [slot][channel].
#include "gen/wavgen.h"

typedef double Pair __attribute__((vector_size(16)));
typedef double PairView __attribute__((vector_size(16), may_alias));  // a state slot seen as a pair

// Slot k of a filter state seen as one channel or as both.
template <typename T>
struct Lanes;

template <>
struct Lanes<double> {
    double (*state)[2];
    int channel;
    double& operator[](int k) const { return state[k][channel]; }
};

template <>
struct Lanes<Pair> {
    double (*state)[2];
    PairView& operator[](int k) const { return *reinterpret_cast<PairView*>(state[k]); }
};

// Third order, three zeros at the Nyquist frequency. At 44100 Hz: within 0.05 dB to 18 kHz, 0.39 dB
// down at 20 kHz, more than 90 dB down at 22 kHz. in: the last 4 inputs, out: the last 3 outputs.
template <typename T>
inline T LowPass3Step(T x, Lanes<T> in, Lanes<T> out) {
    in[0] = in[1];
    in[1] = in[2];
    in[2] = in[3];
    in[3] = x;
    const T y = 0.80263976034019 * (in[0] + in[3]) + 2.40788873053101 * (in[1] + in[2]) -
                0.64386145485551 * out[0] - 2.21521745290189 * out[1] - 2.56197807398499 * out[2];
    out[0] = out[1];
    out[1] = out[2];
    out[2] = y;
    return y;
}

// Twelve taps on the inputs (symmetric), eleven on the outputs. At 96000 Hz: flat to 22 kHz
// (-0.16 dB), more than 36 dB down from 24 kHz. in: the last 12 inputs, out: the last 11 outputs.
template <typename T>
inline T LowPass12Step(T x, Lanes<T> in, Lanes<T> out) {
    static constexpr double b[12] = {0.0025933525733,  0.01330421382917, 0.03967634292677, 0.08258030018726,
                                     0.1308268067564,  0.16338564851415, 0.16338564851415, 0.1308268067564,
                                     0.08258030018726, 0.03967634292677, 0.01330421382917, 0.0025933525733};
    static constexpr double a[11] = {0.02376039844991,  -0.184471744231,    0.75674212133643,
                                     -2.12012124714425, 4.42656548796742,   -7.30174386201149,
                                     9.52346314755884,  -10.22665008188756, 8.47392978670268,
                                     -5.84816504656058, 2.61195771024552};
    for (int k = 0; k < 11; ++k)
        in[k] = in[k + 1];
    in[11] = x;
    // Four partial sums, so that the additions do not wait on each other in one long chain.
    T s0 = b[0] * (in[0] + in[11]), s1 = b[1] * (in[1] + in[10]);
    s0 += b[2] * (in[2] + in[9]);
    s1 += b[3] * (in[3] + in[8]);
    s0 += b[4] * (in[4] + in[7]);
    s1 += b[5] * (in[5] + in[6]);
    T s2 = a[0] * out[0], s3 = a[1] * out[1];
    for (int k = 2; k < 10; k += 2) {
        s2 += a[k] * out[k];
        s3 += a[k + 1] * out[k + 1];
    }
    const T y = (s0 + s1) + (s2 + s3) + a[10] * out[10];
    for (int k = 0; k < 10; ++k)
        out[k] = out[k + 1];
    out[10] = y;
    return y;
}

// Tenth-order elliptic low-pass for 192000 Hz in five second-order sections (transposed direct form
// II): 0.1 dB ripple to 22 kHz, at least 60 dB down from 24 kHz; at 176400 Hz flat to 20.2 kHz and
// 60 dB down from 22 kHz. Designed by the bilinear transform. Every zero lies on the unit circle, so
// each numerator is b0 (1 + b1 z^-1 + z^-2): the first section carries the gain that makes 0 Hz
// exactly 1, the others have b0 = 1. state: two values per section.
template <typename T>
inline T LowPass10Step(T x, Lanes<T> state) {
    struct Section {
        double b1, a1, a2;
    };
    static constexpr double kGain = 0.0031043841231596005;
    static constexpr Section kSections[5] = {
        {0.9090650640168467, -1.4406183269409869, 0.54465717953002724},
        {-0.87611466024846052, -1.4533186925160873, 0.70418002928757018},
        {-1.2904795331460122, -1.4662199125225155, 0.85703045823860524},
        {-1.4079446686710795, -1.4757329145919833, 0.94273183940079386},
        {-1.4430471260048254, -1.486633452833533, 0.98515636897735182},
    };
    x = kGain * x;
    for (int k = 0; k < 5; ++k) {
        const Section& c = kSections[k];
        const T y = x + state[2 * k];
        state[2 * k] = c.b1 * x - c.a1 * y + state[2 * k + 1];
        state[2 * k + 1] = x - c.a2 * y;
        x = y;
    }
    return x;
}

// Seven first-order accumulators whose sum falls 3 dB per octave over the audio band; the seventh
// joins the sum one sample late.
template <typename T>
inline T PinkStep(T x, Lanes<T> b) {
    b[0] = 0.99886 * b[0] + 0.0555179 * x;
    b[1] = 0.99332 * b[1] + 0.0750759 * x;
    b[2] = 0.969 * b[2] + 0.153852 * x;
    b[3] = 0.8665 * b[3] + 0.3104856 * x;
    b[4] = 0.55 * b[4] + 0.5329522 * x;
    b[5] = -0.7616 * b[5] - 0.016898 * x;
    const T sum = b[0] + b[1] + b[2] + b[3] + b[4] + b[5] + b[6] + 0.5362 * x;
    b[6] = 0.115926 * x;
    return sum * 0.2;
}
