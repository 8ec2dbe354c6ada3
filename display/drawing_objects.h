#pragma once
// The drawing objects every picture of the program shares: ten colour slots, each with a solid
// 1-pixel pen and a solid brush, and the text font, "Courier New" in a 7 x 14 pixel character cell
// (fontconfig resolves the family to its metric twin, Liberation Mono).
#include <QBrush>
#include <QColor>
#include <QFont>
#include <QPen>

// Slots and what they serve.
enum DrawingSlot : int {
    kSlotBackground = 0,  // pane and sheet background
    kSlotFloor = 1,       // noise-floor line, label frames
    kSlotLabel = 2,       // label background
    kSlotGrid = 3,        // major grid lines
    kSlotCurve = 4,       // spectrum curve, peak marks, scope trace
    kSlotSpare = 5,
    kSlotNone = 6,      // no pen, no brush
    kSlotFrame = 7,     // frames and axes
    kSlotAxisText = 8,  // brush: axis text background (zoom buttons)
    kSlotWhite = 9,
    kDrawingSlots = 10
};

inline constexpr int kFontCellWidth = 7;
inline constexpr int kFontCellHeight = 14;

class CDrawingObjects {
  public:
    // Needs a QGuiApplication (the font is matched on creation).
    CDrawingObjects();

    QPen m_pens[kDrawingSlots];
    QBrush m_brushes[kDrawingSlots];
    QFont m_hFont;          // fixed pitch, hinted to whole pixels, no antialiasing
    int m_fontAscent = 10;  // baseline below the top of the character cell
};

// GUI thread only: the program's one set, created at the first call.
const CDrawingObjects& SharedDrawingObjects();
