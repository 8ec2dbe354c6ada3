#include "ui/changed_pixels_widget.h"

#include <QGuiApplication>
#include <QImage>
#include <QPaintEngine>
#include <QPaintEvent>
#include <QPainter>
#include <QPointer>
#include <algorithm>

#include "display/pane_damage.h"
#include "display/raster.h"

ChangedPixelsWidget::ChangedPixelsWidget(QWidget* parent) : QWidget(parent) {
    // The surface covers the whole widget: nothing below it needs drawing first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAttribute(Qt::WA_NoSystemBackground);
}

ChangedPixelsWidget::~ChangedPixelsWidget() = default;

void ChangedPixelsWidget::RepaintChanged(const PaneDamage& changed) {
    // Into the widget's own window the damage's rectangles go as they are, with no region built.
    if (m_ownWindow) {
        changed.Rects(m_changedRects);
        if (m_changedRects.empty() || PutIntoWindow(m_changedRects.data(), m_changedRects.size())) return;
    }
    const QRegion region = changed.Region();
    if (region.isEmpty()) return;
    // A window just made for the widget shows nothing yet: the whole surface goes into it.
    if (!m_ownWindow && ConnectPut() && TargetOwnWindow() && PutIntoWindow(rect())) return;
    repaint(region);
}

namespace {

// An image on the pixels of surface; with a holder, the image and its copies keep the surface, and the
// last of them to go gives it back.
QImage ImageOn(const XSharedSurface& surface, std::shared_ptr<XSharedSurface>* holder = nullptr) {
    return QImage(reinterpret_cast<uchar*>(surface.Pixels()), surface.Width(), surface.Height(),
                  static_cast<qsizetype>(surface.Width()) * 4, QImage::Format_RGB32,
                  holder != nullptr
                      ? [](void* info) { delete static_cast<std::shared_ptr<XSharedSurface>*>(info); }
                      : QImageCleanupFunction{},
                  holder);
}

}  // namespace

QImage ChangedPixelsWidget::NewSurface(int width, int height) {
    std::shared_ptr<XSharedSurface> surface = ConnectPut() ? m_put->NewSurface(width, height) : nullptr;
    if (!surface) return QImage(width, height, QImage::Format_RGB32);
    m_handedOut = surface;
    const XSharedSurface& pixels = *surface;
    return ImageOn(pixels, new std::shared_ptr<XSharedSurface>(std::move(surface)));
}

SurfaceHost ChangedPixelsWidget::Host() {
    const QPointer<ChangedPixelsWidget> widget(this);
    return {[widget](int width, int height) { return widget ? widget->NewSurface(width, height) : QImage(); },
            [widget] {
                if (widget) widget->WindowUpToDate();
            }};
}

bool ChangedPixelsWidget::WindowUpToDate() {
    if (!m_put || m_put->WaitForServer()) return true;
    StopWindowPut();
    update();
    return false;
}

QPaintEngine* ChangedPixelsWidget::paintEngine() const {
    return testAttribute(Qt::WA_PaintOnScreen) ? nullptr : QWidget::paintEngine();
}

// Strips of at most 64 rows: Qt hands a taller copy to its thread pool in pieces, and on a small
// machine the hand-offs cost more than the copy itself.
void ChangedPixelsWidget::PaintFrom(const QPaintEvent& event, const QImage& source) {
    if (m_ownWindow) {
        if (!PutIntoWindow(event.region().begin(), event.region().rectCount()))
            update();  // again, through the backing store
        return;
    }
    constexpr int kStripRows = 64;
    QPainter painter(this);
    if (CopyStraight(painter, event.region(), source)) return;
    for (const QRect& area : event.region())
        for (int top = area.top(); top <= area.bottom(); top += kStripRows) {
            const QRect strip(area.left(), top, area.width(), std::min(kStripRows, area.bottom() + 1 - top));
            painter.drawImage(strip, source, strip);
        }
}

// The backing store must be an unshared 32-bit image with the usual byte order and the widget placed
// on it at whole pixels without scaling; the copy stays inside the system clip (a widget over this one
// is clipped out of it). Whole rows of each rectangle: the display server has read the backing store
// since the last paint, and a row copied from end to end takes those cache lines back far faster than
// the same pixels taken a column at a time.
bool ChangedPixelsWidget::CopyStraight(QPainter& painter, const QRegion& asked, const QImage& source) {
    QPaintEngine* engine = painter.paintEngine();
    QPaintDevice* device = engine != nullptr ? engine->paintDevice() : nullptr;
    if (device == nullptr || device->devType() != QInternal::Image) return false;
    auto* store = static_cast<QImage*>(device);
    const QImage::Format format = store->format();
    if (format != QImage::Format_RGB32 && format != QImage::Format_ARGB32 &&
        format != QImage::Format_ARGB32_Premultiplied)
        return false;
    if (!store->isDetached() || store->devicePixelRatio() != 1.0) return false;
    const QTransform transform = painter.deviceTransform();
    if (transform.type() > QTransform::TxTranslate) return false;
    const QPoint at(qRound(transform.dx()), qRound(transform.dy()));
    if (at.x() != transform.dx() || at.y() != transform.dy()) return false;
    QRegion area = (asked & source.rect()).translated(at);
    const QRegion clip = engine->systemClip();
    if (!clip.isEmpty()) area &= clip;
    for (const QRect& rect : area)
        CopyShifted(*store, at, source, rect);
    ++m_directPaints;
    return true;
}

// Only on an X display at one device pixel per pixel, and only once: a widget that could not have
// shared memory keeps to the backing store for good.
bool ChangedPixelsWidget::ConnectPut() {
    if (m_put) return true;
    if (m_putTried) return false;
    m_putTried = true;
    if (qgetenv("VARNEL_SHM_PUT") == "0") return false;
    if (QGuiApplication::platformName() != QLatin1String("xcb") || devicePixelRatioF() != 1.0) return false;
    auto put = std::make_unique<XWindowPut>();
    if (!put->Connect()) return false;
    m_put = std::move(put);
    return true;
}

bool ChangedPixelsWidget::TargetOwnWindow() {
    // A window of its own, and none for its ancestors or siblings: the rest of the window stays in the
    // backing store. (Siblings made native would stack their opaque windows over this one's.)
    QCoreApplication::setAttribute(Qt::AA_DontCreateNativeWidgetSiblings);
    setAttribute(Qt::WA_DontCreateNativeAncestors);
    setAttribute(Qt::WA_NativeWindow);
    if (!m_put->Target(static_cast<uint32_t>(winId()))) {
        StopWindowPut();
        return false;
    }
    setAttribute(Qt::WA_PaintOnScreen);
    m_ownWindow = true;
    return true;
}

bool ChangedPixelsWidget::PutIntoWindow(const QRect& area) {
    return PutIntoWindow(&area, 1);
}

bool ChangedPixelsWidget::PutIntoWindow(const QRect* rects, size_t count) {
    const QImage& source = ShownSurface();
    if (source.isNull()) return true;  // nothing to show yet: the next change brings it
    if (devicePixelRatioF() != 1.0 || !m_put->WaitForServer()) {
        StopWindowPut();
        return false;
    }
    const auto window = static_cast<uint32_t>(winId());
    if (window != m_put->Window() && !m_put->Target(window)) {
        StopWindowPut();
        return false;
    }
    const QRect bounds = source.rect() & rect();
    m_putRects.clear();
    for (size_t i = 0; i < count; ++i) {
        const QRect r = rects[i] & bounds;
        if (!r.isEmpty()) m_putRects.push_back({r.x(), r.y(), r.width(), r.height()});
    }
    const XSharedSurface* surface = SharedSurfaceOf(source, m_putRects);
    if (surface == nullptr) {
        StopWindowPut();
        return false;
    }
    m_put->Put(*surface, m_putRects.data(), m_putRects.size());
    m_windowPuts += static_cast<long>(m_putRects.size());
    return true;
}

// The surface handed out last when source is it (the server reads it in place); otherwise a shared
// copy of the widget's size with area copied in from source.
const XSharedSurface* ChangedPixelsWidget::SharedSurfaceOf(const QImage& source,
                                                           const std::vector<XWindowPut::Rect>& area) {
    const std::shared_ptr<XSharedSurface> handedOut = m_handedOut.lock();
    if (handedOut && reinterpret_cast<const uint32_t*>(source.constBits()) == handedOut->Pixels() &&
        source.width() == handedOut->Width() && source.height() == handedOut->Height() &&
        source.bytesPerLine() == static_cast<qsizetype>(source.width()) * 4)
        return handedOut.get();
    if (!m_copy || m_copy->Width() != width() || m_copy->Height() != height()) {
        m_copy.reset();
        m_copy = m_put->NewSurface(width(), height());
        if (!m_copy) return nullptr;
    }
    QImage copy = ImageOn(*m_copy);
    for (const XWindowPut::Rect& r : area)
        CopyShifted(copy, QPoint(0, 0), source, QRect(r.x, r.y, r.width, r.height));
    m_copiedPuts += static_cast<long>(area.size());
    return m_copy.get();
}

void ChangedPixelsWidget::StopWindowPut() {
    m_put.reset();
    m_copy.reset();
    m_ownWindow = false;
    setAttribute(Qt::WA_PaintOnScreen, false);
}
