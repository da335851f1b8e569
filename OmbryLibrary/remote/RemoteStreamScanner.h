// The incremental recogniser of the escape sequences in pane output that matter for remote work:
// working-directory reports (OSC 7), the command-start mark (OSC 133;C), kitty notifications
// (OSC 99) and, inside tmux's DCS passthrough only, the OSC 9 and OSC 777 notification forms.
// It only observes: the caller passes the same bytes on to the engine unchanged.
// Invariants: memory is bounded by the two body limits and the kitty table's limit; a sequence
// may be split across any number of scans at any byte; the buffer's storage is reused between
// sequences, so nothing is allocated outside completed sequences.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace OmbryLibrary {

// This machine's host name (empty when it cannot be read).
std::string localHostName();

class RemoteStreamScanner {
  public:
    static constexpr std::size_t oscBodyLimit = 8192;
    static constexpr std::size_t dcsBodyLimit = 65536;
    static constexpr std::size_t kittyPendingLimit = 16;
    static constexpr std::size_t textCharacterLimit = 512;  // user-perceived characters

    enum class State { ground, esc, osc, oscEsc, dcs, dcsEsc };
    enum class Source { passthrough, kitty };

    struct Event {
        enum class Kind { directory, notification, commandStarted };
        Kind kind = Kind::commandStarted;
        std::optional<std::string> host;  // directory: absent for this machine
        std::string path;                 // directory
        std::string title;                // notification
        std::string body;                 // notification
        Source source = Source::kitty;    // notification

        static Event directory(std::optional<std::string> host, std::string path);
        static Event notification(std::string title, std::string body, Source source);
        static Event commandStarted();
        friend bool operator==(const Event&, const Event&);
    };

    struct KittyEntry {
        std::string title;
        std::string body;
    };

    explicit RemoteStreamScanner(std::string_view localHostName);

    std::vector<Event> scan(std::span<const std::uint8_t> bytes);
    std::vector<Event> scan(std::string_view bytes);
    void consume(std::uint8_t byte, std::vector<Event>& events);

    // Drops scalars below U+0020, U+007F and U+0080..U+009F, then keeps the first 512
    // user-perceived characters. Invalid UTF-8 is replaced.
    static std::string clean(std::string_view text);

    State state() const { return state_; }
    std::size_t bufferSize() const { return buffer_.size(); }
    std::size_t bufferCapacity() const { return buffer_.capacity(); }
    std::size_t kittyPendingCount() const { return kittyPending_.size(); }
    const std::set<std::string>& localHosts() const { return localHosts_; }

  private:
    RemoteStreamScanner(std::set<std::string> localHosts, bool fromPassthrough,
                        std::map<std::string, KittyEntry> kittyPending);

    void dispatch(std::uint8_t byte, std::vector<Event>& events);
    void startSequence(State state);
    void append(std::uint8_t byte, std::size_t limit);
    // In the ground state with no UTF-8 scalar open: skips leading bytes that change nothing
    // but the open scalar, which it sets; returns how many.
    std::size_t skipInertGround(std::span<const std::uint8_t> bytes);
    // Appends the leading printable ASCII of an OSC body at once; answers how many bytes.
    std::size_t appendPrintableOscBody(std::span<const std::uint8_t> bytes);
    void finishOsc(std::vector<Event>& events);
    void finishDcs(std::vector<Event>& events);
    void handleOsc(std::string_view body, std::vector<Event>& events);
    void handleDirectory(std::string_view rest, std::vector<Event>& events) const;
    void handleKitty(std::string_view rest, std::vector<Event>& events);
    void handlePassthrough(std::string_view inner, std::vector<Event>& events);

    State state_ = State::ground;
    std::vector<std::uint8_t> buffer_;
    bool overflow_ = false;
    int utf8Continuation_ = 0;
    std::set<std::string> localHosts_;
    bool fromPassthrough_ = false;
    std::map<std::string, KittyEntry> kittyPending_;
};

}  // namespace OmbryLibrary
