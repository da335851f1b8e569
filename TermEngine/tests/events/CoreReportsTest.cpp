/*
 * Checks how C-style Tesselt reports become engine values: a progress report turns into a
 * ProgressState, and a clipboard write request turns into a decision and then a reply. Both main
 * tests run tables of rows. The clipboard test builds a Request, asks clipboardDecision for text
 * and status, then passes that status to answerClipboard, which calls back through the record's
 * function pointer. Replies land in a static list shared by all Request objects, so it has to be
 * cleared before an answer is counted.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "TermEngine/events/CoreReports.h"

namespace CoreReports = TermEngine::CoreReports;
using TermEngine::ProgressState;

namespace {

// Borrows the bytes of the string without copying them, so the string has to outlive the view and
// must not be changed or moved meanwhile.
TesseltString view(const std::string& text) {
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

TEST(CoreReports, ProgressMapsEveryRow) {
    using Case = ProgressState::Case;
    // The value matters only for SET: 127 passes through without being cut to 100, and the absent
    // marker gives indeterminate. The other states carry 10, which leaves no trace in the result,
    // and the unlisted state 9 maps to none.
    const struct {
        TesseltProgressState state;
        std::uint8_t value;
        ProgressState expected;
    } rows[] = {
        {TESSELT_PROGRESS_SET, 45, ProgressState::percentDone(45)},
        {TESSELT_PROGRESS_SET, 0, ProgressState::percentDone(0)},
        {TESSELT_PROGRESS_SET, 127, ProgressState::percentDone(127)},
        {TESSELT_PROGRESS_SET, TESSELT_PROGRESS_ABSENT, ProgressState::of(Case::indeterminate)},
        {TESSELT_PROGRESS_ERROR, 10, ProgressState::of(Case::error)},
        {TESSELT_PROGRESS_INDETERMINATE, 10, ProgressState::of(Case::indeterminate)},
        {TESSELT_PROGRESS_PAUSE, 10, ProgressState::of(Case::paused)},
        {TESSELT_PROGRESS_REMOVE, 10, ProgressState::of(Case::none)},
        {9, 10, ProgressState::of(Case::none)},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(CoreReports::progressState(TesseltProgressReport{row.state, row.value}),
                  row.expected)
            << row.state << "/" << int(row.value);
    }
}

// A clipboard request over the given (type, data) entries that records its answer.
struct Request {
    // Owns the bytes that items points into, as type and data by turns: entry n sits at 2n and 2n
    // + 1.
    std::vector<std::string> texts;
    std::vector<TesseltClipboardItem> items;
    TesseltClipboardWriteRequest record{};
    // Static because the completion callback is a plain function pointer and cannot capture the
    // request it belongs to.
    inline static std::vector<std::uint32_t> answers;

    Request(std::uint32_t clipboard, std::vector<std::pair<std::string, std::string>> entries) {
        for (auto& [type, data] : entries) {
            texts.push_back(type);
            texts.push_back(data);
        }
        // Views are taken only after the last push_back. Growing texts moves its strings, and a
        // short string keeps its characters inside the object, so earlier views would dangle.
        for (std::size_t i = 0; i < texts.size(); i += 2)
            items.push_back({view(texts[i]), view(texts[i + 1])});
        record.clipboard = clipboard;
        record.items = items.empty() ? nullptr : items.data();
        record.item_count = items.size();
        record.complete = [](const TesseltClipboardWriteRequest*,
                             const TesseltClipboardWriteReply* reply) {
            EXPECT_EQ(reply->size, 16u);
            answers.push_back(reply->status);
        };
    }
};

TEST(CoreReports, ClipboardTakesTheFirstPlainTextEntryOfTheStandardClipboard) {
    const struct {
        const char* name;
        std::uint32_t clipboard;
        std::vector<std::pair<std::string, std::string>> entries;
        std::optional<std::string> text;
    } cases[] = {
        {"plain", 0, {{"text/plain", "hello"}}, "hello"},
        {"with_charset", 0, {{"text/plain;charset=utf-8", "h\xC3\xA9"}}, "h\xC3\xA9"},
        {"html_then_plain", 0, {{"text/html", "<b>x</b>"}, {"text/plain", "x"}}, "x"},
        {"image_only", 0, {{"image/png", "\x89PNG"}}, std::nullopt},
        {"other_clipboard", 1, {{"text/plain", "hello"}}, std::nullopt},
        {"no_entries", 0, {}, std::nullopt},
    };
    for (const auto& c : cases) {
        Request request(c.clipboard, c.entries);
        const auto decision = CoreReports::clipboardDecision(request.record);
        EXPECT_EQ(decision.text, c.text) << c.name;
        // Drops replies left by the previous case; the comparison below then also proves that
        // exactly one reply was sent.
        Request::answers.clear();
        CoreReports::answerClipboard(request.record, decision.status);
        EXPECT_EQ(Request::answers,
                  std::vector<std::uint32_t>{c.text ? TESSELT_CLIPBOARD_WRITE_DONE
                                                    : TESSELT_CLIPBOARD_WRITE_UNSUPPORTED})
            << c.name;
    }
}

TEST(CoreReports, ARequestWithoutCompletionIsDroppedQuietly) {
    Request request(0, {{"text/plain", "x"}});
    // With no callback there is nothing to check afterwards: the test passes if the call returns
    // without calling through the null pointer.
    request.record.complete = nullptr;
    CoreReports::answerClipboard(request.record, TESSELT_CLIPBOARD_WRITE_DONE);
}

}  // namespace
