#pragma once

#include <cstdint>
#include <fstream>
#include <iterator>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "pty/tmux/TmuxControlParser.h"
#include "pty/tmux/TmuxLayout.h"

namespace TermPTY::Testing::Tmux {

inline std::span<const std::uint8_t> bytes(std::string_view text) {
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

inline std::string text(std::span<const std::uint8_t> bytes) {
    return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

// A stream captured from tmux 3.3a (tests/tmux/fixtures).
inline std::string readFixture(const std::string& name) {
    std::ifstream file(std::string(OMBRY_TMUX_FIXTURES_DIR) + "/" + name, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

// The case a reader's failure carries, or nothing when the body does not throw it.
template <typename Failure, typename Body>
std::optional<typename Failure::Case> failureCaseOf(Body body) {
    try {
        body();
    } catch (const Failure& failure) {
        return failure.failureCase();
    }
    return std::nullopt;
}

// The layout string tmux would write for the tree text: its checksum, a comma and the tree.
inline std::string withChecksum(const std::string& tree) {
    static constexpr char hexDigits[] = "0123456789abcdef";
    const std::uint16_t sum = TermPTY::TmuxLayout::checksum(bytes(tree));
    std::string header;
    for (int shift = 12; shift >= 0; shift -= 4) header.push_back(hexDigits[(sum >> shift) & 0xF]);
    return header + "," + tree;
}

// A parser event written as one readable line, so tables compare plain strings:
// "response 1 2 0 end|<body>", "output 7 -|<bytes>", "notify pause|<arguments>", "exit|<reason>"
// ("exit" alone when the reason is absent).
inline std::string describe(const TermPTY::TmuxControlParser::Event& event) {
    using Parser = TermPTY::TmuxControlParser;
    if (const auto* response = std::get_if<Parser::Response>(&event)) {
        return "response " + std::to_string(response->guard.timestamp) + " " +
               std::to_string(response->guard.number) + " " + std::to_string(response->guard.flags) +
               (response->success ? " end|" : " error|") + text(response->body);
    }
    if (const auto* output = std::get_if<Parser::PaneOutput>(&event)) {
        return "output " + std::to_string(output->pane) + " " +
               (output->age ? std::to_string(*output->age) : std::string("-")) + "|" +
               text(output->bytes);
    }
    if (const auto* notification = std::get_if<Parser::Notification>(&event)) {
        return "notify " + std::string(notification->name) + "|" + text(notification->arguments);
    }
    const auto& exit = std::get<Parser::Exit>(event);
    return exit.reason ? "exit|" + text(*exit.reason) : std::string("exit");
}

// What a stream gives: the events, and the failure of feed or finish if any.
struct ParseOutcome {
    std::vector<std::string> events;
    std::optional<TermPTY::TmuxControlParserFailureCase> failure;
};

// Feeds the chunks in order, then finishes when asked.
inline ParseOutcome parse(TermPTY::TmuxControlParser& parser,
                          const std::vector<std::string>& chunks, bool finish) {
    ParseOutcome outcome;
    try {
        for (const auto& chunk : chunks) {
            parser.feed(bytes(chunk), [&](const TermPTY::TmuxControlParser::Event& event) {
                outcome.events.push_back(describe(event));
            });
        }
        if (finish) parser.finish();
    } catch (const TermPTY::TmuxControlParser::Failure& failure) {
        outcome.failure = failure.failureCase();
    }
    return outcome;
}

}  // namespace TermPTY::Testing::Tmux
