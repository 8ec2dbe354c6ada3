#include "platform/x_window_put.h"

#include <poll.h>
#include <sys/ipc.h>
#include <sys/shm.h>
#include <xcb/shm.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <memory>

namespace {

template <typename Reply>
using ReplyPtr = std::unique_ptr<Reply, decltype(&std::free)>;

template <typename Reply>
ReplyPtr<Reply> Owned(Reply* reply) {
    return ReplyPtr<Reply>(reply, &std::free);
}

// The longest wait for a put's completion: a server that has not read a frame's pixels in this time
// is stuck or gone, and the caller stops putting through it.
constexpr int kServerWaitMs = 2000;

}  // namespace

XWindowPut::~XWindowPut() {
    if (m_connection == nullptr) return;
    ReleaseSurface();
    if (m_gc != 0) xcb_free_gc(m_connection, m_gc);
    xcb_disconnect(m_connection);
}

bool XWindowPut::Connect(const char* display) {
    xcb_connection_t* connection = xcb_connect(display, nullptr);
    if (xcb_connection_has_error(connection)) {
        xcb_disconnect(connection);
        return false;
    }
    const xcb_query_extension_reply_t* shm = xcb_get_extension_data(connection, &xcb_shm_id);
    auto version = Owned(xcb_shm_query_version_reply(connection, xcb_shm_query_version(connection), nullptr));
    if (shm == nullptr || !shm->present || !version) {
        xcb_disconnect(connection);
        return false;
    }
    m_connection = connection;
    m_completionEvent = static_cast<uint8_t>(shm->first_event + XCB_SHM_COMPLETION);
    return true;
}

uint32_t* XWindowPut::Surface(int width, int height) {
    if (m_connection == nullptr || width <= 0 || height <= 0) return nullptr;
    if (!WaitForServer()) return nullptr;
    ReleaseSurface();
    const size_t bytes = static_cast<size_t>(width) * static_cast<size_t>(height) * 4;
    m_shmId = shmget(IPC_PRIVATE, bytes, IPC_CREAT | 0600);
    if (m_shmId < 0) return nullptr;
    void* at = shmat(m_shmId, nullptr, 0);
    const uint32_t segment = xcb_generate_id(m_connection);
    xcb_generic_error_t* error = nullptr;
    if (at != reinterpret_cast<void*>(-1))
        error = xcb_request_check(m_connection, xcb_shm_attach_checked(m_connection, segment, m_shmId, 1));
    // Marked for removal at once: the segment goes away with the last of us and the server to detach,
    // however this process ends.
    shmctl(m_shmId, IPC_RMID, nullptr);
    if (at == reinterpret_cast<void*>(-1) || error != nullptr) {
        std::free(error);
        if (at != reinterpret_cast<void*>(-1)) shmdt(at);
        m_shmId = -1;
        return nullptr;
    }
    m_segment = segment;
    m_pixels = static_cast<uint32_t*>(at);
    m_width = width;
    m_height = height;
    return m_pixels;
}

void XWindowPut::ReleaseSurface() {
    if (m_pixels == nullptr) return;
    xcb_shm_detach(m_connection, m_segment);
    xcb_flush(m_connection);
    shmdt(m_pixels);
    m_pixels = nullptr;
    m_shmId = -1;
    m_width = m_height = 0;
}

bool XWindowPut::Target(uint32_t window) {
    if (m_connection == nullptr) return false;
    auto geometry =
        Owned(xcb_get_geometry_reply(m_connection, xcb_get_geometry(m_connection, window), nullptr));
    if (!geometry) return false;
    if (m_gc == 0) {
        m_gc = xcb_generate_id(m_connection);
        const uint32_t noExposures = 0;
        xcb_create_gc(m_connection, m_gc, window, XCB_GC_GRAPHICS_EXPOSURES, &noExposures);
    }
    m_window = window;
    m_depth = geometry->depth;
    return true;
}

// Rectangle r clipped to the surface; false when nothing of it is left.
bool XWindowPut::Clip(const Rect& r, Rect* clipped) const {
    const int x = std::max(r.x, 0), y = std::max(r.y, 0);
    const int right = std::min(r.x + r.width, m_width), bottom = std::min(r.y + r.height, m_height);
    if (right <= x || bottom <= y) return false;
    *clipped = {x, y, right - x, bottom - y};
    return true;
}

void XWindowPut::Put(const Rect* rects, size_t count) {
    if (m_connection == nullptr || m_pixels == nullptr || m_window == 0) return;
    // Only the last put asks for a completion: the server handles one connection's requests in order.
    Rect clipped{};
    size_t last = count;
    for (size_t i = 0; i < count; ++i)
        if (Clip(rects[i], &clipped)) last = i;
    for (size_t i = 0; i < count; ++i) {
        if (!Clip(rects[i], &clipped)) continue;
        xcb_shm_put_image(m_connection, m_window, m_gc, static_cast<uint16_t>(m_width),
                          static_cast<uint16_t>(m_height), static_cast<uint16_t>(clipped.x),
                          static_cast<uint16_t>(clipped.y), static_cast<uint16_t>(clipped.width),
                          static_cast<uint16_t>(clipped.height), static_cast<int16_t>(clipped.x),
                          static_cast<int16_t>(clipped.y), m_depth, XCB_IMAGE_FORMAT_Z_PIXMAP,
                          i == last ? 1 : 0, m_segment, 0);
        ++m_puts;
    }
    if (last < count) ++m_pending;
    xcb_flush(m_connection);
}

bool XWindowPut::WaitForServer() {
    if (m_connection == nullptr) return false;
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::milliseconds(kServerWaitMs);
    while (m_pending > 0) {
        if (xcb_connection_has_error(m_connection)) return false;
        xcb_generic_event_t* event = xcb_poll_for_event(m_connection);
        if (event == nullptr) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                giveUp - std::chrono::steady_clock::now());
            if (left.count() <= 0) return false;
            pollfd fd{xcb_get_file_descriptor(m_connection), POLLIN, 0};
            poll(&fd, 1, static_cast<int>(left.count()));
            continue;
        }
        const uint8_t type = event->response_type & 0x7f;
        // A put the server refused (the window is gone) sends an error in place of its completion.
        if (type == m_completionEvent || type == 0) --m_pending;
        std::free(event);
    }
    return true;
}
