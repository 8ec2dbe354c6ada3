#pragma once
// A widget that shows a surface kept up to date elsewhere and paints nothing of its own. What changed
// on the surface is repainted at once, as a few rectangles round it.
//
// On an X display the widget gets a window of its own and its rectangles go straight into it through
// shared memory (platform/x_window_put.h), past the toolkit's backing store: no wait for the display
// server before each paint. A surface made by NewSurface lives in that shared memory, so showing it
// copies nothing; any other surface is copied into a shared one first. Anywhere else (Wayland, the
// offscreen platform, a scaled screen, a server without shared memory) a paint copies its rectangles
// into the window's backing store, a row at a time, when the backing store is a plain image of the
// window, or goes through a painter. VARNEL_SHM_PUT=0 in the environment keeps to the backing store on
// X as well.
#include <QImage>
#include <QRegion>
#include <QWidget>
#include <memory>
#include <vector>

#include "display/surface_host.h"
#include "platform/x_window_put.h"

class PaneDamage;
class QPainter;
class QPaintEvent;

class ChangedPixelsWidget : public QWidget {
  public:
    explicit ChangedPixelsWidget(QWidget* parent);
    ~ChangedPixelsWidget() override;

    void RepaintChanged(const PaneDamage& changed);

    // A 32-bit surface of width x height for the widget to show: in memory the display server reads in
    // place where the widget puts into a window of its own, a plain image elsewhere.
    QImage NewSurface(int width, int height);
    // NewSurface and WindowUpToDate, for whoever draws the shown surface.
    SurfaceHost Host();
    // Returns once the display server has read every rectangle put into the widget's window: the shown
    // surface may be written again. False when the server failed (the widget went back to the backing
    // store).
    bool WindowUpToDate();

    // Paints that copied straight into the backing store, for tests.
    long DirectPaints() const { return m_directPaints; }
    // Rectangles put into the widget's own X window, and those of them copied into shared memory first
    // (the shown surface was not one of the widget's own), for tests.
    long WindowPuts() const { return m_windowPuts; }
    long CopiedPuts() const { return m_copiedPuts; }

  protected:
    // The surface the widget shows (its size, 32 bits a pixel); null while there is none.
    virtual const QImage& ShownSurface() const = 0;
    // The area the event asks for, from source (the shown surface).
    void PaintFrom(const QPaintEvent& event, const QImage& source);
    // None while the widget puts its pixels into its own window: Qt then leaves its painting to us.
    QPaintEngine* paintEngine() const override;

  private:
    bool CopyStraight(QPainter& painter, const QRegion& asked, const QImage& source);
    bool ConnectPut();
    bool TargetOwnWindow();
    // The rectangles (clipped to the widget and the surface) from the shown surface into the window.
    // False when the display server could not be used (the caller repaints through the backing store).
    bool PutIntoWindow(const QRect* rects, size_t count);
    bool PutIntoWindow(const QRect& area);
    const XSharedSurface* SharedSurfaceOf(const QImage& source, const std::vector<XWindowPut::Rect>& area);
    void StopWindowPut();

    long m_directPaints = 0;
    long m_windowPuts = 0;
    long m_copiedPuts = 0;
    std::unique_ptr<XWindowPut> m_put;  // connected: the widget can put into a window of its own
    bool m_putTried = false;
    bool m_ownWindow = false;                   // the widget's own window is the target
    std::weak_ptr<XSharedSurface> m_handedOut;  // the last surface NewSurface made
    std::shared_ptr<XSharedSurface> m_copy;     // where another surface is copied to be put
    std::vector<XWindowPut::Rect> m_putRects;
    std::vector<QRect> m_changedRects;
};
