// What streaming costs the machine: the generator (four tones and pink noise with the 20 kHz filter)
// played to the virtual output, feeding the analysis rings in the log layout. Every thread of the
// process counts (the output thread, the device thread, the tap); CPU time over real time is the
// fraction of one core that streaming takes.
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <thread>

#include "audio/wave.h"
#include "gen/freq_scale.h"
#include "platform/audio_devices.h"

namespace {

void BM_StreamGenerator(benchmark::State& state) {
    const int rate = static_cast<int>(state.range(0));
    AnalysisSettings analysis;
    analysis.m_channels = 2;
    analysis.m_bits = 24;
    analysis.m_logFreqScale = 1;
    auto settings = std::make_unique<GeneratorSettings>();
    BuildRoundedTable(settings->m_roundedTable);
    BuildTemperedTable(settings->m_temperedTable);
    const double frequencies[kGenTones] = {997.0, 2500.0, 40.0, 7000.0};
    const int32_t routes[kGenTones] = {kOutLeft, kOutRight, kOutBoth, kOutOpposite};
    for (int t = 0; t < kGenTones; ++t) {
        settings->m_genScale[t] = kScaleLinear;
        settings->m_genFreq[t] = frequencies[t];
        settings->m_genWaveform[t] = t;
        settings->m_genOutMode[t] = routes[t];
        settings->m_genAtt[t] = -20;
    }
    settings->m_genOutMode[kGenNoise] = kOutBoth;
    settings->m_genAtt[kGenNoise] = -30;
    settings->m_genPinkNoise = 1;
    settings->m_gen20kFilter = 1;
    UpdateGenLevels(*settings);
    auto gen = std::make_unique<CWavGen>(*settings);
    gen->BuildHarmonicTables();
    gen->Prepare(rate);
    gen->RefreshAllTones();  // as the generator's Start does: increments for the prepared tables

    auto fft = std::make_unique<Cfft>();
    auto wave = std::make_unique<CWave>(analysis, *fft);
    Relaxed<int32_t> running{1}, active{1};
    wave->ConnectGenerator(gen.get(), &running, &active);
    wave->m_numOutDevices = static_cast<int32_t>(AudioOutDeviceCount()) + 1;
    wave->m_outBits = 24;
    wave->m_outRate = rate;
    wave->m_outDevice = static_cast<int32_t>(AudioOutDeviceCount()) - 1;  // the virtual output
    if (wave->OpenOutput(24, wave->m_outDevice, rate) != kAudioOk) {
        state.SkipWithError("the virtual output did not open");
        return;
    }
    wave->StartOutput();
    std::this_thread::sleep_for(std::chrono::milliseconds(300));  // past the priming
    for (auto _ : state)
        std::this_thread::sleep_for(std::chrono::seconds(1));
    wave->StopOutputThread();
    wave->CloseOutput();
    state.counters["watchdog"] = static_cast<double>(uint32_t{wave->m_watchdogReopens});
}

}  // namespace

BENCHMARK(BM_StreamGenerator)
    ->Arg(192000)
    ->Arg(48000)
    ->MeasureProcessCPUTime()
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);
