// While a pane is typed into, every other pane stops reading its program's output: those programs
// wait in their writes instead of taking the cores the echoes need (reading, parsing, drawing
// them, and the display server putting them on the screen). A hold spans a burst of keys: it
// begins at the first key, and ends once settle has passed since the last echo was drawn with no
// key meanwhile, so the last echo reaches the screen before the others read again.
//
// It is capped twice, so the other panes always make progress: an echo that does not come within
// echoWait of its key ends the hold, and that pane holds nobody again until an echo is drawn
// (typing into a program that shows nothing never stops the others for long); a burst ends
// longest after it began however many keys and echoes follow, and the next one waits until the
// others have read for rest. Each pane registers how its output is held and released.
//
// GUI thread only.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>

class QObject;
class QTimer;

namespace TermRender {

class EchoOutputHold final {
  public:
    // Called with true to stop reading a pane's output, false to go on.
    using Hold = std::function<void(bool held)>;
    using Pane = const void*;
    // Milliseconds on a monotonic clock.
    using Clock = std::function<std::int64_t()>;

    struct Timing {
        std::chrono::milliseconds echoWait;
        std::chrono::milliseconds settle;
        std::chrono::milliseconds longest;
        std::chrono::milliseconds rest;
    };

    EchoOutputHold(Clock clock, Timing timing);
    ~EchoOutputHold();
    EchoOutputHold(const EchoOutputHold&) = delete;
    EchoOutputHold& operator=(const EchoOutputHold&) = delete;

    // Registers the pane's hold; an empty one removes it (releasing the pane if it was held).
    void setHold(Pane pane, Hold hold);
    // A key was typed into the pane: holds every registered pane but that one (releasing it if
    // it was held), unless a cap keeps the others reading.
    void holdAllBut(Pane typed);
    // The typed pane's echo was drawn: the others read again settle from now unless another key
    // comes first.
    void echoDrawn();
    bool holds(Pane pane) const;

  private:
    struct Entry {
        Hold hold;
        bool held = false;
    };
    static void apply(Entry& entry, bool held);
    // When the hold ends, as things stand.
    std::int64_t deadline() const;
    void arm();
    void expire();
    void releaseAll();

    Clock clock_;
    Timing timing_;
    std::map<Pane, Entry> panes_;
    Pane typed_ = nullptr;
    // The current burst: when it began, the first key since its last echo, its last echo.
    std::optional<std::int64_t> burstBegan_;
    std::optional<std::int64_t> keyUnanswered_;
    std::optional<std::int64_t> lastEcho_;
    // The typed pane's last hold ran out without an echo.
    bool lapsed_ = false;
    // No burst begins before this (the others' rest after a capped burst).
    std::int64_t restUntil_ = 0;
    std::unique_ptr<QObject> context_;
    QTimer* timer_ = nullptr;
};

}  // namespace TermRender
