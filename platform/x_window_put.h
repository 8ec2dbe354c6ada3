#pragma once
// Pixels put straight into an X window through a shared-memory image, on a connection of our own.
//
// A toolkit's backing store makes the caller wait for the display server before every paint that
// overlaps its last put (a round trip), then copies the pixels once more into its own image. Here the
// caller's surface lives in the shared segment itself: the server reads it where it was drawn. The one
// rule is that the surface must not be written while the server may still be reading it, so every put
// asks for the server's completion event and `WaitForServer` collects it before the next drawing; at
// tens of frames a second it has long arrived, and collecting it is one read that does not wait.
#include <cstddef>
#include <cstdint>

struct xcb_connection_t;

class XWindowPut {
  public:
    struct Rect {
        int x, y, width, height;
    };

    XWindowPut() = default;
    ~XWindowPut();
    XWindowPut(const XWindowPut&) = delete;
    XWindowPut& operator=(const XWindowPut&) = delete;

    // Connects to the display (nullptr: $DISPLAY) and checks that it shares memory with us. False
    // when it cannot: the caller keeps to its toolkit's way.
    bool Connect(const char* display = nullptr);
    bool Connected() const { return m_connection != nullptr; }

    // A surface of width x height pixels, 32 bits each, in a segment the server has attached; the
    // last one is released. nullptr when no segment could be made. Valid until the next call or the
    // end of this object.
    uint32_t* Surface(int width, int height);
    uint32_t* SurfacePixels() const { return m_pixels; }
    int SurfaceWidth() const { return m_width; }
    int SurfaceHeight() const { return m_height; }

    // The window the surface goes to, at its top left corner. Its depth is read once (a round trip).
    bool Target(uint32_t window);
    uint32_t Window() const { return m_window; }

    // Puts the rectangles of the surface (clipped to it) at the same place in the window and flushes
    // them. The surface must not be written until WaitForServer has returned.
    void Put(const Rect* rects, size_t count);
    // Returns once the server has read everything put so far; at once when it has. False when the
    // connection failed (the display went away): the caller drops this object's way.
    bool WaitForServer();

    // Puts that went out, for tests.
    long Puts() const { return m_puts; }

  private:
    bool Clip(const Rect& r, Rect* clipped) const;
    void ReleaseSurface();

    xcb_connection_t* m_connection = nullptr;
    uint8_t m_completionEvent = 0;  // the first event code of the shared-memory extension
    uint32_t m_segment = 0;         // the server's name of our segment
    int m_shmId = -1;
    uint32_t* m_pixels = nullptr;
    int m_width = 0, m_height = 0;
    uint32_t m_window = 0;
    uint32_t m_gc = 0;
    uint8_t m_depth = 24;
    int m_pending = 0;  // completion events still to come
    long m_puts = 0;
};
