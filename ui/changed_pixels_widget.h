#pragma once
// A widget that shows a surface kept up to date elsewhere and paints nothing of its own. What changed
// on the surface is repainted at once, as a few rectangles round it.
//
// On an X display the widget gets a window of its own and its rectangles go straight into it through
// shared memory (platform/x_window_put.h), past the toolkit's backing store: no wait for the display
// server before each paint, no second copy. Anywhere else (Wayland, the offscreen platform, a scaled
// screen, a server without shared memory) a paint copies its rectangles into the window's backing
// store, a row at a time, when the backing store is a plain image of the window, or goes through a
// painter. VARNEL_SHM_PUT=0 in the environment keeps to the backing store on X as well.
#include <QRegion>
#include <QWidget>
#include <memory>
#include <vector>

#include "platform/x_window_put.h"

class PaneDamage;
class QImage;
class QPainter;
class QPaintEvent;

class ChangedPixelsWidget : public QWidget {
  public:
    explicit ChangedPixelsWidget(QWidget* parent);
    ~ChangedPixelsWidget() override;

    void RepaintChanged(const PaneDamage& changed);
    // Paints that copied straight into the backing store, for tests.
    long DirectPaints() const { return m_directPaints; }
    // Rectangles put straight into the widget's own X window, for tests.
    long WindowPuts() const { return m_windowPuts; }
    // Returns once the display server has taken every rectangle put into the widget's window.
    bool WindowUpToDate();

  protected:
    // The surface the widget shows (its size, 32 bits a pixel); null while there is none.
    virtual const QImage& ShownSurface() const = 0;
    // The area the event asks for, from source (the shown surface).
    void PaintFrom(const QPaintEvent& event, const QImage& source);
    // None while the widget puts its pixels into its own window: Qt then leaves its painting to us.
    QPaintEngine* paintEngine() const override;

  private:
    bool CopyStraight(QPainter& painter, const QRegion& asked, const QImage& source);
    bool StartWindowPut();
    bool PutIntoWindow(const QRegion& region);
    void StopWindowPut();

    long m_directPaints = 0;
    long m_windowPuts = 0;
    std::unique_ptr<XWindowPut> m_put;
    std::vector<XWindowPut::Rect> m_putRects;
    bool m_putTried = false;
};
