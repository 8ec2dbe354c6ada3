#pragma once
// A generator engine on settings of its own, with the scale and harmonic tables built as at start-up.
// The engine is built on reused memory, so that nothing a test sees comes from memory that happened to
// be zero.
#include <memory>

#include "gen/generator_settings.h"
#include "gen/wavgen.h"
#include "tests/support/on_dirty_memory.h"

struct GenRig {
    GenRig() {
        BuildRoundedTable(settings->m_roundedTable);
        BuildTemperedTable(settings->m_temperedTable);
        gen = MakeOnDirtyMemory<CWavGen>(*settings);
        gen->BuildHarmonicTables();
        gen->SetDither(false);  // the engine's own values, sample for sample; the dither has its own tests
    }

    // Tone t at f Hz, waveform w, routing mode, attenuation dB; the levels are derived again.
    void Tone(int t, double f, int32_t w, int32_t mode, int32_t db) {
        settings->m_genFreq[t] = f;
        settings->m_genWaveform[t] = w;
        settings->m_genOutMode[t] = mode;
        settings->m_genAtt[t] = db;
        UpdateGenLevels(*settings);
    }

    // Linear scale everywhere (so frequencies stay as given), prepared and refreshed at rate.
    void Start(double rate) {
        for (int t = 0; t < kGenTones; ++t)
            settings->m_genScale[t] = kScaleLinear;
        gen->Prepare(rate);
        gen->RefreshAllTones();
    }

    // The table tone t currently plays.
    const float* Table(int t) const { return gen->m_waveTables[t + kGenTones * gen->m_tableSel[t]]; }

    std::unique_ptr<GeneratorSettings> settings = std::make_unique<GeneratorSettings>();
    DirtyMemoryPtr<CWavGen> gen;
};
