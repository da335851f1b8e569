/*
 * Checks that a factory bound to a point size and scale hands both to its maker, and reports a
 * maker that returns null or throws as the same failure.
 */
#include <gtest/gtest.h>

#include <stdexcept>

#include "app/tmux/TmuxNativeRendererFactory.h"

namespace {

namespace Factory = Ombry::TmuxNativeRendererFactory;
using Failure = TermMux::TmuxNativeAttachmentCoordinator::PresentationFailure;

const TermMux::TmuxNativeProjection::PaneID pane{VarekAICore::UUID::random(), 1};

TEST(TmuxNativeRendererFactory, NoRendererIsMetalUnavailable) {
    const Factory::Make none = [](double, double) { return std::unique_ptr<Factory::Renderer>(); };
    const Factory::Make failing = [](double, double) -> std::unique_ptr<Factory::Renderer> {
        throw std::runtime_error("no atlas");
    };
    // Only Failure is caught, so a std::runtime_error that got through the factory unchanged would
    // fail the test.
    for (const auto& make : {none, failing}) {
        try {
            Factory::withSize(13, 2, make)(pane);
            ADD_FAILURE() << "a renderer was made";
        } catch (Failure failure) {
            EXPECT_EQ(failure, Failure::metalUnavailable);
        }
    }
}

TEST(TmuxNativeRendererFactory, MakesEveryRendererWithTheSizeReadAtOpening) {
    std::vector<std::pair<double, double>> asked;
    const auto factory = Factory::withSize(15, 1.5, [&](double pointSize, double scale) {
        asked.emplace_back(pointSize, scale);
        return Factory::Renderer::make(pointSize, scale);
    });
    try {
        EXPECT_TRUE(factory(pane));
        EXPECT_TRUE(factory(pane));
    } catch (Failure) {
        // No render context in this build: the size was still asked for once per pane.
    }
    // This holds on both paths: the pair is recorded before Renderer::make runs, so a failure
    // there still leaves an entry.
    ASSERT_FALSE(asked.empty());
    for (const auto& [pointSize, scale] : asked) {
        EXPECT_EQ(pointSize, 15);
        EXPECT_EQ(scale, 1.5);
    }
}

}  // namespace
