// The sheet's readout, markers, menu choices and exports in the analyser window.
#include <QClipboard>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <fstream>
#include <mutex>
#include <optional>

#include "display/sheet_export.h"
#include "ui/file_dialogs.h"
#include "ui/sheet_menu.h"
#include "ui/sheet_widget.h"
#include "window_fixture.h"

namespace {

// Drives the sheet through synthetic mouse, key and menu events, then checks the pane state, the
// stored settings, the readout strip and the saved files. Each test calls Open first; those that
// need a spectrum then call DrawTwoPeaks, which writes known levels into the shared FFT array and
// has the pane draw them, so PeakX can turn a peak into a pixel column to click. Tests that send
// keys call Activate beforehand, because shortcuts need the active window. Settings outlive the
// window, which lets a test close it, reopen it and read them back.
class SheetMenuTest : public WindowTest {
  protected:
    // The responder goes first: the one set in SaveAndCopy captures that test's locals by
    // reference, and they are already destroyed when TearDown runs.
    void TearDown() override {
        SetFileDialogResponder({});
        WindowTest::TearDown();
    }

    // Two peaks drawn straight into the pane, as a stopped display leaves them: -20 dB on bin 171
    // (1001.95 Hz) and -40 dB on bin 512 (3 kHz), N = 8192 at 48 kHz (5.859375 Hz a bin).
    void DrawTwoPeaks() {
        // PaintPane has to come before the drawing, as it leaves the sheet surface that the next
        // check requires.
        dlg->m_display.PaintPane();
        ASSERT_FALSE(dlg->m_pane.m_sheetSurface.isNull());
        {
            std::lock_guard lock(app->m_spectrumLock);
            double* s = app->m_fft.m_specFull;
            std::fill(s, s + 4096, 40.0);
            // The levels are in quarter decibels with 0 dB at 520: (440 - 520) / 4 = -20 and (360
            // - 520) / 4 = -40. The neighbours sit 12 units, or 3 dB, lower on both sides, so the
            // peak stays centred on its bin. 1000 / 5.859375 = 170.67 rounds to bin 171, while
            // 3000 Hz falls exactly on 512.
            for (const auto& [bin, level] : {std::pair{1000.0 / 5.859375, 440.0}, std::pair{3000.0 / 5.859375, 360.0}}) {
                const int k = static_cast<int>(std::lround(bin));
                s[k] = level;
                s[k - 1] = s[k + 1] = level - 12.0;
            }
        }
        ASSERT_EQ(app->m_fftLength, 8192);
        ASSERT_EQ(app->m_sampleRate, 48000);
        dlg->m_pane.DrawSpectrum();
        ASSERT_EQ(dlg->m_pane.m_peakCount, 2);
    }

    // Gives an x in sheet coordinates; valid only after DrawTwoPeaks, with i below the peak count.
    int PeakX(int i) const { return dlg->m_pane.m_plotLeft + dlg->m_pane.m_peak[i].column; }

    // No button is held, so this is a hover. sendEvent delivers at once, so the readout can be
    // checked as soon as this returns.
    void MovePointer(QPoint pos) {
        QMouseEvent move(QEvent::MouseMove, pos, dlg->m_sheet->mapToGlobal(pos), Qt::NoButton, Qt::NoButton,
                         Qt::NoModifier);
        QApplication::sendEvent(dlg->m_sheet, &move);
    }

    SheetActions& Actions() { return dlg->m_sheet->Actions(); }

    // The window's shortcuts answer while it is the active window, as it is under the user's hands.
    void Activate() {
        dlg->activateWindow();
        // Activation is granted by the window system some time after the request, hence the wait
        // of up to five seconds.
        ASSERT_TRUE(SpinUntil([this] { return dlg->isActiveWindow(); }, 5000));
    }
};

TEST_F(SheetMenuTest, ChoicesAreStoredAndReadBackAtTheNextStart) {
    Open();
    EXPECT_EQ(dlg->m_pane.m_shown.Averaging(), kAverageOff);
    EXPECT_FALSE(dlg->m_pane.m_peakHold);
    EXPECT_FALSE(dlg->m_pane.m_frozen);
    Actions().SetAveraging(kAverage64);
    Actions().SetPeakHold(true);
    Actions().SetFrozen(true);
    EXPECT_EQ(Stored("SpectrumAveraging"), "3");
    EXPECT_EQ(Stored("PeakHold"), "1");
    EXPECT_EQ(Stored("Freeze"), "1");

    dlg->EndRun();
    dlg.reset();
    // Only the averaging is overwritten, so peak hold and freeze below still come from the first
    // window. The 9 is brought down to 4, the last choice.
    Store({{"SpectrumAveraging", "9"}});  // beyond the choices: the nearest one
    Open();
    EXPECT_EQ(dlg->m_pane.m_shown.Averaging(), kAverageExponential);
    EXPECT_TRUE(dlg->m_pane.m_peakHold);
    EXPECT_TRUE(dlg->m_pane.m_frozen);
}

// The menu lists the choices with the current ones checked; its items act.
TEST_F(SheetMenuTest, ContextMenuShowsAndSetsTheChoices) {
    Open();
    Actions().SetAveraging(kAverage16);
    QMenu menu;
    Actions().FillMenu(menu);
    QStringList seen;
    QAction* hold = nullptr;
    // A submenu is flattened into its entries and its own title is left out. A star marks a
    // checked item, a trailing minus a disabled one.
    for (QAction* action : menu.actions()) {
        if (action->menu() != nullptr)
            for (QAction* sub : action->menu()->actions())
                seen << sub->text() + (sub->isChecked() ? "*" : "");
        else if (!action->isSeparator())
            seen << action->text() + (action->isChecked() ? "*" : "") + (action->isEnabled() ? "" : "-");
        if (action->text() == "Peak Hold") hold = action;
    }
    // Clear Markers is disabled because no marker has been placed.
    EXPECT_EQ(seen, QStringList({"Off", "4 Spectra", "16 Spectra*", "64 Spectra", "Exponential", "Peak Hold",
                                 "Freeze", "Clear Markers-", "Save as PNG...", "Save as CSV...", "Save as JSON...",
                                 "Copy Peak Table"}));
    ASSERT_NE(hold, nullptr);
    hold->trigger();
    EXPECT_TRUE(dlg->m_pane.m_peakHold);
    EXPECT_EQ(Stored("PeakHold"), "1");
    // The averaging submenu must stay first in the menu, with its entries in the order of the
    // constants, since the constant serves as the index.
    menu.actions().front()->menu()->actions().at(kAverageExponential)->trigger();
    EXPECT_EQ(dlg->m_pane.m_shown.Averaging(), kAverageExponential);
    EXPECT_EQ(Stored("SpectrumAveraging"), "4");
}

// The pointer's reading in the group box's title line, right-aligned; clicks place A and B on the
// nearest peaks; Escape clears them without ending the run, and ends it once they are gone.
TEST_F(SheetMenuTest, ReadoutMarkersAndEscape) {
    Open();
    DrawTwoPeaks();
    const QPoint over(PeakX(0) + 40, 300);
    MovePointer(over);
    const std::optional<SpectrumReading> reading = dlg->m_pane.ReadAt(over);
    ASSERT_TRUE(reading);
    EXPECT_EQ(Actions().ReadoutText(), ReadoutHz(reading->frequencyHz) + " " + ReadoutLevel(reading->levelDb, false));
    QLabel* strip = Actions().Readout();
    ASSERT_NE(strip, nullptr);
    EXPECT_TRUE(strip->isVisible());
    EXPECT_EQ(strip->parentWidget(), dlg->m_group);
    EXPECT_EQ(strip->geometry().top(), 0);
    // QRect::right() is the last column inside, so width - 11 leaves a margin of 10 pixels.
    EXPECT_EQ(strip->geometry().right(), dlg->m_group->width() - 11);
    // Seven pixels a character, with two characters of padding: a text of 20 characters gives 22 *
    // 7 = 154.
    EXPECT_EQ(strip->width(), static_cast<int>(Actions().ReadoutText().size() + 2) * 7);

    // Both clicks miss their peak by 15 pixels, so the exact peak values expected below prove the
    // snapping.
    QTest::mouseClick(dlg->m_sheet, Qt::LeftButton, {}, QPoint(PeakX(0) + 15, 300));
    QTest::mouseClick(dlg->m_sheet, Qt::LeftButton, {}, QPoint(PeakX(1) - 15, 100));
    ASSERT_EQ(dlg->m_pane.m_markers.Count(), 2);
    Activate();
    // Leaving the sheet drops the pointer's reading, so the strip shows the markers alone.
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(dlg->m_sheet, &leave);
    EXPECT_EQ(Actions().ReadoutText(), "A 1002.0Hz -20.00dB   B 3000.0Hz -40.00dB   B-A 1998.0Hz -20.00dB");
    EXPECT_EQ(dlg->m_pane.m_paneSurface.pixelColor(PeakX(1), 300), QColor(150, 0, 200)) << "B drawn";

    QTest::keyClick(dlg.get(), Qt::Key_Escape);
    EXPECT_TRUE(dlg->isVisible());
    EXPECT_EQ(dlg->m_pane.m_markers.Count(), 0);
    EXPECT_NE(dlg->m_pane.m_paneSurface.pixelColor(PeakX(1), 300), QColor(150, 0, 200)) << "B put back";
    EXPECT_FALSE(strip->isVisible()) << "nothing to read";
    QTest::keyClick(dlg.get(), Qt::Key_Escape);
    EXPECT_FALSE(dlg->isVisible());
}

// In the linear amplitude scale a click on a zoom button zooms and places no marker.
TEST_F(SheetMenuTest, ZoomButtonsKeepTheirClicks) {
    // Stored before Open, because the window reads its settings at the start.
    Store({{"LinearAmp", "1"}});
    Open();
    DrawTwoPeaks();
    const PaneRect r = dlg->m_pane.m_zoomRect[2];
    QTest::mouseClick(dlg->m_sheet, Qt::LeftButton, {}, QPoint((r.left + r.right) / 2, (r.top + r.bottom) / 2));
    EXPECT_EQ(dlg->m_pane.m_zoomIndex, 2);
    EXPECT_EQ(dlg->m_pane.m_markers.Count(), 0);
    const PaneRect current = dlg->m_pane.m_zoomRect[0];
    QTest::mouseClick(dlg->m_sheet, Qt::LeftButton, {}, QPoint(current.left + 2, current.top + 2));
    EXPECT_EQ(dlg->m_pane.m_markers.Count(), 0) << "the current zoom's button too";
    // A click away from the buttons does place a marker, so the zero counts above are due to the
    // buttons and not to the scale.
    QTest::mouseClick(dlg->m_sheet, Qt::LeftButton, {}, QPoint(PeakX(0), 400));
    EXPECT_EQ(dlg->m_pane.m_markers.Count(), 1);
}

// Ctrl+S through the file dialog's seam (PNG for a name without extension), the menu's CSV and JSON,
// Ctrl+C the peak table.
TEST_F(SheetMenuTest, SaveAndCopy) {
    Open();
    DrawTwoPeaks();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QString answer = dir.filePath("spectrum");
    std::vector<FileDialogKind> asked;
    // The answer is captured by reference, so assigning it anew steers the next dialog.
    SetFileDialogResponder([&](FileDialogKind kind, const QString&) -> std::optional<QString> {
        asked.push_back(kind);
        return answer;
    });
    Activate();
    QTest::keyClick(dlg.get(), Qt::Key_S, Qt::ControlModifier);
    ASSERT_EQ(asked, std::vector<FileDialogKind>{FileDialogKind::kSaveSpectrum});
    // QImage equality also compares the pixel format, and a loaded PNG may come in another one.
    EXPECT_EQ(QImage(dir.filePath("spectrum.png")).convertToFormat(QImage::Format_RGB32), dlg->m_pane.m_paneSurface);

    // An extension already given is kept, capitals included.
    answer = dir.filePath("table.CSV");
    ASSERT_TRUE(Actions().AskAndSave("csv"));
    std::ifstream csv(dir.filePath("table.CSV").toStdString());
    const std::string csvText((std::istreambuf_iterator<char>(csv)), std::istreambuf_iterator<char>());
    EXPECT_EQ(csvText, SpectrumCsv(dlg->m_pane));

    answer = dir.filePath("peaks");
    ASSERT_TRUE(Actions().AskAndSave("json"));
    std::ifstream json(dir.filePath("peaks.json").toStdString());
    const nlohmann::json doc = nlohmann::json::parse(json);
    ASSERT_EQ(doc["peaks"].size(), 2u);
    EXPECT_EQ(doc["peaks"][0]["frequency_hz"].get<double>(), dlg->m_pane.m_peak[0].frequencyHz);
    EXPECT_EQ(doc["settings"]["fft"], 8192);

    // The folder does not exist, so the save fails with one message; the count of one also shows
    // that the earlier saves raised none.
    answer = dir.filePath("missing/x.png");
    EXPECT_FALSE(Actions().AskAndSave("png"));
    EXPECT_EQ(messages.size(), 1u);

    // Emptied first, so the text found afterwards can only come from Ctrl+C.
    QApplication::clipboard()->clear();
    QTest::keyClick(dlg.get(), Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QApplication::clipboard()->text().toStdString(), PeakTableText(dlg->m_pane));
}

}  // namespace
