#pragma once
// A widget that shows a surface kept up to date elsewhere and paints nothing of its own. What changed
// on the surface is repainted at once, as a few rectangles round it. A paint copies its rectangles
// from the surface straight into the window's backing store, a row at a time, when the backing store
// is a plain image of the window; anything else (a scaled window, another kind of store) goes through
// a painter.
#include <QRegion>
#include <QWidget>

class PaneDamage;
class QImage;
class QPainter;
class QPaintEvent;

class ChangedPixelsWidget : public QWidget {
  public:
    explicit ChangedPixelsWidget(QWidget* parent);

    void RepaintChanged(const PaneDamage& changed);
    // Paints that copied straight into the backing store, for tests.
    long DirectPaints() const { return m_directPaints; }

  protected:
    // The area the event asks for, from source (the widget's size, 32 bits a pixel).
    void PaintFrom(const QPaintEvent& event, const QImage& source);

  private:
    bool CopyStraight(QPainter& painter, const QRegion& asked, const QImage& source);

    long m_directPaints = 0;
};
