// Message boxes: a short text under a longer caption still gets a box wide enough for its title bar.
#include <gtest/gtest.h>

#include <QMessageBox>

#include "ui/message_box.h"

namespace {

TEST(MessageBox, AShortTextKeepsTheCaptionWhole) {
    for (const char* caption : {"Error", "Varnel", "REGISTER ERROR"}) {
        QMessageBox plain(QMessageBox::NoIcon, caption, "No valid File Name", QMessageBox::Ok);
        QMessageBox kept(QMessageBox::NoIcon, caption, "No valid File Name", QMessageBox::Ok);
        KeepCaptionWhole(kept);
        plain.show();
        kept.show();
        const int needed = TitleBarWidthFor(caption);
        EXPECT_GE(kept.width(), needed) << caption;
        EXPECT_GT(needed, QFontMetrics(kept.font()).horizontalAdvance(caption)) << caption;
        if (std::string(caption) == "REGISTER ERROR") {
            EXPECT_LT(plain.width(), needed) << "the fault the spacer mends: a box as narrow as its text";
        }
    }
}

}  // namespace
