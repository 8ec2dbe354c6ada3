#pragma once
// What the pane draws, taken from the FFT engine's spectra: a copy of the three display-scale spectra
// (quarter decibels, 0 = -130 dB), averaged in linear power over the last 4, 16 or 64 spectra or
// exponentially, and a per-column peak hold over what was drawn. The copy also keeps the picture
// still while the display is frozen, and the readout and the exports read it after the engine has
// moved on. No Qt: it works on plain arrays.
#include <array>
#include <cstdint>
#include <vector>

#include "dsp/fft.h"

// The averaging choices, in the order the menu lists and the store keeps them.
enum SpectrumAveraging : int32_t {
    kAverageOff = 0,
    kAverage4 = 1,
    kAverage16 = 2,
    kAverage64 = 3,
    kAverageExponential = 4,
};
inline constexpr int kSpectrumAveragingChoices = 5;
// Each new spectrum weighs this much in the exponential average (a time constant of 8 spectra).
inline constexpr double kExponentialWeight = 1.0 / 8.0;

// The spectra an average of the choice spans; 0 for off and for the exponential average.
int AveragedSpectra(int averaging);

class ShownSpectra {
  public:
    static constexpr int kSpectra = 3;  // full rate, divided by 4, divided by 16
    static constexpr int kHalf = kMaxFftLength / 2;

    ShownSpectra();

    // A new averaging choice starts the average again.
    void SetAveraging(int averaging);
    int Averaging() const { return m_averaging; }
    // Forgets every spectrum taken: the next one starts the average.
    void Reset();

    // Takes the first `used` spectra of half bins each (a change of either starts the average again)
    // into the average and the copy the pane draws.
    void Take(const double* const spectra[kSpectra], int used, int half);

    // The spectrum drawn: index 0, 1 or 2 as the engine's; zeros before the first Take.
    const double* Spectrum(int index) const { return m_shown[index].data(); }
    double* MutableSpectrum(int index) { return m_shown[index].data(); }
    int Half() const { return m_half; }
    // Spectra in the average now (1 when averaging is off, once one was taken; 0 before).
    int Count() const { return m_count; }

  private:
    void TakeRunning(const double* const spectra[kSpectra], int used, int span);
    void TakeExponential(const double* const spectra[kSpectra], int used);
    void SumAgain(int used, int span);

    int m_averaging = kAverageOff;
    int m_half = 0;
    int m_used = 0;
    int m_count = 0;
    int m_next = 0;  // the ring's slot for the next spectrum
    std::array<std::vector<double>, kSpectra> m_shown;
    std::array<std::vector<double>, kSpectra> m_power;  // running sum, or the exponential average
    std::vector<double> m_newPower;  // the spectrum being taken, as power
    std::vector<float> m_ring;  // the last spectra's powers, slot-major, made when an average needs it
};

// The highest level each plot column has shown since the hold started, in display units.
class ColumnHold {
  public:
    static constexpr int kColumns = 1024;
    void Reset();
    // Raises the held level of a column to level when that is higher.
    void Raise(int column, double level) {
        if (column < 0 || column >= kColumns) return;
        if (level > m_level[column]) m_level[column] = level;
        m_holds = true;
    }
    double Level(int column) const { return m_level[column]; }
    bool Holds() const { return m_holds; }

  private:
    std::array<double, kColumns> m_level{};
    bool m_holds = false;
};
