// Saving the generator's settings (23 values) as the panel does on Stop, on close and a second after
// a slider moves: one write of the settings file for the whole set, against one write per value.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <string>

#include "core/generator_prefs.h"
#include "core/preferences.h"
#include "gen/generator_settings.h"

namespace {

// A store of its own in a scratch folder, removed afterwards.
struct ScratchStore {
    ScratchStore() {
        char pattern[] = "/tmp/varnel-prefs-bench-XXXXXX";
        dir = ::mkdtemp(pattern);
        prefs.Open(dir);
    }
    ~ScratchStore() {
        prefs.Close();
        std::filesystem::remove_all(dir);
    }
    std::string dir;
    CPreferences prefs;
};

void BM_SaveGeneratorSettings(benchmark::State& state) {
    ScratchStore store;
    GeneratorSettings settings;
    int32_t level = 0;
    for (auto _ : state) {
        settings.m_genAtt[0] = -(level++ % 100);  // a changed value, as after a slider move
        SaveGeneratorSettings(store.prefs, settings);
    }
}
BENCHMARK(BM_SaveGeneratorSettings)->Unit(benchmark::kMillisecond);

// The same 23 values written one by one, each reaching the file before the next.
void BM_SaveGeneratorSettingsValueByValue(benchmark::State& state) {
    ScratchStore store;
    GeneratorSettings settings;
    int32_t level = 0;
    for (auto _ : state) {
        settings.m_genAtt[0] = -(level++ % 100);
        for (int t = 0; t < kGenTones; ++t) {
            store.prefs.WriteInt(GenValueName("GEN_FREQ%d", t).text,
                                 static_cast<int32_t>(settings.m_genFreq[t]));
            store.prefs.WriteInt(GenValueName("GEN_FREQ_SCALE%d", t).text, settings.m_genScale[t]);
            store.prefs.WriteInt(GenValueName("GEN%d_OUT_MODE", t).text, settings.m_genOutMode[t]);
            store.prefs.WriteInt(GenValueName("GEN%d_WAVEFORM", t).text, settings.m_genWaveform[t]);
        }
        store.prefs.WriteInt("GEN4_OUT_MODE", settings.m_genOutMode[kGenNoise]);
        for (int i = 0; i < kGenLevels; ++i)
            store.prefs.WriteInt(GenValueName("GEN_FREQ_ATT%d", i).text, settings.m_genAtt[i]);
    }
}
BENCHMARK(BM_SaveGeneratorSettingsValueByValue)->Unit(benchmark::kMillisecond);

}  // namespace
