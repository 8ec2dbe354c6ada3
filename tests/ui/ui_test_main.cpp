// The window tests run real widgets on Qt's offscreen platform: one QApplication for the whole program.
// VARNEL_TEST_PLATFORM=xcb runs them on an X display instead (the tests of what only X has).
#include <gtest/gtest.h>

#include <QApplication>

int main(int argc, char** argv) {
    const QByteArray platform = qgetenv("VARNEL_TEST_PLATFORM");
    qputenv("QT_QPA_PLATFORM", platform.isEmpty() ? QByteArray("offscreen") : platform);
    QApplication application(argc, argv);
    application.setQuitOnLastWindowClosed(false);
    // The plain style draws frames with lines. The default one scales large frame pixmaps on a Qt
    // thread pool, whose locks ThreadSanitizer cannot see (Qt is not built with it), and the suite
    // must stay clean under it.
    QApplication::setStyle(QStringLiteral("Windows"));
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
