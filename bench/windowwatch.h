#pragma once

#include <poll.h>
#include <xcb/xcb.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <utility>

// A connection to the X server that hears top-level windows being mapped and unmapped.
class WindowWatch
{
public:
    explicit WindowWatch(const std::string &display)
        : m_connection(xcb_connect(display.c_str(), nullptr))
    {
        if (xcb_connection_has_error(m_connection))
            return;
        const xcb_screen_t *screen = xcb_setup_roots_iterator(xcb_get_setup(m_connection)).data;
        const std::uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
        xcb_change_window_attributes(m_connection, screen->root, XCB_CW_EVENT_MASK, &mask);
        xcb_flush(m_connection);
    }
    ~WindowWatch() { xcb_disconnect(m_connection); }
    WindowWatch(const WindowWatch &) = delete;
    WindowWatch &operator=(const WindowWatch &) = delete;

    [[nodiscard]] bool connected() const { return !xcb_connection_has_error(m_connection); }

    // Waits for a top-level window to be mapped (mapped: true) or unmapped; window, when given, must be the one.
    // The window and the moment it was heard of, or nothing at the deadline.
    std::optional<std::pair<std::uint32_t, std::chrono::steady_clock::time_point>> waitFor(bool mapped, std::optional<std::uint32_t> window,
                                                                       std::chrono::steady_clock::time_point deadline)
    {
        const std::uint8_t wanted = mapped ? XCB_MAP_NOTIFY : XCB_UNMAP_NOTIFY;
        while (std::chrono::steady_clock::now() < deadline) {
            while (xcb_generic_event_t *event = xcb_poll_for_event(m_connection)) {
                const std::chrono::steady_clock::time_point at = std::chrono::steady_clock::now();
                std::optional<std::uint32_t> seen;
                if ((event->response_type & 0x7f) == wanted) {
                    seen = mapped ? reinterpret_cast<xcb_map_notify_event_t *>(event)->window
                                  : reinterpret_cast<xcb_unmap_notify_event_t *>(event)->window;
                }
                std::free(event);
                if (seen && (!window || *seen == *window))
                    return std::pair{*seen, at};
            }
            if (xcb_connection_has_error(m_connection))
                return std::nullopt;
            pollfd poller{xcb_get_file_descriptor(m_connection), POLLIN, 0};
            poll(&poller, 1, 50);
        }
        return std::nullopt;
    }

private:
    xcb_connection_t *m_connection;
};

