// The find bar's search of a pane's screen and scrollback, as the application sees it: set a
// query, run more steps, move between matches (backwards: towards older output), cancel, and the
// object the renderer reads its highlights from. Each call takes the engine lock in short
// sections; every piece of the search's state lives under that lock, so the render thread may
// read highlights while the main thread drives the search.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>

namespace TermEngine {
class TerminalSearch;
class ViewportSearch;
}  // namespace TermEngine

namespace TermSession {

class SessionSearch final {
  public:
    struct Status {
        // 1-based number of the selected match.
        std::optional<std::int64_t> selected;
        std::int64_t total = 0;
        bool complete = false;
        // The pane holds hidden output the engine cannot place: no matches are offered.
        bool unavailableForMaskedOutput = false;
        friend bool operator==(const Status&, const Status&) = default;
    };

    // Search steps one call runs at most.
    static constexpr int stepBudget = 64;

    explicit SessionSearch(std::shared_ptr<TermEngine::TerminalSearch> search);

    // Unfolds every folded output, sets the text (searched literally) and runs `steps` steps.
    Status setQuery(std::string_view text, int steps = stepBudget);
    Status step(int steps = stepBudget);
    Status advance(bool backwards);
    // Clears the needle.
    void cancel();
    // What the pane's renderer highlights from.
    std::shared_ptr<TermEngine::ViewportSearch> viewport() const;

  private:
    std::shared_ptr<TermEngine::TerminalSearch> search_;
};

}  // namespace TermSession
