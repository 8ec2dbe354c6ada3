#pragma once
// The analysis path's fourth-order high-pass filter: a Bessel or Butterworth design (3.01 dB down at
// the cut-off, unity gain at Nyquist) and its per-sample step. There is one filter in the program.
#include <cstdint>

enum HighPassFamily : int32_t { kHighPassBessel = 1, kHighPassButterworth = 2 };

// Number of entries of the high-pass list: 0 is "No Filtering", 1..15 the cut-offs.
inline constexpr int kHighPassChoices = 16;

struct HighPassState {
    double inputGain;         // 1 / |H(-1)|: unity gain at the Nyquist frequency
    double feedback[4];       // entry k multiplies the output that is 4 - k samples old
    double inputHistory[5];   // last five scaled inputs, index 4 the newest
    double outputHistory[5];  // last five outputs, index 4 the newest
};

// The program's one filter. The step runs on the thread feeding the analysis tap, inside its block
// (see AnalysisLock); a redesign replaces it whole under that lock.
extern HighPassState g_highPassState;

// One step of the filter: numerator (1 - z^-1)^4, denominator from the design. Writer thread.
double FilterHighPassSample(double x);

// Designs the filter for a family (1 Bessel, 2 Butterworth; anything else does nothing), a cut-off and
// a sampling rate, through the designer's word list. GUI thread.
void DesignHighPass(int family, double cutoffHz, double sampleRateHz);

// The designer proper: reads option words ("-Be"/"-Bu", "-Hp", "-o" ORDER, "-a" ALPHA; the list ends
// with a null entry), designs, installs gain and feedback and clears both histories. Only what the
// filter step can run is installed: a high-pass of order 4 with 0 < alpha < 0.5; any other request
// leaves the filter as it was. GUI thread.
void RunFilterDesigner(const char* const* words);

// Cut-off in hertz of entry index of the high-pass list, 0 for "No Filtering" or an unknown entry.
int HighPassCutoffHz(int index);
