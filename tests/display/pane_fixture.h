#pragma once
// A spectrum pane on its own application state, with helpers that put known spectra in front of it and
// look at what it drew. Text needs a QGuiApplication; it runs on the offscreen platform.
#include <gtest/gtest.h>

#include <QColor>
#include <QGuiApplication>
#include <QImage>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <memory>
#include <numbers>
#include <span>

#include "core/app.h"
#include "display/drawing_objects.h"
#include "display/pane.h"
#include "display/raster.h"

inline void EnsureGuiApplication() {
    static QGuiApplication* app = [] {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        static int argc = 1;
        static char name[] = "varnel_display_tests";
        static char* argv[] = {name, nullptr};
        auto* created = new QGuiApplication(argc, argv);
        std::atexit([] { delete QGuiApplication::instance(); });
        return created;
    }();
    (void)app;
}

struct Tone {
    double frequency;  // Hz, at the rate of the ring analysed
    double amplitude;  // 16-bit full-scale units (32767 is 0 dB)
};

inline const QColor kCurveRed(255, 0, 0);
inline const QColor kFloorBlue(0, 0, 240);
inline const QColor kSheetBackground(255, 245, 220);
inline const QColor kLabelCyan(0, 235, 255);
inline const QColor kTextBlue(0, 0, 240);

class PaneTest : public ::testing::Test {
  protected:
    void SetUp() override {
        EnsureGuiApplication();
        app = std::make_unique<CVarnelApp>();
        pane = std::make_unique<CSpectrumPane>(*app);
    }

    // The analysis settings, and the engine set up for them (Gaussian window unless told).
    void Configure(int rate, int n, int downSampling = 1, bool logLayout = false, int window = kWindowGauss) {
        app->m_sampleRate = rate;
        app->m_fftLength = n;
        app->m_downSampling = downSampling;
        app->m_logFreqScale = logLayout ? 1 : 0;
        app->m_windowType = window;
        app->m_fft.ComputeWindow(window, n);
        app->m_fft.Setup(n);
        pane->m_sheetSurface = QImage();
    }

    // Sums of sines through the FFT engine into a spectrum: input ring 0 full rate, 1 the divided-by-4,
    // 2 the divided-by-16 (frequencies relative to the rate of that ring).
    void Analyse(std::initializer_list<Tone> tones, int spectrum = 0) {
        Analyse(std::span<const Tone>(tones.begin(), tones.size()), spectrum);
    }
    void Analyse(std::span<const Tone> tones, int spectrum = 0) {
        Cfft& fft = app->m_fft;
        const int n = app->m_fftLength;
        const double rate = double(app->m_sampleRate) / (spectrum == 0 ? 1 : spectrum == 1 ? 4 : 16);
        double* in = spectrum == 0 ? fft.m_fftInFull : spectrum == 1 ? fft.m_fftInDiv4 : fft.m_fftInDiv16;
        double* out = spectrum == 0 ? fft.m_specFull : spectrum == 1 ? fft.m_specDiv4 : fft.m_specDiv16;
        for (int i = 0; i < n; ++i) {
            double s = 0.0;
            for (const Tone& t : tones)
                s += t.amplitude * std::sin(2.0 * std::numbers::pi * t.frequency * i / rate);
            in[i] = s;
        }
        fft.ComputeSpectrum(n, in, out);
    }

    // The pane drawn as a new spectrum: surfaces made when missing, then the curve over the sheet.
    void Draw() {
        if (pane->m_paneSurface.isNull() || pane->m_sheetSurface.isNull()) {
            ASSERT_TRUE(pane->OnPaint());
        }
        pane->DrawSpectrum();
    }

    QColor PaneAt(int x, int y) const { return pane->m_paneSurface.pixelColor(x, y); }
    QColor SheetAt(int x, int y) const { return pane->m_sheetSurface.pixelColor(x, y); }

    // How many pixels of colour lie in the rectangle.
    static int CountColour(const QImage& image, int left, int top, int width, int height,
                           const QColor& colour) {
        int count = 0;
        for (int y = std::max(top, 0); y < std::min(top + height, image.height()); ++y)
            for (int x = std::max(left, 0); x < std::min(left + width, image.width()); ++x)
                count += image.pixelColor(x, y) == colour;
        return count;
    }

    // True when image shows exactly text at (x, y) with align: every pixel the text covers in a
    // rendering on a blank surface has the text colour in image, and no other pixel of its cell (of
    // its first rows) does.
    static bool ShowsText(const QImage& image, int x, int y, const char* text, TextAlign align,
                          const QColor& colour = kTextBlue, int rows = kFontCellHeight) {
        QImage expected(image.size(), QImage::Format_RGB32);
        expected.fill(Qt::white);
        {
            QPainter painter(&expected);
            painter.setFont(SharedDrawingObjects().m_hFont);
            painter.setPen(colour);
            DrawText(painter, x, y, text, align);
        }
        const int width = static_cast<int>(std::strlen(text)) * kFontCellWidth;
        const int left = align == TextAlign::kRightBaseline ? x - width
                         : align == TextAlign::kCentreTop   ? x - width / 2
                                                            : x;
        const bool baseline = align == TextAlign::kRightBaseline || align == TextAlign::kLeftBaseline;
        const int top = baseline ? y - 10 : y;
        int inked = 0;
        for (int row = std::max(top, 0); row < std::min(top + rows, image.height()); ++row)
            for (int col = std::max(left, 0); col < std::min(left + width, image.width()); ++col) {
                const bool ink = expected.pixelColor(col, row) == colour;
                inked += ink;
                if (ink != (image.pixelColor(col, row) == colour)) return false;
            }
        return inked > 0;
    }

    std::unique_ptr<CVarnelApp> app;
    std::unique_ptr<CSpectrumPane> pane;
};
