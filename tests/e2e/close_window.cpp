// Asks a top-level window to close the way a window manager's close button does: a
// WM_DELETE_WINDOW message, sent only to a window that says in WM_PROTOCOLS that it takes one.

#include "core/trace/console.h"

#include <xcb/xcb.h>

#include <cstdlib>
#include <memory>
#include <string>

namespace {

// Connects to the X display, looks up two atoms, reads which protocols the window lists, and sends
// the message only if the delete protocol is among them. Owning pointers free each reply and end
// the connection on every return after they are made. The exit status is 0 once the server has
// taken the message, 1 on failure and 2 on wrong usage; nothing waits for the window to close.
struct FreeReply {
    void operator()(void* reply) const { std::free(reply); }
};
template <typename T> using Reply = std::unique_ptr<T, FreeReply>;

struct Disconnect {
    void operator()(xcb_connection_t* c) const { xcb_disconnect(c); }
};

xcb_atom_t atom(xcb_connection_t* c, const std::string& name) {
    Reply<xcb_intern_atom_reply_t> reply(xcb_intern_atom_reply(
        c, xcb_intern_atom(c, 0, static_cast<std::uint16_t>(name.size()), name.c_str()), nullptr));
    return reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
}

bool takes_delete_message(xcb_connection_t* c, xcb_window_t window, xcb_atom_t protocols,
                          xcb_atom_t delete_window) {
    // The length counts four-byte units, so at most 64 atoms are read.
    Reply<xcb_get_property_reply_t> reply(xcb_get_property_reply(
        c, xcb_get_property(c, 0, window, protocols, XCB_ATOM_ATOM, 0, 64), nullptr));
    // A property that is not set comes back with format 0, which means no.
    if (!reply || reply->format != 32)
        return false;
    const auto* atoms = static_cast<const xcb_atom_t*>(xcb_get_property_value(reply.get()));
    const int count = xcb_get_property_value_length(reply.get()) / 4;
    for (int i = 0; i < count; ++i)
        if (atoms[i] == delete_window)
            return true;
    return false;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        qm::trace({"usage: close_window WINDOW-ID"});
        return 2;
    }
    // Base 0 takes both 0x-prefixed hexadecimal and decimal.
    const auto window = static_cast<xcb_window_t>(std::strtoul(argv[1], nullptr, 0));
    std::unique_ptr<xcb_connection_t, Disconnect> c(xcb_connect(nullptr, nullptr));
    // xcb_connect returns a connection object even on failure, so the error has to be asked for.
    if (xcb_connection_has_error(c.get())) {
        qm::trace({"close_window: cannot connect to the display"});
        return 1;
    }
    const xcb_atom_t protocols = atom(c.get(), "WM_PROTOCOLS");
    const xcb_atom_t delete_window = atom(c.get(), "WM_DELETE_WINDOW");
    if (!takes_delete_message(c.get(), window, protocols, delete_window)) {
        qm::trace({"close_window: window", argv[1], "does not take WM_DELETE_WINDOW"});
        return 1;
    }
    xcb_client_message_event_t event{};
    event.response_type = XCB_CLIENT_MESSAGE;
    event.format = 32;
    event.window = window;
    event.type = protocols;
    event.data.data32[0] = delete_window;
    event.data.data32[1] = XCB_CURRENT_TIME;
    // Blocks until the server has handled the request, so the message is out before the connection
    // closes.
    Reply<xcb_generic_error_t> error(xcb_request_check(
        c.get(), xcb_send_event_checked(c.get(), 0, window, XCB_EVENT_MASK_NO_EVENT,
                                        reinterpret_cast<const char*>(&event))));
    if (error) {
        qm::trace({"close_window: the X server refused the message, error",
                   std::to_string(error->error_code)});
        return 1;
    }
    return 0;
}
