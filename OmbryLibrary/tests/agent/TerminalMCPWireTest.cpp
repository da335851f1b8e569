// The request lines the broker judges and the response lines it writes, including hostile
// lines: anything that is not exactly one of the two request shapes gives nothing.
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "OmbryLibrary/agent/TerminalMCPRequest.h"
#include "OmbryLibrary/agent/TerminalMCPWire.h"

namespace OmbryLibrary {
namespace {

using Wire = TerminalMCPWire;

// Sixty-four lowercase hexadecimal letters, the full shape of a pane token. The proposal token
// below puts a prefix with letters outside a to f before its 64 digits, so neither token can pass
// for the other.
const std::string paneToken(64, 'a');
const std::string proposalToken = "ombry-proposal-" + std::string(64, '0');

// The token goes in unescaped, so a case can plant raw bytes or a wrong length. A 64-character
// token gives a line of 10 + 64 + 2 = 76 bytes.
std::string readLine(const std::string& token) {
    return R"({"token":")" + token + R"("})";
}
// The command is pasted in unescaped too. A test that writes a doubled backslash and an n in its
// C++ literal sends a JSON escape, which becomes a line feed only when the line is parsed; quotes
// meant as text must arrive already escaped.
std::string proposeLine(const std::string& token, const std::string& command) {
    return R"({"token":")" + token + R"(","command":")" + command + R"("})";
}

TEST(TerminalMCPWire, ReadsThePaneTokenOfAOneMemberObject) {
    auto operation = Wire::operation(readLine(paneToken));
    ASSERT_TRUE(operation);
    // Operation is a variant, so this equality checks the kind of request as well as the token.
    EXPECT_EQ(*operation, Wire::Operation(Wire::Read{paneToken}));
    // White space between the JSON tokens is allowed; the line length test further down relies on
    // that for its padding.
    auto spaced = Wire::operation(" { \"token\" : \"" + paneToken + "\" } ");
    EXPECT_TRUE(spaced);
}

TEST(TerminalMCPWire, ProposesTheCommandExactlyAsSent) {
    auto operation = Wire::operation(proposeLine(proposalToken, "  git status  "));
    ASSERT_TRUE(operation);
    // The two spaces on either side must survive: a command is judged, not trimmed.
    EXPECT_EQ(*operation, Wire::Operation(Wire::Propose{proposalToken, "  git status  "}));
    // Member order does not matter.
    EXPECT_TRUE(Wire::operation(R"({"command":"ls","token":")" + proposalToken + "\"}"));
}

TEST(TerminalMCPWire, RefusesEveryOtherLine) {
    // Valid hexadecimal digits in the wrong case, tried with both token shapes.
    const std::string upper(64, 'A');
    // The 769-byte command makes a line of 104 + 769 = 873 bytes, still under the line limit, so
    // the command limit alone refuses it. In the line feed and escape entries the doubled
    // backslash leaves a JSON escape, so the forbidden character appears only after decoding and
    // the check has to look at the decoded command.
    const struct {
        const char* why;
        std::string line;
    } cases[] = {
        {"empty line", ""},
        {"upper-case token", readLine(upper)},
        {"63 characters", readLine(std::string(63, 'a'))},
        {"65 characters", readLine(std::string(65, 'a'))},
        {"not hexadecimal", readLine(std::string(63, 'a') + "g")},
        {"number token", R"({"token":12})"},
        {"null token", R"({"token":null})"},
        {"Boolean token", R"({"token":true})"},
        {"nested object", R"({"token":{"a":"b"}})"},
        {"array value", R"({"token":["a"]})"},
        {"top-level array", "[\"" + paneToken + "\"]"},
        {"top-level string", "\"" + paneToken + "\""},
        {"top-level number", "1"},
        {"empty object", "{}"},
        {"no token member", R"({"tok":")" + paneToken + "\"}"},
        {"duplicate token", R"({"token":")" + paneToken + R"(","token":")" + paneToken + "\"}"},
        {"duplicate token, second other", R"({"token":"x","token":")" + paneToken + "\"}"},
        {"duplicate command",
         R"({"token":")" + proposalToken + R"(","command":"ls","command":"ls"})"},
        {"text after the object", readLine(paneToken) + "{}"},
        {"two objects", readLine(paneToken) + readLine(paneToken)},
        {"unterminated", "{\"token\":\"" + paneToken},
        {"not UTF-8 token", readLine(std::string(63, 'a') + "\xff")},
        {"not UTF-8 command", proposeLine(proposalToken, "ls \xc3")},
        {"proposal token alone", readLine(proposalToken)},
        {"pane token with a command", proposeLine(paneToken, "ls")},
        {"upper-case proposal digits", proposeLine("ombry-proposal-" + upper, "ls")},
        {"short proposal token", proposeLine("ombry-proposal-" + std::string(63, '0'), "ls")},
        {"third member", R"({"token":")" + proposalToken + R"(","command":"ls","x":"y"})"},
        {"second member not command", R"({"token":")" + proposalToken + R"(","cmd":"ls"})"},
        {"blank command", proposeLine(proposalToken, " \\t ")},
        {"empty command", proposeLine(proposalToken, "")},
        {"line feed in command", proposeLine(proposalToken, "ls\\nrm -rf /")},
        {"escape in command", proposeLine(proposalToken, "ls \\u001b[31m")},
        {"bidirectional override", proposeLine(proposalToken, "ls \u202e")},
        {"secret in command", proposeLine(proposalToken, "export AWS_SECRET_ACCESS_KEY=abcd")},
        {"769-byte command", proposeLine(proposalToken, std::string(769, 'x'))},
    };
    // Streaming why names the failing entry, which the source line alone would not tell.
    for (const auto& c : cases) EXPECT_FALSE(Wire::operation(c.line)) << c.why;
}

TEST(TerminalMCPWire, JudgesA768ByteCommandByTheHandOffRules) {
    // The whole line is 104 + 768 = 872 bytes, below the line limit, so only the command length is
    // at stake.
    EXPECT_TRUE(Wire::operation(proposeLine(proposalToken, std::string(768, 'x'))));
    // Two-byte characters count as bytes: 384 of them are 768 bytes, one more is too many.
    std::string twoByte;
    for (int i = 0; i < 384; ++i) twoByte += "\xc3\xa9";
    EXPECT_TRUE(Wire::operation(proposeLine(proposalToken, twoByte)));
    // 385 characters are 770 bytes; a limit that counted characters would let this through.
    EXPECT_FALSE(Wire::operation(proposeLine(proposalToken, twoByte + "\xc3\xa9")));
}

TEST(TerminalMCPWire, ParsesA1023ByteLineAndRefuses1024) {
    // A read line padded with spaces inside the object to the exact length.
    const std::string base = readLine(paneToken);
    std::string line1023 = base;
    // Index 1 lies just after the opening brace, where JSON allows spaces, so the object keeps its
    // meaning. The base is 76 bytes and gets 947 spaces.
    line1023.insert(1, 1023 - base.size(), ' ');
    ASSERT_EQ(line1023.size(), 1023u);
    EXPECT_TRUE(Wire::operation(line1023));
    std::string line1024 = base;
    // With 948 spaces the JSON is still well formed; the length alone refuses it.
    line1024.insert(1, 1024 - base.size(), ' ');
    EXPECT_FALSE(Wire::operation(line1024));
}

TEST(TerminalMCPWire, EncodesTheQueuedAnswerAsFifteenBytesAndALineFeed) {
    auto line = Wire::encode(TerminalMCPResponse::queuedForReview());
    ASSERT_TRUE(line);
    EXPECT_EQ(*line, "{\"queued\":true}\n");
    EXPECT_EQ(line->size(), 16u);
    EXPECT_EQ(*Wire::encode(TerminalMCPResponse::withError("Invalid request.")),
              "{\"error\":\"Invalid request.\"}\n");
}

TEST(TerminalMCPWire, EncodesATextAnswerOnlyBelowTheResponseLimit) {
    // The JSON around an empty text takes 11 bytes. A text of maximum - 1 - 11 bytes makes an
    // object of maximum - 1, and the line feed brings the line to exactly the maximum. An x needs
    // no escaping, so the count holds.
    const std::size_t overhead = std::string(R"({"text":""})").size();
    auto fits = Wire::encode(
        TerminalMCPResponse::withText(std::string(Wire::maximumResponseBytes - 1 - overhead, 'x')));
    ASSERT_TRUE(fits);
    EXPECT_EQ(fits->size(), Wire::maximumResponseBytes);
    // One more x would put the line one byte over, and the answer is then nothing rather than a
    // shortened text.
    EXPECT_FALSE(Wire::encode(
        TerminalMCPResponse::withText(std::string(Wire::maximumResponseBytes - overhead, 'x'))));
    // A byte that is not UTF-8 cannot stand in a JSON string, so this short text fails as well.
    EXPECT_FALSE(Wire::encode(TerminalMCPResponse::withText(std::string("bad \xff"))));
}

TEST(TerminalMCPWire, ResponsesRoundTripWithAbsentMembersLeftOut) {
    // The first text holds a line feed and quotes, so the round trip covers escaping; the last
    // response has no member set.
    const TerminalMCPResponse responses[] = {
        TerminalMCPResponse::withText("out\n\"quoted\""), TerminalMCPResponse::withError("e"),
        TerminalMCPResponse::queuedForReview(), TerminalMCPResponse()};
    for (const auto& response : responses) {
        auto line = Wire::encode(response);
        ASSERT_TRUE(line);
        // None of the sample texts contains this word, so finding it would mean an absent member
        // was written out as null.
        EXPECT_EQ(line->find("null"), std::string::npos);
        // The line still ends in its line feed here, which decode has to accept.
        EXPECT_EQ(TerminalMCPResponse::decode(*line), response);
    }
    // A member of the wrong type and a top-level value that is no object both give nothing.
    EXPECT_FALSE(TerminalMCPResponse::decode(R"({"queued":"yes"})"));
    EXPECT_FALSE(TerminalMCPResponse::decode("[1]"));
}

TEST(TerminalMCPWire, RequestRecordHasTheSingleTokenMember) {
    TerminalMCPRequest request{paneToken};
    ASSERT_TRUE(request.json());
    // The bare object, without the line feed that requestLine puts at the end.
    EXPECT_EQ(*request.json(), readLine(paneToken));
    EXPECT_EQ(TerminalMCPRequest::decode(*request.json()), request);
    EXPECT_FALSE(TerminalMCPRequest::decode(R"({"token":"a","x":"b"})"));
}

TEST(TerminalMCPWire, ClientRequestLinesAreAcceptedByTheBroker) {
    auto read = Wire::requestLine(paneToken, std::nullopt);
    ASSERT_TRUE(read);
    EXPECT_EQ(read->back(), '\n');
    // The line feed is taken off before the broker's parser sees the line. The view points into
    // *read, which stays alive through the call.
    EXPECT_EQ(Wire::operation(std::string_view(*read).substr(0, read->size() - 1)),
              Wire::Operation(Wire::Read{paneToken}));
    auto propose = Wire::requestLine(proposalToken, "echo \"hi\"");
    ASSERT_TRUE(propose);
    // The quotes are escaped on the way out and restored by the parser, so the plain command comes
    // back.
    EXPECT_EQ(Wire::operation(std::string_view(*propose).substr(0, propose->size() - 1)),
              Wire::Operation(Wire::Propose{proposalToken, "echo \"hi\""}));
    // Token and command must fit together: a proposal token needs a command, a pane token must
    // come without one. A command the broker would refuse, such as one with a line feed, gives no
    // line either.
    EXPECT_FALSE(Wire::requestLine(proposalToken, std::nullopt));
    EXPECT_FALSE(Wire::requestLine(paneToken, "ls"));
    EXPECT_FALSE(Wire::requestLine(proposalToken, "ls\nrm"));
    // 768 bytes of quotes escape to more than a request line may hold.
    EXPECT_FALSE(Wire::requestLine(proposalToken, std::string(768, '"')));
}

TEST(TerminalMCPWire, MutatedLinesGiveOnlyWellFormedOperations) {
    // Random byte flips, cuts and insertions into valid lines: whatever is accepted still has
    // the exact shape of a request.
    std::mt19937 random(20261218);
    // The fixed seed of the generator makes each run try the same mutations, so a failure can be
    // repeated. Even rounds start from the read line, odd ones from the proposal.
    const std::string seeds[] = {readLine(paneToken), proposeLine(proposalToken, "ls -la")};
    for (int round = 0; round < 20000; ++round) {
        std::string line = seeds[round % 2];
        const int edits = 1 + static_cast<int>(random() % 4);
        // Erasing may empty the line, and random() % 0 would be undefined, hence the second
        // condition.
        for (int e = 0; e < edits && !line.empty(); ++e) {
            const std::size_t at = random() % line.size();
            switch (random() % 3) {
                case 0:
                    line[at] = static_cast<char>(random() % 256);
                    break;
                case 1:
                    // Cuts one to eight bytes; erase stops by itself at the end of the string when
                    // fewer are left.
                    line.erase(at, 1 + random() % 8);
                    break;
                default:
                    line.insert(at, 1, static_cast<char>(random() % 256));
                    break;
            }
        }
        const auto operation = Wire::operation(line);
        // A refusal is a correct outcome here; the shape matters only for what gets through.
        if (!operation) continue;
        if (const auto* read = std::get_if<Wire::Read>(&*operation)) {
            EXPECT_TRUE(Wire::isPaneToken(read->token)) << line;
        } else {
            // std::get throws if the variant holds anything but a Propose, so another kind of
            // operation could not pass unnoticed.
            const auto& propose = std::get<Wire::Propose>(*operation);
            EXPECT_TRUE(Wire::isProposalToken(propose.token)) << line;
            EXPECT_TRUE(Wire::isProposableCommand(propose.command)) << line;
        }
    }
}

TEST(TerminalMCPWire, TokenShapes) {
    EXPECT_TRUE(Wire::isProposalToken(proposalToken));
    // One digit too many: the whole string has to match, not just its beginning.
    EXPECT_FALSE(Wire::isProposalToken(proposalToken + "0"));
    EXPECT_FALSE(Wire::isProposalToken(paneToken));
    EXPECT_TRUE(
        Wire::isPaneToken("0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef"));
    EXPECT_TRUE(isLowercaseHexString(""));
}

}  // namespace
}  // namespace OmbryLibrary
