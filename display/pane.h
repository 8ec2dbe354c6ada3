#pragma once
// The spectrum pane of the main window, without the window: a fixed sheet (axes, grid, texts) cached in
// one image, and per spectrum a second image, the pane surface, with the sheet copied in and the curve,
// noise floor, peak marks and peak labels drawn on top. The main window holds one, runs OnPaint in its
// paint handler and shows m_paneSurface; the command-line tool renders it to a PNG file.
//
// Plot geometry: plot column c is drawn at x = m_plotLeft + c (bars one pixel further right), display
// value 0 at y = m_paneHeight - m_plotBottom - 1, one pixel per display unit (a quarter decibel).
//
// Everything here runs on the GUI thread. The spectra it reads are written by the acquisition tick on
// the timer thread; every read holds the application's m_spectrumLock, so a paint the tick did not ask
// for (a window uncovered) never sees a spectrum half written.
#include <QImage>
#include <QPainter>
#include <QPoint>
#include <QRegion>
#include <QString>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/app.h"
#include "display/log_bin_columns.h"
#include "display/pane_damage.h"
#include "display/range_list.h"
#include "display/sheet_columns.h"
#include "display/sheet_cursor.h"
#include "display/surface_host.h"
#include "display/trace_average.h"

class BarPainter;
class GlyphCells;

inline constexpr int kPaneColumns = 1024;  // column records; at most 939 are drawn
inline constexpr int kLogColumns = 939;
inline constexpr int kFirstLogPeakColumn = 2;  // the log layout looks for peaks from this column on
inline constexpr int kMaxPeaks = 20;
inline constexpr int kMaxPeakLabels = 16;
inline constexpr int kZoomSteps = 6;
inline constexpr int kNoiseKernelTaps = 128;
inline constexpr int kLabelWidth = 53, kLabelHeight = 24;
inline constexpr int kZoomButtonWidth = 25, kZoomButtonHeight = 13;
inline constexpr int kCandidateExcess = 24;  // 6 dB above the floor makes a peak candidate
inline constexpr int kMaxBarHeight = 540;

// One plot column: the level of the strongest bin that falls on it.
struct ColumnLevel {
    double value = 0.0;    // display units (quarter decibels, 0 = -130 dB)
    int32_t height = 0;    // value rounded: the bar height in pixels
    int32_t bin = 0;       // the FFT bin that gave the level
    int32_t spectrum = 0;  // 0 full rate, 1 divided by 4, 2 divided by 16
};

struct PeakCandidate {
    int32_t excess = 0;  // height above the noise floor; 0 = no candidate
    int32_t bin = 0;
    int32_t spectrum = 0;
};

struct SpectrumPeak {
    double level = 0.0;     // dB relative to full scale
    int32_t frequency = 0;  // Hz, as the label shows it
    int32_t column = 0;
    int32_t height = 0;        // pixels (display units), the interpolated level rounded
    double frequencyHz = 0.0;  // the interpolated frequency before rounding
};

struct PaneRect {
    int32_t left = 0, top = 0, right = 0, bottom = 0;
};

// Log-parabolic interpolation round bin k of a display-scale spectrum of half bins: the fractional
// offset of the true peak (into *delta) and its level in display units (returned). Exact for the
// Gaussian window, whose log spectrum is a parabola.
double InterpolatePeakBin(const double* spectrum, int k, int half, double* delta);

// The top of the peak that bin k of spectrum[0..half-1] lies on: steps to the higher neighbour while
// one is higher. A candidate column can hold a bin beside the top (a sloping floor, a merged run, two
// bins of one column rounding alike); the parabola needs the top bin and its own neighbours.
int ClimbToPeakBin(const double* spectrum, int k, int half);

// The level line of a peak label: "-20.5dB", whole decibels at -100 dB and below ("-104dB"), or in the
// linear amplitude scale the amplitude relative to full scale ("0.500").
void PeakLevelText(double level, bool linearAmp, char* text, int size);

// The text of a frequency label: "999Hz", "2KHz", "1.5K", "1.25K". At most 31 characters.
void FreqLabelText(double freqHz, char* text, int size);

class CSpectrumPane {
  public:
    explicit CSpectrumPane(CVarnelApp& app);
    ~CSpectrumPane();
    CSpectrumPane(const CSpectrumPane&) = delete;
    CSpectrumPane& operator=(const CSpectrumPane&) = delete;

    // ---- Paint ----
    // The main window's paint without the window: brings m_paneSurface up to date (creating it and the
    // sheet when missing, drawing a new spectrum when the tick left one) and returns true when it
    // holds a picture to show; false when painting is off or a surface could not be made.
    bool OnPaint();
    // The pane as it shows the current spectra, written to a PNG file; false when it cannot be drawn or
    // written. For the command-line tool and for looking at results.
    bool SavePanePng(const QString& path);
    // The part of m_paneSurface that changed since the last call (everything at first); the window
    // repaints only that.
    QRegion TakeChangedRegion();
    // The same as a record of pixel columns and rectangles, swapped into changed.
    void TakeChanged(PaneDamage& changed);

    // ---- Display state ----
    // As in a new window: no labels, zoom x1, the floors restarted, nothing averaged, held or marked,
    // the sheet copied in at the next paint, the noise kernel rebuilt.
    void ResetDisplay();
    // The records of the spectrum last drawn emptied (columns, candidates, floor, peaks, labels, zoom
    // buttons), and the averages, the hold and the markers with them.
    void ClearDisplayState();
    // The zoom button drawn at pane position pos (the linear amplitude scale's sheet), -1 for none.
    int ZoomButtonAt(QPoint pos) const;
    // Zoom step index from the next paint on, which rebuilds the sheet; false when it was already
    // the zoom.
    bool SelectZoom(int index);

    // ---- Curve, noise floor and peaks ----
    // Draws the current spectra over the sheet into m_paneSurface (nothing when it does not exist); in
    // the logarithmic layout runs DrawLogSpectrum.
    void DrawSpectrum();
    void DrawLogSpectrum();
    // Fills m_noiseFloor[0..columns] from the column envelope.
    void ComputeNoiseFloor(int columns);
    // Lists the candidate columns of firstColumn..lastColumn in m_candidateList, strongest first,
    // thinned to one per peak; returns how many are kept (at most kMaxPeaks).
    int SelectPeaks(int firstColumn, int lastColumn);
    // Refines the first count listed candidates into m_peak; returns how many are kept.
    int InterpolatePeaks(int count);
    void BuildNoiseKernel();

    // ---- Peak labels ----
    // Labels the first count peaks of m_peak (reordered by column) on surface.
    void DrawPeakLabels(QImage& surface, int count);

    // ---- Sheet ----
    // Builds m_sheetSurface for the current settings and sets the plot geometry; 1 on success, 0 when
    // the surface cannot be made.
    int BuildSheet();
    int BuildLogSheet();
    // The label of frequency freqHz at (x + 2, H - a), centred, top-aligned.
    void DrawFreqLabel(QPainter& surface, int x, int a, double freqHz);
    // The six linear-amplitude zoom buttons, from base {x, distance from the pane bottom}; records
    // m_zoomRect.
    void DrawZoomButtons(QPainter& surface, QPoint base);

    // ---- Averaging, peak hold and freeze (display/pane_shown.cpp) ----
    // Each takes effect from the next spectrum drawn; RedrawShown shows it at once.
    void SetAveraging(int averaging);
    void SetPeakHold(bool on);
    // While frozen the pane keeps drawing the spectrum it holds, whatever the engine computes.
    void SetFrozen(bool on);
    // Draws the spectrum the pane holds again, taking nothing new from the engine: after a change of
    // what is drawn around the curve (the hold, the markers) or of the sheet while frozen.
    void RedrawShown();

    // ---- Pointer readout and markers (display/pane_cursor.cpp), on the spectrum last drawn ----
    // The frequency that pane x lies on, nothing outside the plot's columns.
    std::optional<double> FrequencyAt(int x) const;
    // The reading at pane position pos: the frequency under it and the level there; nothing outside
    // the plot or before a spectrum was drawn.
    std::optional<SpectrumReading> ReadAt(QPoint pos) const;
    // A click at pos: the next marker goes on the drawn peak nearest to it (on the frequency under it
    // when no peak is drawn); false when pos lies outside the plot.
    bool PlaceMarker(QPoint pos);
    void ClearMarkers();
    // A marker's reading: the drawn peak it stands on, or the level at its frequency.
    std::optional<SpectrumReading> MarkerReading(int marker) const;
    // The readout line for the pointer at pos (nothing: the pointer is off the sheet) and the markers.
    std::string ReadoutText(const std::optional<QPoint>& pos) const;

    // ---- The frequency-range list the sheet reads its top frequency from ----
    // The list of the window that shows the pane (null: the pane answers as that list stands for the
    // analysed rate and the current D and layout). The list outlives the pane's use of it.
    void SetRangeList(RangeListView* list) { m_rangeList = list; }
    const char* RangeListText(int index) const;
    int RangeListCurrent() const;
    void FillRangeList(int rate);

    CVarnelApp& m_app;

    // Surfaces: a null image is an absent surface; discarding m_sheetSurface makes the next paint
    // rebuild it. Both are RGB32, m_paneWidth x m_paneHeight.
    QImage m_paneSurface;
    QImage m_sheetSurface;
    // Where the pane surface's pixels come from (display/surface_host.h).
    SurfaceHost m_surfaceHost;
    bool m_paintEnabled = true;  // the window's painting-enabled flag
    bool m_blitSheet = true;     // the next paint copies the sheet into the pane

    // Plot geometry, set by the sheet builders.
    int32_t m_paneWidth = 1028, m_paneHeight = 582;
    int32_t m_plotLeft = 50, m_plotBottom = 25;
    int32_t m_plotColumns = 939;
    int32_t m_rangeHz = 0;     // top of the plot, from the frequency-range list
    double m_colsPerHz = 0.0;  // linear layout: plot columns per hertz
    int32_t m_minFreqHz = 20;  // lowest analysed frequency

    // Settings of the main window.
    int32_t m_dynNoiseFloor = 1;  // "Dynamic Noise Floor"
    int32_t m_nbPeakLabels = 4;   // "Nb of Peak Labels", 0..16 (a larger stored value labels up to 20)
    int32_t m_zoomIndex = 0;
    int32_t m_ampZoom[kZoomSteps] = {1, 2, 5, 10, 20, 50};

    // Column envelope and peak search, rebuilt for each spectrum.
    ColumnLevel m_column[kPaneColumns];
    int32_t m_noiseFloor[kPaneColumns] = {};
    PeakCandidate m_candidate[kPaneColumns];
    int32_t m_candidateList[kPaneColumns];
    double m_noiseKernel[kNoiseKernelTaps] = {};
    double m_noiseWeightFrom[kNoiseKernelTaps / 2 + 1] = {};  // the kernel's taps t..127 summed, per t
    int32_t m_floorMin = 160;    // -90 dB: the floor never lies lower
    int32_t m_flatFloor = 100;   // running flat floor, carried from spectrum to spectrum
    bool m_floorRestart = true;  // the flat floor restarts at the next spectrum
    int32_t m_firstColumn = 0;
    SpectrumPeak m_peak[kMaxPeaks];
    int32_t m_peakCount = 0;  // peaks of the last drawn spectrum in m_peak
    int32_t m_labelsShown = 0;
    int32_t m_barHeight[kPaneColumns] = {};  // of the spectrum being drawn, columns m_barFirst..m_barLast
    int32_t m_barFirst = 0, m_barLast = -1;

    // Peak labels: a 53 x 24 image per slot, made the first time the slot is used, and the places.
    QImage m_labelBitmap[kMaxPeaks];
    // What each slot's image shows: a peak's frequency, the amplitude scale and the level's text, with
    // the bits of the last level that gave that text.
    struct LabelShown {
        int frequency = 0;
        bool linear = false, valid = false;
        uint64_t levelBits = 0;
        char levelText[24] = {};
    };
    LabelShown m_labelShown[kMaxPeaks];
    long m_labelsRendered = 0;  // label images made, for tests
    QPoint m_labelAnchor[kMaxPeaks];
    QPoint m_labelPos[kMaxPeaks];
    // Per label slot, the last leader line drawn: its ends, the pixels of its area before and after.
    struct LeaderMemo {
        QPointF from, to;
        QImage before, after;
    };
    LeaderMemo m_leaderMemo[kMaxPeaks];
    long m_leaderCopies = 0;  // lines taken from their memo, for tests
    int32_t m_labelRestarts = 0;  // restarts the last label layout needed
    int32_t m_labelsMoved = 0;    // labels the last layout moved off another box or the zoom buttons

    // Zoom buttons: 25 x 13 images and where each was last drawn (pane coordinates).
    QImage m_zoomButton[kZoomSteps];
    PaneRect m_zoomRect[kZoomSteps];

    // The spectra drawn (averaged when asked) and the peak hold over their columns.
    ShownSpectra m_shown;
    ColumnHold m_hold;
    bool m_peakHold = false;
    bool m_frozen = false;
    SpectrumMarkers m_markers;

  private:
    RangeListView* m_rangeList = nullptr;

    bool CreatePaneSurface();
    bool CreateSheetSurface();
    void CopySheetToPane();
    void PutBarsOnSheet();
    // Puts rows of a pane column back to the sheet's and the new bars' pixels (after PutBarsOnSheet).
    BarPainter MakeBarPainter();
    void NoteDrawn();
    bool PaneHoldsSheetAndDrawn() const;
    void ReadRange(bool firstEntry);
    void BuildSheetLayers(int axisX, bool logLayout);
    void DrawAmplitudeScale(QPainter& surface, int axisX, int zoomDistance);
    void DrawLinearFrequencyScale(QPainter& surface, int axisX);
    void DrawLogFrequencyScale(QPainter& surface);

    int Zoom() const;
    // The spectrum the curve and the peaks are drawn from: the engine's own while nothing is averaged
    // or held still, otherwise the pane's copy.
    const double* Spectrum(int index) const;
    // Under the spectrum lock: the engine's first `used` spectra into m_shown, unless frozen or
    // redrawing.
    void TakeShownSpectra(int used);
    bool TakesNewSpectrum() const;
    // After the column envelope: the hold raised over columns first..last; then its trace drawn.
    void RaiseHold(int first, int last);
    void DrawHoldTrace(int first, int last);
    // The hold trace's rows in each pixel column into m_holdRows (none where nothing is held).
    void MeasureHoldTrace(int first, int last);
    // The pane holds no hold trace (after a whole copy of the sheet).
    void ForgetHoldTrace();
    // The markers as thin lines over the curve, each with its letter at the top.
    void DrawMarkers();
    // The drawn spectrum that holds frequencyHz, its bin width and the level there in display units.
    std::optional<double> LevelAt(double frequencyHz, double* binHz) const;
    // The drawn peak within half a bin of frequencyHz, -1 for none.
    int PeakAt(double frequencyHz, double binHz) const;
    void ClearColumns();
    void BuildColumnEnvelope(int firstColumn, int n);
    void KeepStrongestOfColumns(const double* spectrum, int firstBin, int n);
    void StitchLogColumns(int n);
    int KeepStrongestOfRun(const double* s, int spectrum, int x1, int k, int last, int* widest);
    bool SpreadBin(const double* s, int k, int spectrum, int x1, int x2, int half, int* widest);
    void FindCandidates(int firstColumn, int lastColumn);
    void MeasureBars(int firstColumn, int lastColumn, int peaks);
    void DrawFloorLine(int firstColumn, int lastColumn);
    void FinishSpectrum(int peaks);
    int PeakColumn(double bins, double frequencyHz) const;

    void RenderLabel(int slot, const SpectrumPeak& peak, int* anchorHeight);
    void SeparateFromEachOther(int count);
    void NoteLabelsDrawn(int count);
    QRect LeaderArea(int slot) const;
    void DrawLeaders(QImage& surface, int count);

    std::unique_ptr<GlyphCells> m_labelGlyphs;  // black on the label colour, made at first use

    // What the last spectrum drew over the sheet, and whether the pane holds exactly the sheet plus
    // that: known after a whole copy of the sheet, forgotten when either surface is made anew, and
    // checked against the buffers' addresses in case a surface was replaced from outside.
    PaneDamage m_drawn;
    SheetColumns m_sheetColumns;    // the sheet's distinct columns down to the baseline
    LogBinColumns m_logBinColumns;  // the logarithmic layout's column of every bin
    std::vector<int> m_markHeight;  // per pixel column, the peak mark standing there (0: none)
    std::vector<int> m_barOnPane;   // per pixel column, the height of the bar the pane shows there
    std::vector<int> m_barTop;      // per pixel column, the top row of the new bar (below the baseline: none)
    std::vector<PaneDamage::Rows> m_barMoved;  // per pixel column, the rows between the old and new tops
    // The hold trace stays on the pane like the bars: per pixel column, the rows it was drawn over
    // (before the bars' tops clipped it), the rows of the new one, and the rows PutBarsOnSheet put back
    // (kept only while a trace stands on the pane).
    std::vector<PaneDamage::Rows> m_holdOnPane;
    std::vector<PaneDamage::Rows> m_holdRows;
    std::vector<PaneDamage::Rows> m_repainted;
    bool m_holdShown = false;  // some column of m_holdOnPane holds rows
    bool m_drawnKnown = false;
    const uchar* m_drawnPaneBits = nullptr;
    const uchar* m_drawnSheetBits = nullptr;
    PaneDamage m_changed;      // since the window last took it
    bool m_redrawing = false;  // RedrawShown runs: the spectrum drawn is the one held
};
