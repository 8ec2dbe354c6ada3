// Pixels put into an X window through shared memory, on a private X server (VARNEL_TEST_PLATFORM=xcb):
// the rectangles land where they belong and nowhere else, and a window that goes away ends the wait
// for the server instead of hanging it.
#include <gtest/gtest.h>
#include <xcb/xcb.h>

#include <QGuiApplication>
#include <algorithm>
#include <cstdlib>
#include <memory>
#include <vector>

#include "platform/x_window_put.h"

namespace {

constexpr int kWidth = 64, kHeight = 40;
constexpr uint32_t kBackground = 0x203040;

class XWindowPutTest : public ::testing::Test {
  protected:
    void SetUp() override {
        if (QGuiApplication::platformName() != QLatin1String("xcb")) GTEST_SKIP() << "needs an X display";
        m_connection = xcb_connect(nullptr, nullptr);
        ASSERT_EQ(xcb_connection_has_error(m_connection), 0);
        xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(m_connection)).data;
        m_window = xcb_generate_id(m_connection);
        const uint32_t values[] = {kBackground};
        xcb_create_window(m_connection, XCB_COPY_FROM_PARENT, m_window, screen->root, 10, 10, kWidth, kHeight,
                          0, XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual, XCB_CW_BACK_PIXEL, values);
        xcb_map_window(m_connection, m_window);
        xcb_clear_area(m_connection, 0, m_window, 0, 0, kWidth, kHeight);
        free(xcb_get_input_focus_reply(m_connection, xcb_get_input_focus(m_connection),
                                       nullptr));  // a round trip
    }

    void TearDown() override {
        if (m_connection != nullptr) xcb_disconnect(m_connection);
    }

    // The window's pixels, 32 bits each, read back from the server.
    std::vector<uint32_t> Read() {
        xcb_get_image_reply_t* image = xcb_get_image_reply(
            m_connection,
            xcb_get_image(m_connection, XCB_IMAGE_FORMAT_Z_PIXMAP, m_window, 0, 0, kWidth, kHeight, ~0u),
            nullptr);
        std::vector<uint32_t> pixels;
        if (image == nullptr) return pixels;
        const auto* data = reinterpret_cast<const uint32_t*>(xcb_get_image_data(image));
        for (int i = 0; i < kWidth * kHeight; ++i)
            pixels.push_back(data[i] & 0xffffff);
        free(image);
        return pixels;
    }

    // A put connected and aimed at the test's window, with a surface of the window's size.
    void Prepare(XWindowPut& put, std::shared_ptr<XSharedSurface>* shared) {
        ASSERT_TRUE(put.Connect());
        ASSERT_TRUE(put.Target(m_window));
        *shared = put.NewSurface(kWidth, kHeight);
        ASSERT_NE(*shared, nullptr);
    }

    xcb_connection_t* m_connection = nullptr;
    xcb_window_t m_window = 0;
};

TEST_F(XWindowPutTest, RectanglesLandWhereTheyBelongAndNowhereElse) {
    XWindowPut put;
    std::shared_ptr<XSharedSurface> shared;
    ASSERT_NO_FATAL_FAILURE(Prepare(put, &shared));
    uint32_t* surface = shared->Pixels();
    for (int i = 0; i < kWidth * kHeight; ++i)
        surface[i] = 0xff000000u | static_cast<uint32_t>(i * 2654435761u >> 8);

    // One rectangle inside, one reaching past the right edge, one wholly outside.
    const XWindowPut::Rect rects[] = {{2, 3, 10, 5}, {50, 30, 40, 20}, {100, 0, 5, 5}};
    put.Put(*shared, rects, 3);
    EXPECT_EQ(put.Puts(), 2);
    ASSERT_TRUE(put.WaitForServer());

    const std::vector<uint32_t> shown = Read();
    ASSERT_EQ(shown.size(), size_t{kWidth * kHeight});
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            const bool inside = (x >= 2 && x < 12 && y >= 3 && y < 8) || (x >= 50 && y >= 30);
            const uint32_t want = inside ? surface[y * kWidth + x] & 0xffffff : kBackground;
            ASSERT_EQ(shown[y * kWidth + x], want) << x << "," << y;
        }
}

TEST_F(XWindowPutTest, AWindowThatWentAwayEndsTheWaitAndCannotBeTargetedAgain) {
    XWindowPut put;
    std::shared_ptr<XSharedSurface> shared;
    ASSERT_NO_FATAL_FAILURE(Prepare(put, &shared));
    xcb_destroy_window(m_connection, m_window);
    free(xcb_get_input_focus_reply(m_connection, xcb_get_input_focus(m_connection), nullptr));

    const XWindowPut::Rect all{0, 0, kWidth, kHeight};
    put.Put(*shared, &all, 1);
    EXPECT_TRUE(put.WaitForServer());  // the server's error stands for the completion
    EXPECT_FALSE(put.Target(m_window));
}

TEST(XWindowPutConnect, ADisplayThatIsNotThereIsRefused) {
    XWindowPut put;
    EXPECT_FALSE(put.Connect(":4711"));
    EXPECT_FALSE(put.Connected());
    EXPECT_EQ(put.NewSurface(8, 8), nullptr);
}

// An image made on a surface may outlive the put that made it: the surface keeps the connection its
// segment belongs to, and gives the segment back when it goes.
TEST_F(XWindowPutTest, ASurfaceOutlivesItsPut) {
    auto put = std::make_unique<XWindowPut>();
    ASSERT_TRUE(put->Connect());
    std::shared_ptr<XSharedSurface> shared = put->NewSurface(kWidth, kHeight);
    ASSERT_NE(shared, nullptr);
    put.reset();
    std::fill(shared->Pixels(), shared->Pixels() + kWidth * kHeight, 0xff102030u);
    EXPECT_EQ(shared->Pixels()[kWidth * kHeight - 1], 0xff102030u);
    shared.reset();
}

}  // namespace
