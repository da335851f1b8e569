#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "TermEngine/engine/TerminalEngine.h"

namespace TermEngine {
struct TerminalEngineTestAccess {
    static std::int64_t rowsBelowViewport(const TerminalEngine& engine) {
        return engine.locked([&] { return engine.core_.rowsBelowViewport(); });
    }
    // Every view row of the fold view, the scroll position left as it was.
    static std::vector<ViewRow> allViewRows(TerminalEngine& engine) {
        return engine.locked([&] {
            const std::int64_t kept = engine.folds_.state().scrollFromBottom;
            std::vector<ViewRow> rows = engine.folds_.viewRows(std::int64_t{1} << 30);
            engine.folds_.state().scrollFromBottom = kept;
            return rows;
        });
    }
    static void setScrollFromBottom(TerminalEngine& engine, std::int64_t rows) {
        engine.locked([&] { engine.folds_.state().scrollFromBottom = rows; });
    }
    // Core writes of the given sizes while a capture is open; the capture taken back.
    static TerminalEngine::InputCapture capture(TerminalEngine& engine,
                                                const std::vector<std::size_t>& writes) {
        return engine.locked([&] {
            engine.inputCapture_.emplace();
            for (const std::size_t size : writes) {
                const std::string bytes(size, 'x');
                engine.handleCoreWrite(reinterpret_cast<const std::uint8_t*>(bytes.data()),
                                       bytes.size());
            }
            TerminalEngine::InputCapture taken = std::move(*engine.inputCapture_);
            engine.inputCapture_.reset();
            return taken;
        });
    }
};
}  // namespace TermEngine

namespace TermEngine::Testing {

using TermEngine::Event;
using TermEngine::TerminalEngine;

// An 80x24 engine whose program writes and events are recorded.
class EngineFixture : public ::testing::Test {
  protected:
    void SetUp() override {
        attach(std::make_shared<TerminalEngine>(80, 24, TerminalEngine::kPaneScrollbackBytes));
    }

    void attach(std::shared_ptr<TerminalEngine> engine) {
        engine_ = std::move(engine);
        engine_->writeToPTY = [this](TerminalEngine::Bytes bytes) {
            written_.append(reinterpret_cast<const char*>(bytes.data()), bytes.size());
            ++writes_;
        };
        engine_->onEvent = [this](const Event& event) { events_.push_back(event); };
        // The user's own settings never reach a test: automatic folding is off unless a test
        // turns it on.
        engine_->folds().setAutoFoldOverride(TermEngine::AutoFoldPolicy(
            false, TermEngine::AutoFoldPolicy::Timing::nextPrompt, 200, false, {}, {}));
    }

    std::int64_t rowsBelowViewport() const {
        return TermEngine::TerminalEngineTestAccess::rowsBelowViewport(*engine_);
    }
    void feed(std::string_view text) { engine_->feedOutputText(text); }
    // What the program received since the last call.
    std::string takeWritten() { return std::exchange(written_, {}); }
    std::vector<Event> takeEvents() { return std::exchange(events_, {}); }

    std::shared_ptr<TerminalEngine> engine_;
    std::string written_;
    int writes_ = 0;
    std::vector<Event> events_;
};

}  // namespace TermEngine::Testing
