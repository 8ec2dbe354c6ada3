#include "ui/main_layout.h"

#include <algorithm>

#include "res/control_ids.h"

namespace {

// A rectangle's bottom as the exclusive edge (top + height).
int BottomOf(const QRect& r) {
    return r.top() + r.height();
}

QRect WithBottom(const QRect& r, int left, int bottom) {
    return QRect(left, bottom - r.height(), r.width(), r.height());
}

}  // namespace

MainLayout ComputeMainLayout(const MainLayoutInput& in) {
    MainLayout out;
    auto placed = [&](int id) { return in.placed.at(id); };
    auto current = [&](int id) { return out.moved.count(id) ? out.moved.at(id) : placed(id); };

    out.buttonWidth = placed(kIdOpenInputWavFile).width();
    out.buttonHeight = placed(kIdOpenInputWavFile).height();
    out.windowWidth = out.buttonWidth + kSheetWidth + in.frameWidth + 34;
    out.windowHeight = kSheetHeight + in.frameWidth + in.captionHeight + 71;
    out.clientSize =
        QSize(out.windowWidth - in.frameWidth, out.windowHeight - in.frameWidth - in.captionHeight);

    out.moved[kIdSpectrumGroup] = QRect(out.buttonWidth + 16, out.buttonHeight + 18, 1041, 605);
    out.moved[kIdSheet] = QRect(out.buttonWidth + 22, out.buttonHeight + 33, kSheetWidth, kSheetHeight);
    const int sheetRight = out.buttonWidth + 1050;

    // The left column: every control keeps its size and takes the first button's left edge; the
    // bottoms step by s, the spacing that puts the high-pass list 6.3 steps below the first button.
    const int x0 = placed(kIdOpenAudioInput).left();
    const int b = BottomOf(placed(kIdOpenAudioInput));
    const double s = (BottomOf(placed(kIdHighPassList)) - b) / 6.3;
    const int b1 = b + RoundPixel(0.5 * s);
    const int b2 = b1 + 2 * RoundPixel(0.45 * s) + RoundPixel(0.15 * s);
    const int column[] = {
        kIdOpenAudioInput, kIdOpenInputWavFile, kIdPlay,          kIdStartSpectrum, kIdChannelList,
        kIdRangeList,      kIdHighPassList,     kIdFftLengthList, kIdWindowList,    kIdPeakLabelsList,
        kIdRecord,         kIdGenerator,        kIdScope,         kIdQuit};
    for (int i = 0; i < 14; ++i) {
        const int base = i < 7 ? b : i < 10 ? b1 : b2;
        out.moved[column[i]] = WithBottom(placed(column[i]), x0, base + RoundPixel(i * s));
    }

    // The Readings button shares the Scope button's row, right of it.
    const QRect scope = out.moved[kIdScope];
    out.moved[kIdReadings] = QRect(x0 + placed(kIdReadings).left() - placed(kIdScope).left(), scope.top(),
                                   placed(kIdReadings).width(), scope.height());

    // A tall dialog font stretches the column past the sheet's height: the window then grows so that
    // Quit stays inside it, with the gap it has under the sheet's font sizes.
    const int needed = BottomOf(out.moved[kIdQuit]) + 8;
    if (needed > out.clientSize.height()) {
        out.windowHeight += needed - out.clientSize.height();
        out.clientSize.setHeight(needed);
    }

    // Each list's label sits just above it, indented by 3 pixels.
    const int labels[][2] = {{kIdChannelLabel, kIdChannelList},   {kIdRangeLabel, kIdRangeList},
                             {kIdHighPassLabel, kIdHighPassList}, {kIdFftLengthLabel, kIdFftLengthList},
                             {kIdWindowLabel, kIdWindowList},     {kIdPeakLabelsLabel, kIdPeakLabelsList}};
    for (const auto& [label, list] : labels) {
        const QRect l = current(list);
        out.moved[label] = WithBottom(placed(label), l.left() + 3, l.top() - 2);
    }

    const int radioTop = BottomOf(current(kIdHighPassList)) + 8;
    for (int id : {kIdBessel, kIdButterworth}) {
        const QRect r = placed(id);
        out.moved[id] = QRect(r.left(), radioTop, r.width(), r.height());
    }

    // The two noise boxes share one place (only one is ever shown), whichever the set-up shows later.
    const QRect peakList = current(kIdPeakLabelsList);
    for (int id : {kIdDynNoiseFloor, kIdLinearAmp}) {
        const QRect box = placed(id);
        out.moved[id] = QRect(peakList.left(), BottomOf(peakList) + 8, box.width(), box.height());
    }
    const int noiseBox = in.noiseFloorDisp ? kIdDynNoiseFloor : kIdLinearAmp;
    const QRect logBox = placed(kIdLogFreqScale);
    out.moved[kIdLogFreqScale] =
        QRect(peakList.left(), BottomOf(out.moved[noiseBox]) + 8, logBox.width(), logBox.height());

    const QRect first = current(kIdOpenAudioInput);
    out.moved[kIdHelpMode] = QRect(sheetRight - first.width(), first.top(), first.width(), first.height());
    return out;
}

void FitTopRow(std::vector<TopRowItem>& row, int limitRight) {
    if (row.empty()) return;
    int left = row.front().rect.left(), right = left;
    for (const TopRowItem& item : row) {
        left = std::min(left, item.rect.left());
        if (!item.keepWidth) right = std::max(right, item.rect.left() + item.rect.width());
    }
    if (right <= limitRight || right <= left) return;
    const double k = static_cast<double>(limitRight - left) / (right - left);
    for (TopRowItem& item : row) {
        QRect& r = item.rect;
        const int x0 = left + RoundPixel((r.left() - left) * k);
        const int x1 = item.keepWidth ? x0 + r.width() : left + RoundPixel((r.left() + r.width() - left) * k);
        r = QRect(x0, r.top(), x1 - x0, r.height());
    }
}
