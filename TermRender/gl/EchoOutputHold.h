// While a pane awaits the echo of its input, every other pane stops reading its program's output:
// those programs wait in their writes instead of taking the cores the echo needs (reading it,
// parsing it, drawing it). The hold ends when the echo is drawn, or at the latest a wait after it
// began however many keys follow. A pane whose echo did not come in that time (its program shows
// nothing for the keys) holds nobody again until an echo is drawn: typing into it never stops the
// others for long. Each pane registers how its output is held and released.
//
// GUI thread only.
#pragma once

#include <chrono>
#include <functional>
#include <map>
#include <memory>

class QObject;
class QTimer;

namespace TermRender {

class EchoOutputHold final {
  public:
    // Called with true to stop reading a pane's output, false to go on.
    using Hold = std::function<void(bool held)>;
    using Pane = const void*;

    explicit EchoOutputHold(std::chrono::milliseconds longest);
    ~EchoOutputHold();
    EchoOutputHold(const EchoOutputHold&) = delete;
    EchoOutputHold& operator=(const EchoOutputHold&) = delete;

    // Registers the pane's hold; an empty one removes it (releasing the pane if it was held).
    void setHold(Pane pane, Hold hold);
    // Holds every registered pane but the typed one, and releases the typed one if it was held.
    void holdAllBut(Pane typed);
    // The echo was drawn.
    void release();
    bool holds(Pane pane) const;

  private:
    struct Entry {
        Hold hold;
        bool held = false;
    };
    static void apply(Entry& entry, bool held);
    void releaseAll();

    std::chrono::milliseconds longest_;
    std::map<Pane, Entry> panes_;
    Pane typed_ = nullptr;
    // The typed pane's last hold ran out without an echo.
    bool lapsed_ = false;
    std::unique_ptr<QObject> context_;
    QTimer* timer_ = nullptr;
};

}  // namespace TermRender
