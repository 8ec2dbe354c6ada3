#pragma once
// The analyser window's layout, computed without widgets: the window is sized round the fixed
// 1028 x 582 sheet, and the left column is spread evenly from the first button down, in three groups
// (sources and lists, FFT settings, record and windows) with wider gaps between the groups.
#include <QRect>
#include <QSize>
#include <map>
#include <vector>

inline constexpr int kSheetWidth = 1028;
inline constexpr int kSheetHeight = 582;

struct MainLayoutInput {
    std::map<int, QRect> placed;  // client rectangles of the controls as the template placed them
    int frameWidth = 0;           // both side borders together
    int captionHeight = 0;
    bool noiseFloorDisp = false;  // "Dynamic Noise Floor" is the box shown, else "Lin. Amplitude Scale"
};

struct MainLayout {
    int buttonWidth = 0, buttonHeight = 0;  // measured on "Open Input WAV File"
    int windowWidth = 0, windowHeight = 0;  // outer size
    QSize clientSize;
    std::map<int, QRect> moved;  // new client rectangles of the controls that move
};

// The pixel value v rounded half up.
inline int RoundPixel(double v) {
    return static_cast<int>(v + 0.5);
}

MainLayout ComputeMainLayout(const MainLayoutInput& in);

// The device and format lists with their labels keep their template places as long as they end left
// of limitRight. A wide dialog font would carry the last list under the Help Mode button, which stays
// at the sheet's right edge; then the row is narrowed about its left end to fit, gaps and all. Labels
// (keepWidth) move with their lists and keep their width.
struct TopRowItem {
    QRect rect;
    bool keepWidth = false;
};
void FitTopRow(std::vector<TopRowItem>& row, int limitRight);
