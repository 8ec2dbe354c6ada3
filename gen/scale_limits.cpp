// The frequency range each scale offers at an output rate. At 44100 and 48000 Hz the Linear scale
// stops at 20000 Hz and the tables at 20000 or 22000 Hz; at 96000 Hz all three reach 44000 Hz. At any
// other rate (88200 and 192000 Hz among them) every scale offers up to half the rate but never more
// than 44000 Hz, the top of the program's range: so 192000 Hz offers the ranges of 96000 Hz.
#include <algorithm>
#include <cstdint>

#include "gen/wavgen.h"

namespace {

int32_t HalfRateLimit(int32_t rate) {
    return std::min(rate / 2, kLinearMaxHz);
}

int32_t LinearLimitHz(int32_t rate) {
    if (rate == 44100 || rate == 48000) return 20000;
    if (rate == 96000) return 44000;
    return HalfRateLimit(rate);
}

int32_t TableLimitHz(int32_t rate) {
    switch (rate) {
        case 44100:
            return 20000;
        case 48000:
            return 22000;
        case 96000:
            return 44000;
        default:
            return HalfRateLimit(rate);
    }
}

}  // namespace

void CWavGen::ApplyScaleLimitsAll() {
    for (int t = 0; t < kGenTones; ++t)
        ApplyScaleLimits(t);
}

void CWavGen::ApplyScaleLimits(int tone) {
    if (tone < 0 || tone >= kGenTones) return;
    const double rate = m_rate;
    if (!(rate >= 1.0)) return;
    const int32_t r = rate >= 2147483647.0 ? INT32_MAX : static_cast<int32_t>(rate);
    GeneratorSettings& s = m_settings;
    const int32_t scale = s.m_genScale[tone];
    int n = 0;
    const double* table = ScaleTable(s, scale, &n);
    if (!table) {
        s.m_genSliderMin[tone] = kLinearMinHz;
        s.m_genMaxFreq[tone] = LinearLimitHz(r);
        s.m_genSliderMax[tone] = static_cast<int32_t>(s.m_genMaxFreq[tone]);
    } else {
        // The highest entry that does not exceed the limit.
        const double limit = TableLimitHz(r);
        int32_t i = FrequencyToPosition(s, limit, scale).position;
        if (limit < table[i] && i > 0) --i;
        s.m_genSliderMin[tone] = 0;
        s.m_genMaxFreq[tone] = table[i];
        s.m_genSliderMax[tone] = i;
    }
    const double f = std::min<double>(s.m_genFreq[tone], s.m_genMaxFreq[tone]);
    s.m_genFreq[tone] = FrequencyToPosition(s, f, scale).frequency;
    RefreshTone(tone);
}
