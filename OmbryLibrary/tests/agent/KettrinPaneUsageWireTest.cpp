// The companion usage wire: request lines, the framing and envelope of reply lines, the hello
// check and every no-usage and invalid-usage rule, as tables of hostile replies.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "OmbryLibrary/agent/KettrinPaneUsageWire.h"
#include "OmbryLibrary/tests/support/KettrinStandIn.h"

namespace OmbryLibrary {
namespace {

using Wire = KettrinPaneUsageWire;
using Case = KettrinPaneUsageWireFailureCase;
using Json = nlohmann::json;

// Reply lines are handed to the wire as plain text, with no socket and with a fixed clock, and the
// tests check which failure or usage comes back. The tables mostly take a reply that passes and
// change a detail or two, so that the result can be laid to that change. Hello replies exercise
// the framing and the envelope; match replies exercise the rules that tie an agent to the pane and
// its usage to the agent. A match reply can end in three ways: a thrown failure, no usage without
// any failure, or a usage. Where a row breaks two rules, it also fixes which one is reported.
constexpr std::int64_t paneStarted = 1'800'000'000;
// Ten minutes after the pane's start, which leaves room for the agent's start at +5 and its
// activity at +10 and +20 seconds. Rows about the future use now + 1.
constexpr std::int64_t now = paneStarted + 600;
constexpr std::int32_t panePID = 4242;
const std::string session = "0b5d6f2e-7c1a-4e8e-9f3a-2d9c1b7a4e10";

Wire::MatchRequest matchRequest() {
    // The id must equal the one in matchReply(), or every match row would end as a reply to
    // another request.
    return Wire::MatchRequest(2, panePID, paneStarted);
}

// The dump escapes line feeds within strings, so the one added is the only one that the framing
// sees.
std::string lineOf(const Json& reply) {
    return reply.dump() + "\n";
}

Json helloReply() {
    return Testing::kettrinHelloReply();
}

// The parts add up to the total, 10 + 5 + 0 + 85 = 100, as this runtime requires. A row that
// changes one count therefore breaks the sum unless it changes the total too.
Json claudeUsage() {
    return {{"sessionId", session},
            {"runtime", "claude-code"},
            {"tokens",
             {{"input", 10}, {"output", 5}, {"cacheCreate", 0}, {"cacheRead", 85}, {"total", 100}}},
            {"cost",
             {{"amount", 1.5},
              {"currency", "EUR"},
              {"usd", 1.62},
              {"basis", "api-equivalent"},
              {"estimate", true}}},
            {"firstActivityAt", paneStarted + 10},
            {"lastActivityAt", paneStarted + 20}};
}

// Passes every rule: the agent is a child of the pane, started five seconds after it, and was
// matched exactly by pid with no other candidates.
Json matchReply() {
    return {{"v", 1},
            {"id", 2},
            {"ok", true},
            {"result",
             {{"match",
               {{"runtime", "claude-code"},
                {"pid", 5000},
                {"parentPid", panePID},
                {"startedAt", paneStarted + 5},
                {"sessionId", session},
                {"binding", "session-file"},
                {"usage", claudeUsage()}}},
              {"matchedBy", "pid"},
              {"confidence", "exact"},
              {"candidates", Json::array()}}}};
}

// Turns the passing reply into one for the other runtime, which needs its own binding and may
// carry no cost. Its parts give 10 + 5 + 0 + 3 + 2 = 20 against a total of 40, which is accepted
// because the sum rule does not hold for this runtime.
Json codexReply() {
    Json reply = matchReply();
    auto& agent = reply["result"]["match"];
    agent["runtime"] = "codex";
    agent["binding"] = "writer-lock";
    agent["usage"]["runtime"] = "codex";
    agent["usage"].erase("cost");
    agent["usage"]["tokens"] = {{"input", 10},    {"output", 5},          {"cacheCreate", 0},
                                {"cacheRead", 3}, {"reasoningOutput", 2}, {"total", 40}};
    return reply;
}

// Nothing returned means that the body ran to its end. Only the wire's own failure is caught, so
// any other exception still fails the test.
template <typename Body>
std::optional<Case> failureOf(Body&& body) {
    try {
        body();
    } catch (const Wire::Failure& failure) {
        return failure.failureCase();
    }
    return std::nullopt;
}

// What the match reply gives: a failure, no usage (nullopt in both), or usage.
struct Outcome {
    // Both members are never set together, since a throwing call leaves the usage unassigned.
    std::optional<Case> failure;
    std::optional<Wire::Usage> usage;
};

// The time defaults to the fixed clock; only the check for a clock before the pane's start passes
// another.
Outcome outcomeOf(const std::string& line, std::int64_t at = now) {
    Outcome outcome;
    outcome.failure = failureOf([&] { outcome.usage = Wire::usage(line, matchRequest(), at); });
    return outcome;
}

TEST(KettrinPaneUsageWire, RequestLines) {
    const auto hello = Wire::helloRequestLine(1);
    ASSERT_EQ(hello.back(), '\n');
    // The first line feed is also the last byte, so a request cannot be read as two lines.
    EXPECT_EQ(hello.find('\n'), hello.size() - 1);
    EXPECT_EQ(Json::parse(hello), Json({{"v", 1}, {"id", 1}, {"method", "hello"}}));
    EXPECT_EQ(failureOf([] { Wire::helloRequestLine(0); }), Case::invalidRequest);
    EXPECT_EQ(failureOf([] { Wire::helloRequestLine(-1); }), Case::invalidRequest);

    const auto match = Wire::matchRequestLine(Wire::MatchRequest(2, 4242, paneStarted));
    // Parsed before comparing, so the order of members is free. The pane's start time does not
    // appear in the request: it stays on this side and is used to judge the reply.
    EXPECT_EQ(Json::parse(match), Json({{"v", 1},
                                        {"id", 2},
                                        {"method", "session.match"},
                                        {"params", {{"pid", 4242}, {"includeUsage", true}}}}));
    // The constructor itself throws, so an invalid request never gets as far as a line. Ids start
    // at 1, pids at 2 and start times at 1.
    EXPECT_EQ(failureOf([] { Wire::MatchRequest(0, 4242, 1); }), Case::invalidRequest);
    EXPECT_EQ(failureOf([] { Wire::MatchRequest(2, 1, 1); }), Case::invalidRequest);
    EXPECT_EQ(failureOf([] { Wire::MatchRequest(2, 4242, 0); }), Case::invalidRequest);
    // The reply is good here, but a clock that stands before the pane's start makes the request
    // itself invalid.
    EXPECT_EQ(outcomeOf(lineOf(matchReply()), paneStarted - 1).failure, Case::invalidRequest);
}

TEST(KettrinPaneUsageWire, FramingTable) {
    const std::string good = lineOf(helloReply());
    // Cutting off the closing brace and the line feed leaves the object open for one more member.
    std::string exact = good.substr(0, good.size() - 2);  // without "}\n"
    exact += ",\"pad\":\"";
    // Subtracts the three bytes still to come, which are the closing quote, the brace and the line
    // feed. The limit thus counts the line feed as part of the line.
    exact += std::string(Wire::maximumLineBytes - exact.size() - 3, 'p');
    exact += "\"}\n";
    ASSERT_EQ(exact.size(), Wire::maximumLineBytes);
    std::string tooLong = exact;
    // Goes in before those last three bytes and so inside the padding string: the line stays valid
    // JSON and only its length is wrong.
    tooLong.insert(tooLong.size() - 3, "p");
    std::string tabbed = good;
    // Lands just after the opening brace, where JSON allows white space.
    tabbed.insert(1, "\t");

    const struct {
        const char* name;
        std::string line;
        // The case shows the stage that refused the line: invalidFrame comes before any JSON is
        // read, malformedReply after the framing has passed. That is why the row with DEL and high
        // bytes expects malformedReply.
        std::optional<Case> failure;
    } cases[] = {
        {"good", good, std::nullopt},
        {"exactly 65536 bytes", exact, std::nullopt},
        {"65537 bytes", tooLong, Case::invalidFrame},
        {"a lone line feed", "\n", Case::invalidFrame},
        {"empty", "", Case::invalidFrame},
        {"no line feed", good.substr(0, good.size() - 1), Case::invalidFrame},
        {"carriage return", good.substr(0, good.size() - 1) + "\r\n", Case::invalidFrame},
        {"byte-order mark", "\xEF\xBB\xBF" + good, Case::invalidFrame},
        {"invalid UTF-8", "{\"v\":1,\"x\":\"\xC3\x28\"}\n", Case::invalidFrame},
        {"bytes after the line feed", good + "{}", Case::invalidFrame},
        {"NUL inside", "{\"v\":1\x00}\n", Case::invalidFrame},
        {"a tab between tokens", tabbed, std::nullopt},
        {"not JSON", "hello\n", Case::malformedReply},
        {"an array", "[1]\n", Case::malformedReply},
        {"member twice", "{\"v\":1,\"v\":1,\"id\":1,\"ok\":true}\n", Case::malformedReply},
        {"DEL and high bytes pass framing", "{\"v\":1,\"x\":\"\x7F\xC3\xA9\"}\n",
         Case::malformedReply},
    };
    for (const auto& each : cases)
        EXPECT_EQ(failureOf([&] { Wire::checkHelloReply(each.line, 1); }), each.failure)
            << each.name;
    // A NUL needs its length given.
    const std::string withNul("{\"v\":1\0}\n", 9);
    // Nine bytes: six up to the digit, then the NUL, the brace and the line feed. Built from a
    // bare pointer, the string would end after six bytes and be refused for its missing line feed
    // instead.
    EXPECT_EQ(failureOf([&] { Wire::checkHelloReply(withNul, 1); }), Case::invalidFrame);
}

TEST(KettrinPaneUsageWire, EnvelopeAndHelloTable) {
    // Each call changes a fresh reply, so no row sees the change of another.
    const auto with = [](auto change) {
        Json reply = helloReply();
        change(reply);
        return lineOf(reply);
    };
    const struct {
        const char* name;
        std::string line;
        std::optional<Case> failure;
    } cases[] = {
        {"extra members anywhere", with([](Json& r) {
             // Unknown members are ignored both at the top level and within the result.
             r["extra"] = {1, 2};
             r["result"]["more"] = "x";
         }),
         std::nullopt},
        {"v 2", with([](Json& r) { r["v"] = 2; }), Case::unsupportedProtocol},
        {"v 2 and a wrong id", with([](Json& r) {
             // With both wrong, the version is reported, so it has to be checked before the id.
             r["v"] = 2;
             r["id"] = 9;
         }),
         Case::unsupportedProtocol},
        {"v as text", with([](Json& r) { r["v"] = "1"; }), Case::malformedReply},
        {"v 1.5", with([](Json& r) { r["v"] = 1.5; }), Case::malformedReply},
        {"no id", with([](Json& r) { r.erase("id"); }), Case::wrongReply},
        {"null id", with([](Json& r) { r["id"] = nullptr; }), Case::wrongReply},
        {"other id", with([](Json& r) { r["id"] = 7; }), Case::wrongReply},
        {"error as a string", with([](Json& r) { r["error"] = "busy"; }), Case::malformedReply},
        {"ok with result and error", with([](Json& r) { r["error"] = Json::object(); }),
         Case::malformedReply},
        {"ok without result", with([](Json& r) { r.erase("result"); }), Case::malformedReply},
        {"rejected", with([](Json& r) {
             // A rejection counts as one only in its full form: ok is false, there is no result,
             // and the error is an object.
             r["ok"] = false;
             r.erase("result");
             r["error"] = {{"code", "busy"}};
         }),
         Case::requestRejected},
        {"not ok, nothing", with([](Json& r) {
             // Without an error object there is nothing that says the request was rejected, so the
             // same flag now makes the reply malformed.
             r["ok"] = false;
             r.erase("result");
         }),
         Case::malformedReply},
        {"not ok with a result", with([](Json& r) { r["ok"] = false; }), Case::malformedReply},
        {"no ok", with([](Json& r) { r.erase("ok"); }), Case::malformedReply},
        {"another service",
         with([](Json& r) { r["result"]["service"] = "Kettrin.local-agent-api"; }),
         Case::unsupportedProtocol},
        {"protocol 2", with([](Json& r) { r["result"]["protocol"] = 2; }),
         Case::unsupportedProtocol},
        {"writable", with([](Json& r) { r["result"]["readOnly"] = false; }),
         Case::unsupportedProtocol},
        {"no session.match", with([](Json& r) { r["result"]["methods"] = {"hello"}; }),
         Case::unsupportedProtocol},
        {"methods not strings", with([](Json& r) { r["result"]["methods"] = {1}; }),
         Case::malformedReply},
        {"readOnly missing", with([](Json& r) { r["result"].erase("readOnly"); }),
         Case::malformedReply},
    };
    // The second argument is the id that the reply must carry, here the 1 that the hello reply was
    // built with.
    for (const auto& each : cases)
        EXPECT_EQ(failureOf([&] { Wire::checkHelloReply(each.line, 1); }), each.failure)
            << each.name;
}

TEST(KettrinPaneUsageWire, UsageOfAVerifiedAgent) {
    const auto claude = outcomeOf(lineOf(matchReply()));
    ASSERT_FALSE(claude.failure);
    ASSERT_TRUE(claude.usage);
    EXPECT_EQ(claude.usage->runtime, Wire::Runtime::claudeCode);
    EXPECT_EQ(claude.usage->tokens.total, 100u);
    // This is the amount in EUR, not the 1.62 given in USD. Comparing exactly works because 1.5
    // has an exact double.
    EXPECT_EQ(claude.usage->estimatedAPICostEUR, 1.5);

    const auto codex = outcomeOf(lineOf(codexReply()));
    ASSERT_TRUE(codex.usage);
    EXPECT_EQ(codex.usage->runtime, Wire::Runtime::codex);
    EXPECT_EQ(codex.usage->tokens.reasoningOutput, 2u);
    // Missing, not zero: a cost of 0 is a valid amount in its own right.
    EXPECT_FALSE(codex.usage->estimatedAPICostEUR);
}

TEST(KettrinPaneUsageWire, MatchRuleTable) {
    using Change = std::function<void(Json&)>;
    // Narrows a change to the matched agent, so that rows need not spell out the path. The change
    // is captured by value because the returned function outlives this parameter.
    const auto agent = [](Change change) -> Change {
        return [change](Json& r) { change(r["result"]["match"]); };
    };
    // Does the same for the usage within the agent. The agent keeps its own session id and
    // runtime, which is how rows make the two disagree.
    const auto usage = [](Change change) -> Change {
        return [change](Json& r) { change(r["result"]["match"]["usage"]); };
    };
    // The same UUID as the session in upper case. Its row expects a usage, so the two ids must be
    // compared without regard to case.
    const std::string uuidUpper = "0B5D6F2E-7C1A-4E8E-9F3A-2D9C1B7A4E10";
    const struct {
        const char* name;
        Change change;
        // Picks the reply that the change is applied to, as the two runtimes follow different
        // rules for binding, counts and cost.
        bool codex;
        std::optional<Case> failure;
        // Needed next to the failure, since an empty failure alone would not tell "no usage" from
        // a usage.
        bool hasUsage;
    } cases[] = {
        // No usage.
        {"no match", [](Json& r) { r["result"].erase("match"); }, false, std::nullopt, false},
        {"null match", [](Json& r) { r["result"]["match"] = nullptr; }, false, std::nullopt, false},
        {"one candidate", [](Json& r) { r["result"]["candidates"] = {Json::object()}; }, false,
         std::nullopt, false},
        {"matched by session", [](Json& r) { r["result"]["matchedBy"] = "session"; }, false,
         std::nullopt, false},
        {"no matchedBy", [](Json& r) { r["result"].erase("matchedBy"); }, false, std::nullopt,
         false},
        {"likely", [](Json& r) { r["result"]["confidence"] = "likely"; }, false, std::nullopt,
         false},
        {"agent pid 1", agent([](Json& a) { a["pid"] = 1; }), false, std::nullopt, false},
        {"started in the future", agent([](Json& a) { a["startedAt"] = now + 1; }), false,
         std::nullopt, false},
        {"pane pid started later", agent([](Json& a) {
             // The pane's pid with a later start is another process that got the same number, so
             // its usage does not belong to this pane.
             a["pid"] = panePID;
             a["startedAt"] = paneStarted + 1;
         }),
         false, std::nullopt, false},
        {"pane pid same start", agent([](Json& a) {
             // Same pid and same start second: the agent is the pane process itself, and no parent
             // link is asked for.
             a["pid"] = panePID;
             a["startedAt"] = paneStarted;
         }),
         false, std::nullopt, true},
        {"same second, child", agent([](Json& a) { a["startedAt"] = paneStarted; }), false,
         std::nullopt, true},
        {"same second, no child", agent([](Json& a) {
             // Within one second the start times cannot show which process came first, so only a
             // child of the pane is accepted. An agent that started later passes with any parent.
             a["startedAt"] = paneStarted;
             a["parentPid"] = 1;
         }),
         false, std::nullopt, false},
        {"later, any parent", agent([](Json& a) { a["parentPid"] = 1; }), false, std::nullopt,
         true},
        {"started before the pane", agent([](Json& a) { a["startedAt"] = paneStarted - 1; }), false,
         std::nullopt, false},
        {"no session id", agent([](Json& a) { a.erase("sessionId"); }), false, std::nullopt, false},
        {"session id not a UUID", agent([](Json& a) { a["sessionId"] = "abc"; }), false,
         std::nullopt, false},
        {"wrong binding", agent([](Json& a) { a["binding"] = "writer-lock"; }), false, std::nullopt,
         false},
        {"no usage", agent([](Json& a) { a.erase("usage"); }), false, std::nullopt, false},
        // Malformed.
        {"runtime gemini", agent([](Json& a) { a["runtime"] = "gemini"; }), false,
         Case::malformedReply, false},
        {"candidate not an object", [](Json& r) { r["result"]["candidates"] = {1}; }, false,
         Case::malformedReply, false},
        {"no candidates", [](Json& r) { r["result"].erase("candidates"); }, false,
         Case::malformedReply, false},
        {"negative count", usage([](Json& u) { u["tokens"]["input"] = -1; }), false,
         Case::malformedReply, false},
        {"count over 2^64", usage([](Json& u) { u["tokens"]["total"] = 1e20; }), false,
         Case::malformedReply, false},
        {"pid over 32 bits", agent([](Json& a) { a["pid"] = 5'000'000'000LL; }), false,
         Case::malformedReply, false},
        {"cost amount as text", usage([](Json& u) { u["cost"]["amount"] = "1.5"; }), false,
         Case::malformedReply, false},
        // Invalid usage.
        {"upper-case usage session", usage([&](Json& u) { u["sessionId"] = uuidUpper; }), false,
         std::nullopt, true},
        {"other usage session",
         usage([](Json& u) { u["sessionId"] = "11111111-2222-3333-4444-555555555555"; }), false,
         Case::invalidUsage, false},
        {"usage session not a UUID", usage([](Json& u) { u["sessionId"] = "x"; }), false,
         Case::invalidUsage, false},
        {"usage runtime differs", usage([](Json& u) { u["runtime"] = "codex"; }), false,
         Case::invalidUsage, false},
        {"sum off by one", usage([](Json& u) { u["tokens"]["total"] = 101; }), false,
         Case::invalidUsage, false},
        {"claude reasoning", usage([](Json& u) { u["tokens"]["reasoningOutput"] = 1; }), false,
         Case::invalidUsage, false},
        {"claude weighted over total", usage([](Json& u) { u["tokens"]["weighted"] = 101; }), false,
         Case::invalidUsage, false},
        {"total 2^53", usage([](Json& u) {
             // All tokens are input, so the sum rule holds and only the limit can refuse this row.
             // From 2^53 on, a double no longer tells every integer from its neighbour.
             u["tokens"] = {{"input", 9007199254740992ULL},
                            {"output", 0},
                            {"cacheCreate", 0},
                            {"cacheRead", 0},
                            {"total", 9007199254740992ULL}};
         }),
         false, Case::invalidUsage, false},
        {"total 2^53 - 1", usage([](Json& u) {
             // One less is the largest total accepted.
             u["tokens"] = {{"input", 9007199254740991ULL},
                            {"output", 0},
                            {"cacheCreate", 0},
                            {"cacheRead", 0},
                            {"total", 9007199254740991ULL}};
         }),
         false, std::nullopt, true},
        {"first activity in the future", usage([](Json& u) {
             // The last activity at +20 seconds would lie before this first one and break a second
             // rule. Removing it leaves the future time as the only reason.
             u["firstActivityAt"] = now + 1;
             u.erase("lastActivityAt");
         }),
         false, Case::invalidUsage, false},
        {"first activity past, no last", usage([](Json& u) { u.erase("lastActivityAt"); }), false,
         std::nullopt, true},
        {"first activity 0", usage([](Json& u) { u["firstActivityAt"] = 0; }), false,
         Case::invalidUsage, false},
        {"last before first", usage([](Json& u) { u["lastActivityAt"] = paneStarted + 5; }), false,
         Case::invalidUsage, false},
        {"cost in USD", usage([](Json& u) { u["cost"]["currency"] = "USD"; }), false,
         Case::invalidUsage, false},
        {"cost basis", usage([](Json& u) { u["cost"]["basis"] = "list"; }), false,
         Case::invalidUsage, false},
        {"cost not an estimate", usage([](Json& u) { u["cost"]["estimate"] = false; }), false,
         Case::invalidUsage, false},
        {"negative cost", usage([](Json& u) { u["cost"]["amount"] = -0.01; }), false,
         Case::invalidUsage, false},
        {"negative usd", usage([](Json& u) { u["cost"]["usd"] = -1; }), false, Case::invalidUsage,
         false},
        {"cost 0", usage([](Json& u) { u["cost"]["amount"] = 0; }), false, std::nullopt, true},
        // Codex.
        {"codex weighted", usage([](Json& u) { u["tokens"]["weighted"] = 1; }), true,
         Case::invalidUsage, false},
        {"codex parts not adding up", usage([](Json& u) { u["tokens"]["total"] = 1000; }), true,
         std::nullopt, true},
        {"codex reasoning over total", usage([](Json& u) { u["tokens"]["reasoningOutput"] = 41; }),
         true, Case::invalidUsage, false},
        {"codex with a cost", usage([](Json& u) { u["cost"] = claudeUsage()["cost"]; }), true,
         Case::invalidUsage, false},
        {"codex session-file binding", agent([](Json& a) { a["binding"] = "session-file"; }), true,
         std::nullopt, false},
    };
    for (const auto& each : cases) {
        // Built anew for each row, because the change edits the reply in place.
        Json reply = each.codex ? codexReply() : matchReply();
        each.change(reply);
        const auto outcome = outcomeOf(lineOf(reply));
        EXPECT_EQ(outcome.failure, each.failure) << each.name;
        // Checked together with the failure, so a row that expects no usage fails if a usage comes
        // back without any error.
        EXPECT_EQ(outcome.usage.has_value(), each.hasUsage) << each.name;
    }
}

// JSON has no infinite or NaN number: an overflowing literal or a bare word never reaches the
// cost checks, the reader refuses the line.
TEST(KettrinPaneUsageWire, NonFiniteCostsAreRefused) {
    for (const char* amount : {"1e400", "-1e400", "NaN", "Infinity"}) {
        // The amount is put into the finished text because the JSON library writes a non-finite
        // number as null, which would test something else.
        std::string line = lineOf(matchReply());
        // Finds the cost amount, the only place where these characters occur: the amount in USD is
        // 1.62, and the other numbers are integers.
        const auto at = line.find("1.5");
        ASSERT_NE(at, std::string::npos);
        line.replace(at, 3, amount);
        // The expected case is malformedReply, not the invalidUsage that a negative amount gives.
        // The literal 1e400 is beyond the largest double, about 1.8e308, and must not be rounded
        // or cut to fit.
        EXPECT_EQ(outcomeOf(line).failure, Case::malformedReply) << amount;
    }
}

}  // namespace
}  // namespace OmbryLibrary
