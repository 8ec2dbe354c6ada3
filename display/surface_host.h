#pragma once
// Where a drawn surface's pixels come from. A window may hand out memory that the display server reads
// in place (Make, a plain image when it gives a null one); whoever draws into such a surface first waits
// for those reads to end (BeforeWriting). Unset: plain images, nobody to wait for.
#include <QImage>
#include <functional>

struct SurfaceHost {
    std::function<QImage(int width, int height)> Make;
    std::function<void()> WaitForReaders;

    // A 32-bit surface of width x height; null only when even a plain image could not be had.
    QImage NewSurface(int width, int height) const {
        QImage surface = Make ? Make(width, height) : QImage();
        return surface.isNull() ? QImage(width, height, QImage::Format_RGB32) : surface;
    }
    void BeforeWriting() const {
        if (WaitForReaders) WaitForReaders();
    }
};
