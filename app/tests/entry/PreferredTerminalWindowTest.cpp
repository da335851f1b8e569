/*
 * Checks which window a reopened tab goes back to, using plain structs in place of real windows.
 * Each case hands `preferredWindow` the candidates, the key window, the tracked list and an
 * excluded window, and a small accessor lets it read the state of each fake. The expected results
 * fix an order of fallback: a usable candidate, then the key window, then the newest tracked
 * window, then null.
 */
#include <gtest/gtest.h>

#include <map>

#include "app/entry/PreferredTerminalWindow.h"

using namespace Ombry;

namespace {
struct FakeWindow {
    WindowFacts facts;
};
}  // namespace

// The window a reopened tab returns to, over a model of window states.
TEST(PreferredTerminalWindowTest, FirstUsableOfCandidatesKeyThenNewestTracked) {
    FakeWindow recorded{{.visible = true}}, key{{.visible = true}}, older{{.visible = true}},
        newer{{.miniaturized = true}}, sheeted{{.hasSheet = true, .visible = true}},
        background{{.groupSelectedVisible = true}}, hidden{}, untracked{{.visible = true}};
    // Order matters: the newest window stands last. `untracked` is left out although it is
    // visible, so its case can fail only on tracking.
    const std::vector<FakeWindow*> tracked = {&older,      &recorded, &key,  &sheeted,
                                              &background, &hidden,   &newer};
    auto facts = [](FakeWindow* window) { return window->facts; };
    // A window counts as usable here when it is visible, miniaturized or has a visible selected
    // group, and has no sheet. So `sheeted` loses despite being visible, and the miniaturized
    // `newer` wins when no key window is given.
    const struct {
        const char* name;
        std::vector<FakeWindow*> candidates;
        FakeWindow* key;
        FakeWindow* excluded;
        std::vector<FakeWindow*> tracked;
        FakeWindow* expected;
    } cases[] = {
        {"recorded window", {&recorded}, &key, nullptr, tracked, &recorded},
        {"candidates in order",
         {&hidden, &background, &recorded},
         &key,
         nullptr,
         tracked,
         &background},
        {"excluded candidate: the key window", {&recorded}, &key, &recorded, tracked, &key},
        {"sheet: the key window", {&sheeted}, &key, nullptr, tracked, &key},
        {"untracked candidate", {&untracked}, &key, nullptr, tracked, &key},
        {"no key: newest tracked usable", {}, nullptr, nullptr, tracked, &newer},
        {"key excluded", {}, &key, &key, tracked, &newer},
        {"none usable", {&hidden}, &hidden, nullptr, {&hidden, &sheeted}, nullptr},
        {"nothing tracked", {&recorded}, &key, nullptr, {}, nullptr},
    };
    for (const auto& each : cases) {
        SCOPED_TRACE(each.name);
        EXPECT_EQ(preferredWindow<FakeWindow>(each.candidates, each.key, each.tracked,
                                              each.excluded, facts),
                  each.expected);
    }
}
