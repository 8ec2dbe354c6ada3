#pragma once
// Pixels put straight into an X window through shared memory, on a connection of our own.
//
// A toolkit's backing store makes the caller wait for the display server before every paint that
// overlaps its last put (a round trip), then copies the pixels once more into its own image. Here the
// caller draws into a surface that lives in a shared segment, and the server reads it where it was
// drawn. The one rule is that a surface must not be written while the server may still be reading it,
// so every put asks for the server's completion event and `WaitForServer` collects it before the next
// drawing; at tens of frames a second it has long arrived, and collecting it is one read that does not
// wait.
#include <cstddef>
#include <cstdint>
#include <memory>

struct xcb_connection_t;

// A connection to the display, shared by the put and its surfaces: the last of them closes it.
struct XConnection;

// Pixels of 32 bits in a segment the server has attached. The segment goes with the last owner.
class XSharedSurface {
  public:
    XSharedSurface(std::shared_ptr<XConnection> connection, uint32_t segment, uint32_t* pixels, int width,
                   int height);
    ~XSharedSurface();
    XSharedSurface(const XSharedSurface&) = delete;
    XSharedSurface& operator=(const XSharedSurface&) = delete;

    uint32_t* Pixels() const { return m_pixels; }
    int Width() const { return m_width; }
    int Height() const { return m_height; }
    uint32_t Segment() const { return m_segment; }

  private:
    std::shared_ptr<XConnection> m_connection;
    uint32_t m_segment;
    uint32_t* m_pixels;
    int m_width, m_height;
};

class XWindowPut {
  public:
    struct Rect {
        int x, y, width, height;
    };

    XWindowPut();
    ~XWindowPut();
    XWindowPut(const XWindowPut&) = delete;
    XWindowPut& operator=(const XWindowPut&) = delete;

    // Connects to the display (nullptr: $DISPLAY) and checks that it shares memory with us. False
    // when it cannot: the caller keeps to its toolkit's way.
    bool Connect(const char* display = nullptr);
    bool Connected() const { return m_connection != nullptr; }

    // A new surface of width x height pixels; nullptr when no segment could be made.
    std::shared_ptr<XSharedSurface> NewSurface(int width, int height);

    // The window the surfaces go to, at its top left corner. Its depth is read once (a round trip).
    bool Target(uint32_t window);
    uint32_t Window() const { return m_window; }

    // Puts the rectangles of surface (clipped to it) at the same place in the window and flushes them.
    // The surface must not be written until WaitForServer has returned.
    void Put(const XSharedSurface& surface, const Rect* rects, size_t count);
    // Returns once the server has read everything put so far; at once when it has. False when the
    // connection failed or the server took more than two seconds: the caller drops this way.
    bool WaitForServer();

    // Rectangles that went out, for tests.
    long Puts() const { return m_puts; }

  private:
    static bool Clip(const XSharedSurface& surface, const Rect& r, Rect* clipped);

    std::shared_ptr<XConnection> m_connection;
    xcb_connection_t* m_xcb = nullptr;
    uint8_t m_completionEvent = 0;  // the first event code of the shared-memory extension
    uint32_t m_window = 0;
    uint32_t m_gc = 0;
    uint8_t m_depth = 24;
    int m_pending = 0;  // completion events still to come
    long m_puts = 0;
};
