/*
 * Exercises a mailbox that gathers edits to one State between takes: posts run functions over that
 * State, a wake callback fires for the first pending change, and take hands over the result. The
 * first test walks a single mailbox through this cycle up to an end, so its steps depend on their
 * order. The second runs checkSession over a table of arguments, with a fresh State for each row.
 */
#include <gtest/gtest.h>

#include <string>

#include "TermMux/tmux/TmuxNativeMailbox.h"

namespace {

using TermMux::TmuxNativeAttachmentEnd;
using TermMux::TmuxNativeMailbox;
using State = TmuxNativeMailbox::State;
using FailureCase = TermPTY::TmuxControlClient::Failure::Case;

// The span views the string's own memory, so the text must outlive its use.
std::span<const std::uint8_t> bytes(const std::string& text) {
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

TEST(TmuxNativeMailbox, WakesOnceUntilTakenAndNeverAfterTheEnd) {
    TmuxNativeMailbox mailbox;
    int wakes = 0;
    mailbox.setWake([&] { ++wakes; });
    for (int i = 0; i < 5; ++i) mailbox.post([](State& s) { ++s.epoch; });
    // Five posts with no take between them share one wake; the markReady below wakes again only
    // because a take came first.
    EXPECT_EQ(wakes, 1);
    const State taken = mailbox.take();
    EXPECT_EQ(taken.epoch, 5u);
    EXPECT_TRUE(mailbox.isCurrent(5));
    EXPECT_FALSE(mailbox.isCurrent(4));
    mailbox.markReady();
    EXPECT_EQ(wakes, 2);

    mailbox.take();
    EXPECT_TRUE(mailbox.post([](State& s) {
        s.end = TmuxNativeAttachmentEnd::of(TmuxNativeAttachmentEnd::Case::detached);
    }));
    EXPECT_EQ(wakes, 3);
    mailbox.take();
    // The end is already posted, so this edit is dropped: the epoch stays 5 instead of becoming 6,
    // and no fourth wake comes.
    mailbox.post([](State& s) { ++s.epoch; });
    mailbox.markReady();
    EXPECT_EQ(wakes, 3);
    EXPECT_EQ(mailbox.take().epoch, 5u);
    EXPECT_FALSE(mailbox.isCurrent(5));  // an end makes every epoch stale
}

TEST(TmuxNativeMailbox, FollowsOneTmuxSessionByNumberAndName) {
    const struct {
        std::string arguments;
        std::optional<std::uint32_t> known;
        std::optional<std::uint32_t> session;  // none: the attachment ends
    } cases[] = {
        {"$3 work", std::nullopt, 3},
        {"$3 work", 3, 3},
        {"$4 work", 3, std::nullopt},
        {"3 work", std::nullopt, std::nullopt},
        {"$3a work", std::nullopt, std::nullopt},
        {"$3 other", std::nullopt, std::nullopt},
        {"$3 work ", std::nullopt, std::nullopt},
        {"$ work", std::nullopt, std::nullopt},
        {"$4294967296 work", std::nullopt, std::nullopt},
        {"$4294967295 work", std::nullopt, 4294967295u},
        {"$3 work" + std::string(80, 'x'), std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        State state;
        state.sessionID = c.known;
        // Only the last row, 87 characters long, gets the long name. Its number and name both
        // match, yet it must still end the attachment.
        const std::string expected =
            c.arguments.size() > 80 ? "work" + std::string(80, 'x') : std::string("work");
        TmuxNativeMailbox::checkSession(state, bytes(c.arguments), expected);
        EXPECT_EQ(state.sessionID, c.session) << c.arguments;
        if (!c.session) {
            ASSERT_TRUE(state.end) << c.arguments;
            EXPECT_EQ(*state.end,
                      TmuxNativeAttachmentEnd::closed({FailureCase::unexpectedReply, {}}));
        } else {
            EXPECT_FALSE(state.end) << c.arguments;
        }
    }
}

}  // namespace
