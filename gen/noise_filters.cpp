// The noise source's filters, one channel at a time: three low-passes that keep the noise below about
// 20 kHz at each family of output rates, and the pinking filter. Each has gain 1 at 0 Hz.
#include "gen/noise_filters.h"

double CWavGen::LowPass3(double x, int channel) {
    return LowPass3Step<double>(x, {m_lp3In, channel & 1}, {m_lp3Out, channel & 1});
}

double CWavGen::LowPass12(double x, int channel) {
    return LowPass12Step<double>(x, {m_lp12In, channel & 1}, {m_lp12Out, channel & 1});
}

double CWavGen::LowPass10(double x, int channel) {
    return LowPass10Step<double>(x, {m_lp10State, channel & 1});
}

double CWavGen::PinkFilter(double x, int channel) {
    return PinkStep<double>(x, {m_pink, channel & 1});
}
