// The About box: opened from the analyser window's menu as a new window-modal box each time, showing
// the product and version, the legal notice, and the maker with the contact line; OK and Escape close it.
#include <QLabel>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QTimer>

#include "res/string_table.h"
#include "tests/ui/window_fixture.h"
#include "ui/about_dlg.h"

namespace {

// Each test opens the analyser window through the fixture and obtains the box as a child dialog of
// it, either through the menu or by a direct call. The box is looked up among the window's
// children, and once closed it is destroyed by delivering the pending deferred deletes.
class AboutTest : public WindowTest {
  protected:
    // A right click on the window's background, then the menu's first entry chosen with the keyboard.
    AboutBox* OpenFromMenu() {
        // Queued before the right click is sent, so that it runs while the menu is up and waiting
        // for input. Without a popup no key is pressed and the caller finds no box.
        QTimer::singleShot(0, [] {
            QWidget* menu = QApplication::activePopupWidget();
            if (menu == nullptr) return;
            QTest::keyClick(menu, Qt::Key_Down);
            QTest::keyClick(menu, Qt::Key_Return);
        });
        const QPoint at(dlg->width() - 5, dlg->height() - 5);
        QContextMenuEvent click(QContextMenuEvent::Mouse, at, dlg->mapToGlobal(at));
        QApplication::sendEvent(dlg.get(), &click);
        return ShownBox();
    }

    AboutBox* ShownBox() const {
        // A closed box can remain a child until its deferred delete runs, so hidden ones are
        // skipped.
        for (QDialog* d : dlg->findChildren<QDialog*>())
            if (auto* box = dynamic_cast<AboutBox*>(d); box != nullptr && box->isVisible()) return box;
        return nullptr;
    }

    static void DeleteClosed() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }
};

TEST_F(AboutTest, TheMenuOpensANewWindowModalBoxEachTime) {
    Open();
    const std::function<void(AboutBox*)> closers[] = {
        [](AboutBox* box) { QTest::keyClick(box, Qt::Key_Escape); },
        [](AboutBox* box) { box->findChild<QPushButton*>()->click(); },
    };
    for (const auto& close : closers) {
        // The QPointer turns null when the box is destroyed, which makes the check after closing
        // possible.
        QPointer<AboutBox> box = OpenFromMenu();
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(box->windowTitle(), "About Varnel");
        EXPECT_EQ(box->parentWidget(), dlg.get());
        EXPECT_EQ(box->windowModality(), Qt::WindowModal);
        close(box);
        DeleteClosed();
        EXPECT_TRUE(box.isNull()) << "a closed box goes; the next opening makes a new one";
    }
}

TEST_F(AboutTest, TheLinesShowTheVersionBlockWithinTheirPlaces) {
    Open();
    dlg->ShowAboutBox();
    AboutBox* box = ShownBox();
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->Line(kIdAboutProduct)->text(), "Varnel " VARNEL_VERSION);
    EXPECT_TRUE(box->Line(kIdAboutLegal)->text().startsWith("Copyright (C) 20"));
    EXPECT_EQ(box->Line(kIdAboutCompany)->text(),
              QString::fromStdString(app->m_companyName) + "\n" + LoadResString(kStrContactLine));
    // An empty name would still pass the comparison above, with a blank first line.
    EXPECT_FALSE(app->m_companyName.empty());
    for (int id : {kIdAboutProduct, kIdAboutLegal, kIdAboutCompany}) {
        const QLabel* line = box->Line(id);
        // The 4000 by 4000 rectangle leaves the text unconstrained, and without flags the line
        // break counts, so the company text is measured as two lines.
        const QRect text = line->fontMetrics().boundingRect(QRect(0, 0, 4000, 4000), 0, line->text());
        EXPECT_LE(text.width(), line->width()) << id;
        EXPECT_LE(text.height(), line->height()) << id;
    }
    box->close();
    DeleteClosed();
}

}  // namespace
