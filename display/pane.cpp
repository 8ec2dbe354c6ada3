/*
 * Keeps the pane's two images and its display state consistent between paints. A paint copies the
 * cached sheet into the pane surface, draws over it and records the touched area; later paints may
 * rely on the pane being the sheet plus that area only while both image buffers are still the
 * recorded ones. Resetting, zooming and range queries work on the same members, and a discarded
 * sheet image is the signal to rebuild it.
 */
#include "display/pane.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "display/drawing_objects.h"
#include "display/glyph_cells.h"
#include "display/range_list.h"

CSpectrumPane::CSpectrumPane(CVarnelApp& app) : m_app(app) {
    std::fill(std::begin(m_candidateList), std::end(m_candidateList), -1);
    BuildNoiseKernel();
}

// Defined here because the header only forward-declares GlyphCells, and destroying the unique_ptr
// to it needs the complete type.
CSpectrumPane::~CSpectrumPane() = default;

const char* CSpectrumPane::RangeListText(int index) const {
    if (m_rangeList != nullptr) return m_rangeList->RangeListText(index);
    return RangeListEntry(m_app.m_sampleRate, index);
}

int CSpectrumPane::RangeListCurrent() const {
    if (m_rangeList != nullptr) return m_rangeList->RangeListCurrent();
    // With no first entry for this rate there is nothing to select, hence -1.
    if (RangeListEntry(m_app.m_sampleRate, 0) == nullptr) return -1;
    return RangeListSelection(m_app.m_downSampling, m_app.m_logFreqScale != 0);
}

// Without a window's list the pane's answer always stands as after a refill: nothing to do.
void CSpectrumPane::FillRangeList(int rate) {
    if (m_rangeList != nullptr) m_rangeList->FillRangeList(rate);
}

void CSpectrumPane::ResetDisplay() {
    m_blitSheet = true;
    m_floorRestart = true;
    m_labelsShown = 0;
    // Lies below m_floorMin, but with m_floorRestart set the next flat floor replaces it instead
    // of being blended with it.
    m_flatFloor = 100;
    m_nbPeakLabels = 0;
    m_zoomIndex = 0;
    ClearDisplayState();
    m_floorMin = 160;
    BuildNoiseKernel();
}

void CSpectrumPane::ClearDisplayState() {
    m_shown.Reset();
    m_hold.Reset();
    m_markers.Clear();
    std::fill(std::begin(m_candidateList), std::end(m_candidateList), -1);
    std::fill(std::begin(m_column), std::end(m_column), ColumnLevel{});
    std::fill(std::begin(m_candidate), std::end(m_candidate), PeakCandidate{});
    std::fill(std::begin(m_noiseFloor), std::end(m_noiseFloor), 0);
    std::fill(std::begin(m_peak), std::end(m_peak), SpectrumPeak{});
    std::fill(std::begin(m_labelAnchor), std::end(m_labelAnchor), QPoint());
    std::fill(std::begin(m_labelPos), std::end(m_labelPos), QPoint());
    std::fill(std::begin(m_labelBitmap), std::end(m_labelBitmap), QImage());
    std::fill(std::begin(m_zoomButton), std::end(m_zoomButton), QImage());
    // Empty rectangles match no press, since x < right fails at 0 even for a position clamped to
    // 0.
    std::fill(std::begin(m_zoomRect), std::end(m_zoomRect), PaneRect{});
    const int32_t zooms[kZoomSteps] = {1, 2, 5, 10, 20, 50};
    std::copy(std::begin(zooms), std::end(zooms), m_ampZoom);
}

// Presses left of or above the pane count as on its edge.
int CSpectrumPane::ZoomButtonAt(QPoint pos) const {
    if (m_sheetSurface.isNull()) return -1;
    const int x = std::max(0, pos.x()), y = std::max(0, pos.y());
    for (int i = 0; i < kZoomSteps; ++i) {
        const PaneRect& r = m_zoomRect[i];
        // Right and bottom are exclusive, so buttons sharing an edge never both match.
        if (x >= r.left && x < r.right && y >= r.top && y < r.bottom) return i;
    }
    return -1;
}

bool CSpectrumPane::SelectZoom(int index) {
    if (index == m_zoomIndex) return false;
    m_zoomIndex = index;
    m_sheetSurface = QImage();
    m_floorRestart = true;
    return true;
}

int CSpectrumPane::Zoom() const {
    // The stored index is not checked when selected, so it is limited here: 9 reads entry 5, a
    // zoom of 50.
    return m_ampZoom[std::clamp(m_zoomIndex, 0, kZoomSteps - 1)];
}

const double* CSpectrumPane::Spectrum(int index) const {
    // Otherwise the pointer leads into the engine's own buffers, which the timer thread writes, so
    // the caller must hold the spectrum lock for as long as it reads.
    if (m_shown.Averaging() != kAverageOff || m_frozen || m_redrawing)
        return m_shown.Spectrum(std::clamp(index, 0, ShownSpectra::kSpectra - 1));
    const Cfft& fft = m_app.m_fft;
    switch (index) {
        case 1:
            return fft.m_specDiv4;
        case 2:
            return fft.m_specDiv16;
        default:
            return fft.m_specFull;
    }
}

bool CSpectrumPane::CreatePaneSurface() {
    // Cleared before the early returns, so a failed creation also leaves no claim about the pane's
    // content.
    m_drawnKnown = false;
    if (m_paneWidth <= 0 || m_paneHeight <= 0) return false;
    m_surfaceHost.BeforeWriting();
    m_paneSurface = QImage();  // gone before its successor is made: a shared one gives back its memory
    m_paneSurface = m_surfaceHost.NewSurface(m_paneWidth, m_paneHeight);
    if (m_paneSurface.isNull()) return false;
    m_paneSurface.fill(SharedDrawingObjects().m_brushes[kSlotBackground].color());
    return true;
}

// Both surfaces have the same size and format, so the copy is one block of memory.
void CSpectrumPane::CopySheetToPane() {
    m_surfaceHost.BeforeWriting();
    m_drawnKnown = false;
    if (m_sheetSurface.isNull() || m_paneSurface.isNull()) return;
    // The sheet covers every bar and hold trace, so their records must be emptied too.
    m_barOnPane.assign(m_paneSurface.width(), 0);
    ForgetHoldTrace();
    m_changed.Reset(m_paneSurface.width(), m_paneSurface.height());
    m_changed.AddAll();
    if (m_sheetSurface.size() == m_paneSurface.size() && m_sheetSurface.format() == m_paneSurface.format()) {
        std::memcpy(m_paneSurface.bits(), m_sheetSurface.constBits(),
                    static_cast<size_t>(m_sheetSurface.sizeInBytes()));
        // An empty record makes NoteDrawn add no area and just store the buffer addresses; it must
        // follow bits() above, which can move a shared image to a new buffer.
        m_drawn.Reset(m_paneSurface.width(), m_paneSurface.height());
        NoteDrawn();
        m_drawnKnown = true;
        return;
    }
    // Images that differ in size or format go through the painter, and m_drawnKnown stays false.
    QPainter painter(&m_paneSurface);
    painter.drawImage(0, 0, m_sheetSurface);
}

// After a drawing: its area has changed, and the buffers it lies in are remembered.
void CSpectrumPane::NoteDrawn() {
    m_changed.Merge(m_drawn);
    // constBits never detaches a shared image, so taking the address does not change it.
    m_drawnPaneBits = m_paneSurface.constBits();
    m_drawnSheetBits = m_sheetSurface.constBits();
}

bool CSpectrumPane::PaneHoldsSheetAndDrawn() const {
    return m_drawnKnown && !m_paneSurface.isNull() && !m_sheetSurface.isNull() &&
           m_paneSurface.constBits() == m_drawnPaneBits && m_sheetSurface.constBits() == m_drawnSheetBits;
}

QRegion CSpectrumPane::TakeChangedRegion() {
    const QRegion region = m_changed.Region();
    m_changed.Clear();
    return region;
}

void CSpectrumPane::TakeChanged(PaneDamage& changed) {
    // The swap hands the record over without copying it; the caller's old content lands in
    // m_changed and is wiped by the Reset.
    std::swap(changed, m_changed);
    m_changed.Reset(m_paneSurface.width(), m_paneSurface.height());
}
