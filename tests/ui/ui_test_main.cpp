// The window tests run real widgets on Qt's offscreen platform: one QApplication for the whole program.
#include <gtest/gtest.h>

#include <QApplication>

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    application.setQuitOnLastWindowClosed(false);
    // The plain style draws frames with lines. The default one scales large frame pixmaps on a Qt
    // thread pool, whose locks ThreadSanitizer cannot see (Qt is not built with it), and the suite
    // must stay clean under it.
    QApplication::setStyle(QStringLiteral("Windows"));
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
