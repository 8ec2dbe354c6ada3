/*
 * Puts pixels from memory shared with the X server into a window, so that frames do not travel
 * through the socket. Connect comes first, then Target picks the window and NewSurface makes the
 * shared pixels; Put queues the changed rectangles and WaitForServer waits until the server has
 * answered for them. The count of pending completions links the last two. Surfaces share ownership
 * of the connection, so it stays open until the last of them has detached.
 */
#include "platform/x_window_put.h"

#include <poll.h>
#include <sys/ipc.h>
#include <sys/shm.h>
#include <xcb/shm.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>

// Sole owner of the xcb connection, shared through a shared_ptr; a copy would disconnect it twice.
struct XConnection {
    explicit XConnection(xcb_connection_t* connection) : m_xcb(connection) {}
    ~XConnection() { xcb_disconnect(m_xcb); }
    XConnection(const XConnection&) = delete;
    XConnection& operator=(const XConnection&) = delete;

    xcb_connection_t* const m_xcb;
};

namespace {

template <typename Reply>
using ReplyPtr = std::unique_ptr<Reply, decltype(&std::free)>;

template <typename Reply>
ReplyPtr<Reply> Owned(Reply* reply) {
    // xcb allocates replies with malloc, so they are released with free, not delete. A null reply
    // stays null and is what the callers test for.
    return ReplyPtr<Reply>(reply, &std::free);
}

// The longest wait for a put's completion: a server that has not read a frame's pixels in this time
// is stuck or gone, and the caller stops putting through it.
constexpr int kServerWaitMs = 2000;

// shmat reports failure with this value, not with null.
void* const kNoAttach = reinterpret_cast<void*>(-1);

}  // namespace

XSharedSurface::XSharedSurface(std::shared_ptr<XConnection> connection, uint32_t segment, uint32_t* pixels,
                               int width, int height)
    : m_connection(std::move(connection)),
      m_segment(segment),
      m_pixels(pixels),
      m_width(width),
      m_height(height) {}

XSharedSurface::~XSharedSurface() {
    xcb_shm_detach(m_connection->m_xcb, m_segment);
    // The detach would otherwise sit in xcb's output buffer and the server would keep the segment
    // attached. Unmapping our side next does not disturb the server, which has a mapping of its
    // own.
    xcb_flush(m_connection->m_xcb);
    shmdt(m_pixels);
}

XWindowPut::XWindowPut() = default;

XWindowPut::~XWindowPut() {
    // A nonzero context exists only after a successful Target, so m_xcb is set here.
    if (m_gc != 0) {
        xcb_free_gc(m_xcb, m_gc);
        xcb_flush(m_xcb);
    }
}

bool XWindowPut::Connect(const char* display) {
    xcb_connection_t* connection = xcb_connect(display, nullptr);
    if (xcb_connection_has_error(connection)) {
        // xcb_connect returns an object even when it fails, and that object must be released too.
        xcb_disconnect(connection);
        return false;
    }
    // From here on each early return disconnects through this owner; the members are set only once
    // everything has succeeded.
    auto owned = std::make_shared<XConnection>(connection);
    // This reply belongs to the connection's cache and must not be freed, unlike the version reply
    // below.
    const xcb_query_extension_reply_t* shm = xcb_get_extension_data(connection, &xcb_shm_id);
    if (shm == nullptr || !shm->present) return false;
    auto version = Owned(xcb_shm_query_version_reply(connection, xcb_shm_query_version(connection), nullptr));
    if (!version) return false;
    m_connection = std::move(owned);
    m_xcb = connection;
    // The server assigns extension event numbers at run time, so the completion's number is known
    // only after the query.
    m_completionEvent = static_cast<uint8_t>(shm->first_event + XCB_SHM_COMPLETION);
    return true;
}

std::shared_ptr<XSharedSurface> XWindowPut::NewSurface(int width, int height) {
    if (!m_connection || width <= 0 || height <= 0) return nullptr;
    // Four bytes per pixel, computed in size_t: 1920 by 1080 takes 8,294,400 bytes.
    const size_t bytes = static_cast<size_t>(width) * static_cast<size_t>(height) * 4;
    const int id = shmget(IPC_PRIVATE, bytes, IPC_CREAT | 0600);
    if (id < 0) return nullptr;
    void* at = shmat(id, nullptr, 0);
    const uint32_t segment = xcb_generate_id(m_xcb);
    xcb_generic_error_t* error = nullptr;
    // The checked request waits for the server's answer, so both sides are attached before the
    // segment is marked for removal. The final 1 makes the server's mapping read-only.
    if (at != kNoAttach) error = xcb_request_check(m_xcb, xcb_shm_attach_checked(m_xcb, segment, id, 1));
    // Marked for removal at once: the segment goes away with the last of us and the server to detach,
    // however this process ends.
    shmctl(id, IPC_RMID, nullptr);
    if (at == kNoAttach || error != nullptr) {
        std::free(error);
        if (at != kNoAttach) shmdt(at);
        return nullptr;
    }
    return std::make_shared<XSharedSurface>(m_connection, segment, static_cast<uint32_t*>(at), width, height);
}

bool XWindowPut::Target(uint32_t window) {
    if (!m_connection) return false;
    // The round trip also proves that the window exists; on failure the earlier target stays in
    // place.
    auto geometry = Owned(xcb_get_geometry_reply(m_xcb, xcb_get_geometry(m_xcb, window), nullptr));
    if (!geometry) return false;
    if (m_gc == 0) {
        m_gc = xcb_generate_id(m_xcb);
        const uint32_t noExposures = 0;
        xcb_create_gc(m_xcb, m_gc, window, XCB_GC_GRAPHICS_EXPOSURES, &noExposures);
    }
    m_window = window;
    // Each put must name the depth of the window it draws to.
    m_depth = geometry->depth;
    return true;
}

// Rectangle r clipped to the surface; false when nothing of it is left.
bool XWindowPut::Clip(const XSharedSurface& surface, const Rect& r, Rect* clipped) {
    const int x = std::max(r.x, 0), y = std::max(r.y, 0);
    // On a 100 by 80 surface, a 50 by 20 rectangle at (-10, 70) gives right 40 and bottom 80, so
    // {0, 70, 40, 10} is left.
    const int right = std::min(r.x + r.width, surface.Width());
    const int bottom = std::min(r.y + r.height, surface.Height());
    if (right <= x || bottom <= y) return false;
    *clipped = {x, y, right - x, bottom - y};
    return true;
}

// The server reads the pixels some time after this returns, so they must stay unchanged until
// WaitForServer has returned true. Surface and window coordinates are the same.
void XWindowPut::Put(const XSharedSurface& surface, const Rect* rects, size_t count) {
    if (!m_connection || m_window == 0) return;
    // Only the last put asks for a completion: the server handles one connection's requests in order.
    Rect clipped{};
    // Stays at count when no rectangle is visible. If only the third of three is clipped away,
    // last is 1 and that put carries the completion request.
    size_t last = count;
    for (size_t i = 0; i < count; ++i)
        if (Clip(surface, rects[i], &clipped)) last = i;
    for (size_t i = 0; i < count; ++i) {
        if (!Clip(surface, rects[i], &clipped)) continue;
        xcb_shm_put_image(m_xcb, m_window, m_gc, static_cast<uint16_t>(surface.Width()),
                          static_cast<uint16_t>(surface.Height()), static_cast<uint16_t>(clipped.x),
                          static_cast<uint16_t>(clipped.y), static_cast<uint16_t>(clipped.width),
                          static_cast<uint16_t>(clipped.height), static_cast<int16_t>(clipped.x),
                          static_cast<int16_t>(clipped.y), m_depth, XCB_IMAGE_FORMAT_Z_PIXMAP,
                          i == last ? 1 : 0, surface.Segment(), 0);
        ++m_puts;
    }
    // One completion per call, however many rectangles it put; a call that put nothing must not be
    // waited for.
    if (last < count) ++m_pending;
    xcb_flush(m_xcb);
}

bool XWindowPut::WaitForServer() {
    if (!m_connection) return false;
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::milliseconds(kServerWaitMs);
    while (m_pending > 0) {
        // Checked on every turn because a null event means either that none has come or that the
        // connection broke.
        if (xcb_connection_has_error(m_xcb)) return false;
        // Events that xcb has already read are taken before sleeping; poll watches only the socket
        // and would not wake for them.
        xcb_generic_event_t* event = xcb_poll_for_event(m_xcb);
        if (event == nullptr) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                giveUp - std::chrono::steady_clock::now());
            if (left.count() <= 0) return false;
            pollfd fd{xcb_get_file_descriptor(m_xcb), POLLIN, 0};
            // An early wake-up is harmless: the loop looks again and recomputes the time left.
            poll(&fd, 1, static_cast<int>(left.count()));
            continue;
        }
        // The top bit only marks events that a client sent, so it is masked off before comparing.
        const uint8_t type = event->response_type & 0x7f;
        // A put the server refused (the window is gone) sends an error in place of its completion.
        if (type == m_completionEvent || type == 0) --m_pending;
        std::free(event);
    }
    return true;
}
