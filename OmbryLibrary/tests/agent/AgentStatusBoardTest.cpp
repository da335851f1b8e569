// Merging agent events into one status per pane: hook precedence, change rules, message and
// identifier keeping, display order; and the JSON form of events and statuses.
#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "OmbryLibrary/agent/AgentStatusBoard.h"
#include "OmbryLibrary/agent/StrictJSONObject.h"

namespace OmbryLibrary {
namespace {

using Source = AgentEvent::Source;
using TimeStamp = AgentRecordJSON::TimeStamp;

TimeStamp at(int minutes) {
    return TimeStamp(std::chrono::minutes(minutes));
}

AgentEvent event(std::string pane, AgentState state, Source source, int minutes,
                 AgentKind agent = AgentKind::claudeCode) {
    AgentEvent made;
    made.pane = std::move(pane);
    made.agent = agent;
    made.state = state;
    made.source = source;
    made.time = at(minutes);
    return made;
}

TEST(AgentStatusBoard, FirstEventCreatesAndReturnsTheStatus) {
    AgentStatusBoard board;
    const auto created = board.apply(event("p", AgentState::working, Source::terminal, 1));
    ASSERT_TRUE(created);
    EXPECT_EQ(created->since, at(1));
    EXPECT_EQ(created->updated, at(1));
    EXPECT_FALSE(created->hasHooks);
    EXPECT_EQ(*board.status("p"), *created);
    AgentStatusBoard hooked;
    EXPECT_TRUE(hooked.apply(event("p", AgentState::working, Source::hook, 1))->hasHooks);
}

TEST(AgentStatusBoard, SameStateMovesOnlyTheUpdateTime) {
    AgentStatusBoard board;
    board.apply(event("p", AgentState::working, Source::process, 1));
    EXPECT_FALSE(board.apply(event("p", AgentState::working, Source::process, 2)));
    EXPECT_EQ(board.status("p")->since, at(1));
    EXPECT_EQ(board.status("p")->updated, at(2));
    const auto moved = board.apply(event("p", AgentState::error, Source::process, 3));
    ASSERT_TRUE(moved);
    EXPECT_EQ(moved->since, at(3));
    EXPECT_EQ(moved->updated, at(3));
}

TEST(AgentStatusBoard, HooksShutOutTerminalReportsButEnded) {
    AgentStatusBoard board;
    board.apply(event("p", AgentState::working, Source::hook, 1));
    const AgentStatusBoard before = board;
    EXPECT_FALSE(board.apply(event("p", AgentState::error, Source::terminal, 2)));
    EXPECT_EQ(board, before);  // not even updated moves
    EXPECT_TRUE(board.apply(event("p", AgentState::waitingForInput, Source::process, 3)));
    const auto ended = board.apply(event("p", AgentState::ended, Source::terminal, 4));
    ASSERT_TRUE(ended);
    EXPECT_EQ(ended->state, AgentState::ended);
    EXPECT_TRUE(ended->hasHooks);
    // Without hooks a terminal report is merged.
    board.apply(event("q", AgentState::working, Source::terminal, 1));
    EXPECT_TRUE(board.apply(event("q", AgentState::error, Source::terminal, 2)));
}

TEST(AgentStatusBoard, OtherKeepsAKnownAgentButCountsAsAChange) {
    AgentStatusBoard board;
    board.apply(event("p", AgentState::working, Source::hook, 1, AgentKind::codex));
    const auto changed =
        board.apply(event("p", AgentState::working, Source::hook, 2, AgentKind::other));
    ASSERT_TRUE(changed);
    EXPECT_EQ(changed->agent, AgentKind::codex);
    EXPECT_EQ(changed->since, at(2));
    const auto replaced =
        board.apply(event("p", AgentState::working, Source::hook, 3, AgentKind::aider));
    ASSERT_TRUE(replaced);
    EXPECT_EQ(replaced->agent, AgentKind::aider);
}

TEST(AgentStatusBoard, MessagesAndIdentifiersAreKeptUntilReplaced) {
    AgentStatusBoard board;
    auto first = event("p", AgentState::working, Source::hook, 1);
    first.message = "reading";
    first.sessionID = "s1";
    first.directory = "/w";
    first.tool = "Bash";
    board.apply(first);
    auto second = event("p", AgentState::waitingForInput, Source::hook, 2);
    second.message = "";
    board.apply(second);
    const AgentStatus* status = board.status("p");
    EXPECT_EQ(status->message, "reading");
    EXPECT_EQ(status->sessionID, "s1");
    EXPECT_EQ(status->directory, "/w");
    EXPECT_FALSE(status->json().contains("tool"));

    // 500 characters, each a letter with a combining accent (two scalars, three bytes).
    std::string accented;
    for (int i = 0; i < 500; ++i) accented += "e\xCC\x81";
    auto third = event("p", AgentState::waitingForInput, Source::hook, 3);
    third.message = accented;
    third.sessionID = "s2";
    board.apply(third);
    EXPECT_EQ(board.status("p")->message, accented.substr(0, 300 * 3));
    EXPECT_EQ(board.status("p")->sessionID, "s2");
}

TEST(AgentStatusBoard, RemovingAPaneWithoutStatusChangesNothing) {
    AgentStatusBoard board;
    board.apply(event("p", AgentState::working, Source::hook, 1));
    const AgentStatusBoard before = board;
    board.removeStatus("q");
    EXPECT_EQ(board, before);
    board.removeStatus("p");
    EXPECT_FALSE(board.status("p"));
}

TEST(AgentStatusBoard, SortsByRankThenNewestUpdate) {
    AgentStatusBoard board;
    board.apply(event("A", AgentState::working, Source::hook, 10 * 60));
    board.apply(event("B", AgentState::ended, Source::hook, 10 * 60 + 5));
    board.apply(event("C", AgentState::waitingForPermission, Source::hook, 9 * 60));
    board.apply(event("D", AgentState::error, Source::hook, 9 * 60 + 30));
    std::string order;
    for (const AgentStatus& status : board.sortedStatuses()) order += status.pane;
    EXPECT_EQ(order, "DCAB");
}

TEST(AgentStatusBoard, StateTitlesAndAttention) {
    EXPECT_EQ(AgentStates::title(AgentState::working), "Working");
    EXPECT_EQ(AgentStates::title(AgentState::waitingForInput), "Waiting for you");
    EXPECT_EQ(AgentStates::title(AgentState::waitingForPermission), "Needs approval");
    EXPECT_EQ(AgentStates::title(AgentState::error), "Error");
    EXPECT_EQ(AgentStates::title(AgentState::ended), "Ended");
    EXPECT_FALSE(AgentStates::needsAttention(AgentState::working));
    EXPECT_TRUE(AgentStates::needsAttention(AgentState::waitingForInput));
    EXPECT_TRUE(AgentStates::needsAttention(AgentState::waitingForPermission));
    EXPECT_TRUE(AgentStates::needsAttention(AgentState::error));
    EXPECT_FALSE(AgentStates::needsAttention(AgentState::ended));
}

std::optional<AgentEvent> readEvent(std::string_view text) {
    const auto document = StrictJSONObject::readDocument(text);
    return document ? AgentEvent::read(*document) : std::nullopt;
}

TEST(AgentEventJSON, RoundTripsAndRefusesWrongShapes) {
    auto full = event("p", AgentState::waitingForPermission, Source::terminal, 7, AgentKind::amp);
    full.message = "m";
    full.sessionID = "s";
    full.directory = "/d";
    full.tool = "t";
    full.time += std::chrono::nanoseconds(123456789);
    EXPECT_EQ(AgentEvent::read(full.json()), full);
    const auto bare = event("p", AgentState::ended, Source::process, 1);
    EXPECT_EQ(AgentEvent::read(bare.json()), bare);

    const std::string time = std::to_string(AgentRecordJSON::timeStampJSON(at(1)).get<long>());
    const std::string head = R"({"pane":"p","agent":"codex","source":"hook","time":)" + time;
    EXPECT_TRUE(readEvent(head + R"(,"state":"working"})"));
    EXPECT_TRUE(readEvent(head + R"(,"state":"working","message":null})"));
    const std::string refused[] = {
        head + R"(,"state":"Working"})",
        head + R"(,"state":"working","message":5})",
        head + R"(,"state":"working","agent":"codex"})",
        R"({"pane":"p","agent":"codex","source":"hook","state":"working"})",
        head + R"(,"state":"working","source":"Hook"})",
        R"({"pane":"p","agent":"Codex","source":"hook","state":"working","time":1})",
        R"({"pane":"p","agent":"codex","source":"hook","state":"working","time":"1"})",
        R"({"pane":"p","agent":"codex","source":"hook","state":"working","time":1e300})",
        R"(["p"])"};
    for (const std::string& text : refused) EXPECT_FALSE(readEvent(text)) << text;
}

TEST(AgentStatusJSON, RoundTrips) {
    AgentStatusBoard board;
    auto first = event("p", AgentState::working, Source::hook, 1);
    first.message = "m";
    board.apply(first);
    const AgentStatus status = *board.status("p");
    EXPECT_EQ(AgentStatus::read(status.json()), status);
    auto missing = status.json();
    missing.erase("hasHooks");
    EXPECT_FALSE(AgentStatus::read(missing));
    auto nulled = status.json();
    nulled["directory"] = nullptr;
    EXPECT_EQ(AgentStatus::read(nulled), status);
}

}  // namespace
}  // namespace OmbryLibrary
