/*
 * Covers both halves of capturing a pane's visible rows: writing and recognising the capture-pane
 * command, and turning its reply into text. A request holds the session, window and pane numbers
 * and a row count, and the count matters twice, for the last row named in the command and for the
 * number of lines the reply must have. Recognising is the strict inverse of writing, so it is
 * tested by round trips and by near misses. Replies run from a table, except for the size limit,
 * which needs a body built in a loop.
 */
#include "pty/tmux/TmuxPaneSnapshotRequest.h"

#include <gtest/gtest.h>

#include "pty/tests/support/TmuxTestSupport.h"

namespace {

using TermPTY::TmuxPaneSnapshotRequest;
using Case = TermPTY::TmuxPaneSnapshotFailureCase;
using TermPTY::Testing::Tmux::bytes;
using TermPTY::Testing::Tmux::failureCaseOf;
using TermPTY::Testing::Tmux::text;

// The three IDs are arbitrary but valid, so only the row count can make this fail.
std::optional<Case> rowCountFailure(std::uint16_t rows) {
    return failureCaseOf<TmuxPaneSnapshotRequest::Failure>([&] { TmuxPaneSnapshotRequest::make(1, 2, 3, rows); });
}

TEST(TmuxPaneSnapshotRequest, RowCountBetweenOneAnd256) {
    EXPECT_EQ(rowCountFailure(0), Case::invalidRowCount);
    EXPECT_EQ(rowCountFailure(1), std::nullopt);
    EXPECT_EQ(rowCountFailure(256), std::nullopt);
    EXPECT_EQ(rowCountFailure(257), Case::invalidRowCount);
}

TEST(TmuxPaneSnapshotRequest, CommandIsTheCaptureTmux33aKnows) {
    // Rows are numbered from 0, so 24 rows end at "-E 23". The target names the session with "$",
    // the window with "@" and the pane with "%", in that order.
    EXPECT_EQ(text(TmuxPaneSnapshotRequest::make(1, 2, 3, 24).commandText()),
              "capture-pane -p -S 0 -E 23 -t '$1:@2.%3'\n");
    // The largest numbers have ten digits each and 256 rows give a last row of three digits, so no
    // request renders to a longer command.
    const auto largest = TmuxPaneSnapshotRequest::make(4294967295u, 4294967295u, 4294967295u, 256);
    EXPECT_LE(largest.commandText().size(), TmuxPaneSnapshotRequest::maximumCommandBytes);
}

TEST(TmuxPaneSnapshotRequest, RecognisesExactlyTheRenderedCommands) {
    for (const auto& request : {TmuxPaneSnapshotRequest::make(1, 2, 3, 24),
                                TmuxPaneSnapshotRequest::make(0, 0, 0, 1),
                                TmuxPaneSnapshotRequest::make(4294967295u, 7, 4294967295u, 256)}) {
        // What make accepts must come back as an equal request, at the smallest and the largest
        // values too.
        EXPECT_EQ(TmuxPaneSnapshotRequest::recognise(request.commandText()), request);
    }
    // Each entry strays from the rendered form in one way, down to a single space or a leading
    // zero. The text must match as a whole, so a second command after a complete first one is
    // refused as well.
    const char* refused[] = {
        "capture-pane -p -S 0 -E 256 -t '$1:@2.%3'\n",   // 257 rows
        "capture-pane -p -S 0 -E 23 -t '$1:@2.%3\n",     // missing quote
        "capture-pane -p -S 0 -E 23 -t '$+1:@2.%3'\n",   // signed session
        "capture-pane -p -S 0 -E 23  -t '$1:@2.%3'\n",   // extra space
        "capture-pane -p -S 0 -E 23 -t '$1:@2.%3' \n",   // trailing space
        "capture-pane -p -S 0 -E 23 -t '$1:@2.%3'",      // no line feed
        "capture-pane -p -S 0 -E 023 -t '$1:@2.%3'\n",   // not as rendered
        "capture-pane -p -S 0 -E 23 -t '$1:@2.%3:4'\n",  // a fourth part
        "capture-pane -p -S 0 -E 23 -t '%3'\n",          // not a full target
        "CAPTURE-PANE -p -S 0 -E 23 -t '$1:@2.%3'\n",
        "capture-pane -p -L -S 0 -E 23 -t '$1:@2.%3'\n",  // a form tmux 3.3a refuses
        "capture-pane -p -S 0 -E 23 -t '$1:@2.%3'\nkill-server\n",
        "capture-pane -p -S 0 -E 23 -t '$1:@2.%\xc3\xa9'\n",
        "",
    };
    for (const char* command : refused) {
        EXPECT_EQ(TmuxPaneSnapshotRequest::recognise(bytes(command)), std::nullopt) << command;
    }
    // The pane number is still 3, but seventy zeros stand before it. Such a command gives an empty
    // result, like the other refusals, and not an exception.
    const std::string tooLong = "capture-pane -p -S 0 -E 23 -t '$1:@2.%" + std::string(70, '0') + "3'\n";
    EXPECT_EQ(TmuxPaneSnapshotRequest::recognise(bytes(tooLong)), std::nullopt);
}

// One reply body, and the row count of the request that reads it.
struct ReplyCase {
    const char* name;
    std::uint16_t rows;
    std::string body;
    std::optional<std::string> text;  // absent: malformedResponse
};

void PrintTo(const ReplyCase& c, std::ostream* out) { *out << c.name; }

class SnapshotReplies : public testing::TestWithParam<ReplyCase> {};

TEST_P(SnapshotReplies, ReadOrFailMalformed) {
    const auto& c = GetParam();
    const auto request = TmuxPaneSnapshotRequest::make(1, 2, 3, c.rows);
    // A row with a text must be read without a failure. The others must throw, and always with the
    // same case.
    if (c.text) {
        EXPECT_EQ(request.text(bytes(c.body)), *c.text);
        return;
    }
    EXPECT_EQ(failureCaseOf<TmuxPaneSnapshotRequest::Failure>([&] { request.text(bytes(c.body)); }),
              Case::malformedResponse);
}

// The body needs exactly one line feed per row, and only the last is dropped: "a", "b", "c" on
// three rows becomes "a\nb\nc", and empty rows stay. Tab is the one control character let through;
// escape, carriage return, delete and U+0085, written as the bytes c2 85, are refused. Overlong
// forms and surrogates count as invalid UTF-8. Some literals are split, as in "a\xff" "b\n",
// because a hexadecimal escape would otherwise take in the "b" that follows.
const ReplyCase replyCases[] = {
    {"ThreeLines", 3, "a\nb\nc\n", "a\nb\nc"},
    {"OneRowHasNoLineFeed", 1, "only\n", "only"},
    {"EmptyLinesStay", 3, "a\n\n\n", "a\n\n"},
    {"AllEmpty", 2, "\n\n", "\n"},
    {"TabStays", 1, "a\tb\n", "a\tb"},
    {"Utf8Stays", 1, "caf\xc3\xa9 \xf0\x9f\x98\x80\n", "caf\xc3\xa9 \xf0\x9f\x98\x80"},
    {"PercentLinesAreText", 2, "%end 1 2 1\n%exit\n", "%end 1 2 1\n%exit"},
    {"OneLineShort", 3, "a\nb\n", std::nullopt},
    {"OneLineOver", 2, "a\nb\nc\n", std::nullopt},
    {"LastLineUnended", 2, "a\nb", std::nullopt},
    {"Empty", 1, "", std::nullopt},
    {"Escape", 1, "a\x1b[31mb\n", std::nullopt},
    {"CarriageReturn", 1, "a\rb\n", std::nullopt},
    {"Delete", 1, "a\x7f\n", std::nullopt},
    {"NotUtf8", 1, "a\xff" "b\n", std::nullopt},
    {"TruncatedUtf8", 1, "a\xc3\n", std::nullopt},
    {"OverlongUtf8", 1, "\xc0\xaf\n", std::nullopt},
    {"Surrogate", 1, "\xed\xa0\x80\n", std::nullopt},
    {"C1NextLine", 1, "a\xc2\x85" "b\n", std::nullopt},
};

INSTANTIATE_TEST_SUITE_P(Table, SnapshotReplies, testing::ValuesIn(replyCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(TmuxPaneSnapshotRequest, ReplyUpToTheSizeLimit) {
    const auto request = TmuxPaneSnapshotRequest::make(1, 2, 3, 256);
    std::string body;
    // 256 rows of 511 bytes and a line feed make 131,072 bytes, so both the row count and the size
    // sit at their limits.
    for (int row = 0; row < 256; ++row) body += std::string(511, 'x') + "\n";
    ASSERT_EQ(body.size(), TmuxPaneSnapshotRequest::maximumResponseBytes);
    // One byte fewer than the body, for the last line feed that is dropped.
    EXPECT_EQ(request.text(bytes(body)).size(), body.size() - 1);
    // The extra byte goes into the first row, so the number of line feeds still fits the request
    // and only the size can be at fault.
    body.insert(0, "x");
    EXPECT_EQ(failureCaseOf<TmuxPaneSnapshotRequest::Failure>([&] { request.text(bytes(body)); }),
              Case::sizeLimitExceeded);
}

}  // namespace
