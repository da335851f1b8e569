#include "app/pane/X11SelectionReader.h"

#include <poll.h>
#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>

namespace Ombry::X11SelectionReader {
namespace {

using Clock = std::chrono::steady_clock;
// Each property read asks for at most this many 32-bit units.
constexpr std::uint32_t propertyChunkUnits = 1 << 18;

struct ConnectionCloser {
    void operator()(xcb_connection_t* connection) const { xcb_disconnect(connection); }
};
using Connection = std::unique_ptr<xcb_connection_t, ConnectionCloser>;
using Event = std::unique_ptr<xcb_generic_event_t, decltype(&std::free)>;

template <typename Reply>
using Owned = std::unique_ptr<Reply, decltype(&std::free)>;

enum class Outcome { received, refused, silent, tooLarge };

class Session final {
  public:
    Session(xcb_connection_t* connection, xcb_window_t window, xcb_atom_t selection,
            xcb_atom_t property, std::chrono::milliseconds limit, std::size_t maximumBytes)
        : connection_(connection),
          window_(window),
          selection_(selection),
          property_(property),
          limit_(limit),
          maximumBytes_(maximumBytes) {}

    // Asks the owner to convert the selection to the target; its bytes in `bytes`.
    Outcome convert(xcb_atom_t target, xcb_atom_t incremental, std::string& bytes) {
        xcb_delete_property(connection_, window_, property_);
        xcb_convert_selection(connection_, window_, selection_, target, property_,
                              XCB_CURRENT_TIME);
        xcb_flush(connection_);
        const auto notified = waitFor([&](xcb_generic_event_t& event) {
            if ((event.response_type & 0x7f) != XCB_SELECTION_NOTIFY) return false;
            const auto& notify = reinterpret_cast<xcb_selection_notify_event_t&>(event);
            return notify.requestor == window_ && notify.selection == selection_ &&
                   notify.target == target;
        });
        if (!notified) return Outcome::silent;
        const auto& notify = reinterpret_cast<const xcb_selection_notify_event_t&>(**notified);
        if (notify.property == XCB_ATOM_NONE) return Outcome::refused;
        xcb_atom_t type = XCB_ATOM_NONE;
        if (const auto outcome = takeProperty(bytes, type); outcome != Outcome::received)
            return outcome;
        if (type != incremental) return Outcome::received;
        return receiveIncrementally(bytes);
    }

  private:
    // The next event the test accepts, or nothing once the answer limit has passed.
    std::optional<Event> waitFor(const std::function<bool(xcb_generic_event_t&)>& accept) {
        const auto deadline = Clock::now() + limit_;
        for (;;) {
            while (xcb_generic_event_t* raw = xcb_poll_for_event(connection_)) {
                Event event(raw, &std::free);
                if (accept(*event)) return event;
            }
            if (xcb_connection_has_error(connection_)) return std::nullopt;
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
            if (left.count() <= 0) return std::nullopt;
            pollfd watched{xcb_get_file_descriptor(connection_), POLLIN, 0};
            ::poll(&watched, 1, static_cast<int>(left.count()) + 1);
        }
    }

    // Reads the whole property into bytes (appending) and deletes it.
    Outcome takeProperty(std::string& bytes, xcb_atom_t& type) {
        std::uint32_t offset = 0;
        for (;;) {
            Owned<xcb_get_property_reply_t> reply(
                xcb_get_property_reply(connection_,
                                       xcb_get_property(connection_, 0, window_, property_,
                                                        XCB_GET_PROPERTY_TYPE_ANY, offset,
                                                        propertyChunkUnits),
                                       nullptr),
                &std::free);
            if (!reply) return Outcome::refused;
            type = reply->type;
            const int length = xcb_get_property_value_length(reply.get());
            if (bytes.size() + std::size_t(length) > maximumBytes_) return Outcome::tooLarge;
            bytes.append(static_cast<const char*>(xcb_get_property_value(reply.get())),
                         std::size_t(length));
            if (reply->bytes_after == 0) break;
            offset += std::uint32_t(length) / 4;
        }
        xcb_delete_property(connection_, window_, property_);
        xcb_flush(connection_);
        return Outcome::received;
    }

    // The incremental transfer: each new value of the property is a part, an empty one ends it.
    Outcome receiveIncrementally(std::string& bytes) {
        bytes.clear();
        for (;;) {
            const auto part = waitFor([&](xcb_generic_event_t& event) {
                if ((event.response_type & 0x7f) != XCB_PROPERTY_NOTIFY) return false;
                const auto& notify = reinterpret_cast<xcb_property_notify_event_t&>(event);
                return notify.window == window_ && notify.atom == property_ &&
                       notify.state == XCB_PROPERTY_NEW_VALUE;
            });
            if (!part) return Outcome::silent;
            const std::size_t before = bytes.size();
            xcb_atom_t type = XCB_ATOM_NONE;
            if (const auto outcome = takeProperty(bytes, type); outcome != Outcome::received)
                return outcome;
            if (bytes.size() == before) return Outcome::received;
        }
    }

    xcb_connection_t* connection_;
    xcb_window_t window_;
    xcb_atom_t selection_;
    xcb_atom_t property_;
    std::chrono::milliseconds limit_;
    std::size_t maximumBytes_;
};

xcb_atom_t atom(xcb_connection_t* connection, const std::string& name) {
    Owned<xcb_intern_atom_reply_t> reply(
        xcb_intern_atom_reply(connection,
                              xcb_intern_atom(connection, 0, std::uint16_t(name.size()),
                                              name.c_str()),
                              nullptr),
        &std::free);
    return reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
}

std::vector<std::string> atomNames(xcb_connection_t* connection, const std::string& list) {
    const std::size_t count = list.size() / sizeof(xcb_atom_t);
    std::vector<xcb_get_atom_name_cookie_t> cookies;
    for (std::size_t index = 0; index < count; ++index) {
        xcb_atom_t listed = 0;
        std::memcpy(&listed, list.data() + index * sizeof listed, sizeof listed);
        cookies.push_back(xcb_get_atom_name(connection, listed));
    }
    std::vector<std::string> names;
    for (const auto cookie : cookies) {
        Owned<xcb_get_atom_name_reply_t> reply(xcb_get_atom_name_reply(connection, cookie, nullptr),
                                               &std::free);
        if (!reply) continue;
        names.emplace_back(xcb_get_atom_name_name(reply.get()),
                           std::size_t(xcb_get_atom_name_name_length(reply.get())));
    }
    return names;
}

Reply::Status statusOf(Outcome outcome) {
    switch (outcome) {
        case Outcome::silent: return Reply::Status::silent;
        case Outcome::tooLarge: return Reply::Status::tooLarge;
        case Outcome::received:
        case Outcome::refused: break;
    }
    return Reply::Status::answered;
}

}  // namespace

Reply read(const std::string& selection, const Choice& choose,
           std::chrono::milliseconds answerLimit, std::size_t maximumBytes) {
    Reply reply;
    Connection connection(xcb_connect(nullptr, nullptr));
    if (xcb_connection_has_error(connection.get())) {
        reply.status = Reply::Status::unavailable;
        return reply;
    }
    xcb_connection_t* x = connection.get();
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(x)).data;
    const xcb_window_t window = xcb_generate_id(x);
    const std::uint32_t events = XCB_EVENT_MASK_PROPERTY_CHANGE;
    xcb_create_window(x, XCB_COPY_FROM_PARENT, window, screen->root, 0, 0, 1, 1, 0,
                      XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, XCB_CW_EVENT_MASK,
                      &events);
    const xcb_atom_t selectionAtom = atom(x, selection);
    const xcb_atom_t targets = atom(x, "TARGETS");
    const xcb_atom_t incremental = atom(x, "INCR");
    const xcb_atom_t property = atom(x, "OMBRY_PASTE");
    Owned<xcb_get_selection_owner_reply_t> owner(
        xcb_get_selection_owner_reply(x, xcb_get_selection_owner(x, selectionAtom), nullptr),
        &std::free);
    if (!owner || owner->owner == XCB_WINDOW_NONE) return reply;  // nothing to paste

    Session session(x, window, selectionAtom, property, answerLimit, maximumBytes);
    std::string offered;
    const auto listed = session.convert(targets, incremental, offered);
    if (listed != Outcome::received) {
        reply.status = statusOf(listed);
        return reply;
    }
    for (const auto& name : choose(atomNames(x, offered))) {
        std::string bytes;
        const auto outcome = session.convert(atom(x, name), incremental, bytes);
        if (outcome == Outcome::received) {
            reply.targets.emplace_back(name, std::move(bytes));
            continue;
        }
        if (outcome == Outcome::refused) continue;
        reply.status = statusOf(outcome);
        if (outcome == Outcome::silent) break;
    }
    return reply;
}

}  // namespace Ombry::X11SelectionReader
