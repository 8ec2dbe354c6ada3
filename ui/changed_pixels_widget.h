#pragma once
// A widget that shows a surface kept up to date elsewhere and paints nothing of its own. What changed
// on the surface is repainted at once: the window system is asked for a few rectangles round it, but
// only the changed pixels are copied into the window's backing store when the backing store is a plain
// image of the window that this paint alone writes; anything else (a scaled window, a covered widget,
// other areas waiting to be painted) copies the whole rectangles.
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
    // Paints that copied only the changed pixels, for tests.
    long ExactPaints() const { return m_exactPaints; }

  protected:
    // The area the event asks for, from source (the widget's size, 32 bits a pixel).
    void PaintFrom(const QPaintEvent& event, const QImage& source);

  private:
    bool CopyChangedPixels(QPainter& painter, const QRegion& asked, const QImage& source);

    const PaneDamage* m_changed = nullptr;  // during RepaintChanged
    QRegion m_changedRegion;
    long m_exactPaints = 0;
};
