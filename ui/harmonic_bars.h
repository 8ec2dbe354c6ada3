#pragma once
// The harmonics H2..H10 as a small bar chart: one bar per harmonic, its height the harmonic's level
// relative to the fundamental on a scale from 0 dB (top) to kFloorDb (bottom), its value above it.
#include <QWidget>
#include <vector>

#include "dsp/readings.h"

class HarmonicBars : public QWidget {
  public:
    static constexpr double kFloorDb = -160.0;
    static constexpr int kWidth = 360, kHeight = 150;

    explicit HarmonicBars(QWidget* parent);
    // levels: H2 upwards (dB relative to the fundamental; -infinity or NaN draws no bar); empty
    // without a fundamental.
    void SetLevels(const std::vector<double>& levels);

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    std::vector<double> m_levels;
};
