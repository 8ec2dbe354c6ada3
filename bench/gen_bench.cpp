// The synthesis engine: a wave-table rebuild (GUI thread, on every slider move) and the frame path
// (output thread, once per frame).
#include <benchmark/benchmark.h>

#include <memory>

#include "gen/generator_settings.h"
#include "gen/wavgen.h"

namespace {

struct Engine {
    explicit Engine(double rate) {
        BuildRoundedTable(settings->m_roundedTable);
        BuildTemperedTable(settings->m_temperedTable);
        gen = std::make_unique<CWavGen>(*settings);
        gen->BuildHarmonicTables();
        gen->Prepare(rate);
    }
    std::unique_ptr<GeneratorSettings> settings = std::make_unique<GeneratorSettings>();
    std::unique_ptr<CWavGen> gen;
};

// Arguments: waveform, frequency in Hz, output rate. Every iteration rebuilds the table.
void BM_RefreshTone(benchmark::State& state) {
    const double rate = static_cast<double>(state.range(2));
    Engine e(rate);
    e.settings->m_genWaveform[0] = static_cast<int32_t>(state.range(0));
    e.settings->m_genFreq[0] = static_cast<double>(state.range(1));
    e.settings->m_gen20kFilter = 1;
    for (auto _ : state) {
        e.gen->m_lastWave[0] = CWavGen::kInvalid;
        e.gen->RefreshTone(0);
        benchmark::ClobberMemory();
    }
}

// Four tones, one on each routing, and pink noise through the 20 kHz low-pass of the rate; the output's
// dither and rounding to 16 bits off or on.
void BM_NextFrame(benchmark::State& state) {
    constexpr int kFrames = 4096;
    const double rate = static_cast<double>(state.range(0));
    Engine e(rate);
    GeneratorSettings& s = *e.settings;
    const int32_t modes[kGenTones] = {kOutLeft, kOutRight, kOutBoth, kOutOpposite};
    for (int t = 0; t < kGenTones; ++t) {
        s.m_genScale[t] = kScaleLinear;
        s.m_genFreq[t] = 440.0 * (t + 1) + 3.0;
        s.m_genWaveform[t] = t + 1;
        s.m_genOutMode[t] = modes[t];
        s.m_genAtt[t] = -12;
    }
    s.m_genOutMode[kGenNoise] = kOutBoth;
    s.m_genAtt[kGenNoise] = -12;
    s.m_genAtt[kGenGlobal] = -6;
    s.m_genPinkNoise = 1;
    s.m_gen20kFilter = 1;
    UpdateGenLevels(s);
    e.gen->RefreshAllTones();
    e.gen->SetDither(state.range(1) != 0);
    e.gen->SetOutputBits(16);
    for (auto _ : state) {
        double sum = 0.0;
        for (int i = 0; i < kFrames; ++i) {
            const GenFrame f = e.gen->NextFrame();
            sum += f.left + f.right;
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * kFrames);
}

}  // namespace

BENCHMARK(BM_RefreshTone)
    ->ArgNames({"wave", "hz", "rate"})
    ->Args({kWaveSquare, 20, 96000})
    ->Args({kWaveSaw, 20, 96000})
    ->Args({kWaveSquare, 1000, 44100})
    ->Args({kWaveSine, 1000, 48000})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_NextFrame)->ArgNames({"rate", "dither"})->ArgsProduct({{44100, 96000, 192000}, {0, 1}});
