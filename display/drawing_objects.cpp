/*
 * Builds the shared pens, brushes and font from one colour table. The constructor fills every
 * slot, and SharedDrawingObjects hands out a single constant instance.
 */
#include "display/drawing_objects.h"

#include <QFontMetrics>

namespace {

struct SlotColours {
    QColor pen, brush;
};

// A row's position is its slot number, so the order must follow DrawingSlot. The empty row belongs
// to kSlotNone, whose colours the constructor never reads.
const SlotColours kSlots[kDrawingSlots] = {
    {{255, 245, 220}, {255, 245, 220}},
    {{0, 0, 240}, {0, 0, 240}},
    {{0, 235, 255}, {0, 235, 255}},
    {{235, 215, 190}, {235, 215, 190}},
    {{255, 0, 0}, {255, 0, 0}},
    {{255, 0, 128}, {255, 0, 128}},
    {{}, {}},
    {{128, 128, 128}, {128, 128, 128}},
    {{128, 128, 128}, {232, 232, 232}},
    {{255, 255, 255}, {255, 255, 255}},
};

}  // namespace

CDrawingObjects::CDrawingObjects() {
    for (int slot = 0; slot < kDrawingSlots; ++slot) {
        if (slot == kSlotNone) {
            m_pens[slot] = QPen(Qt::NoPen);
            m_brushes[slot] = QBrush(Qt::NoBrush);
            continue;
        }
        m_pens[slot] = QPen(kSlots[slot].pen, 1.0, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin);
        // A cosmetic pen stays one pixel wide even when the painter is scaled.
        m_pens[slot].setCosmetic(true);
        m_brushes[slot] = QBrush(kSlots[slot].brush);
    }
    // A 12-pixel em of this family gives the 14-pixel cell (ascent 10, descent 4); full hinting
    // rounds every advance to 7 pixels, so text columns fall on whole pixels.
    m_hFont = QFont(QStringLiteral("Courier New"));
    m_hFont.setPixelSize(12);
    m_hFont.setWeight(QFont::Thin);
    m_hFont.setFixedPitch(true);
    m_hFont.setStyleHint(QFont::TypeWriter);
    m_hFont.setStyleStrategy(QFont::NoAntialias);
    m_hFont.setHintingPreference(QFont::PreferFullHinting);
    // Measured last, because the ascent depends on the size and the other font settings made
    // above.
    m_fontAscent = QFontMetrics(m_hFont).ascent();
}

const CDrawingObjects& SharedDrawingObjects() {
    // Built at the first call rather than at program start, so the QGuiApplication can be created
    // before it.
    static const CDrawingObjects objects;
    return objects;
}
