// The formatter object: options and their checks, the three output calls giving the same bytes,
// sizes that do not fit, refusing callbacks, and stored selections that went stale.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/CApiTestSupport.h"
#include "support/StreamCorpus.h"
#include "zaririrovi.h"

namespace zaririrovi::testing {
namespace {

// Holds one formatter over the base fixture's terminal. A test calls make, feed and makeFormatter
// in that order, then reads the output through the via helpers, which use the same formatter with
// its current options.
class FormatterApiTest : public CApiTerminalTest {
  protected:
    void TearDown() override {
        tesselt_formatter_free(formatter);  // formatters go before their terminal
        CApiTerminalTest::TearDown();
    }
    void feed(std::string_view bytes) {
        tesselt_terminal_vt_write(term, reinterpret_cast<const uint8_t*>(bytes.data()),
                                  bytes.size());
    }
    // A failed ASSERT in a helper only returns from the helper, so the test body would go on with
    // the handle it has.
    void makeFormatter() {
        ASSERT_EQ(tesselt_formatter_new(nullptr, &formatter, term), TESSELT_SUCCESS);
    }
    // The set call takes an untyped pointer, so the variable must have the type the option reads.
    // Options of another type, such as the uint8_t unwrap flag, are set directly.
    void setU32(TesseltFormatterOption option, uint32_t value) {
        ASSERT_EQ(tesselt_formatter_set(formatter, option, &value), TESSELT_SUCCESS);
    }

    // Asks for the size with no buffer, then formats into a buffer of exactly that size. For
    // "hello" the query returns out of space with needed 5, and the second call must succeed with
    // length 5. Only an empty output makes the query itself succeed.
    std::string viaBuffer() {
        size_t needed = 0;
        const TesseltResult sized = tesselt_formatter_format_buf(formatter, nullptr, 0, &needed);
        if (needed == 0) {
            EXPECT_EQ(sized, TESSELT_SUCCESS);
            return {};
        }
        EXPECT_EQ(sized, TESSELT_OUT_OF_SPACE);
        std::string out(needed, '\0');
        size_t length = 0;
        EXPECT_EQ(tesselt_formatter_format_buf(formatter, reinterpret_cast<uint8_t*>(out.data()),
                                               out.size(), &length),
                  TESSELT_SUCCESS);
        EXPECT_EQ(length, needed);
        return out;
    }
    // An empty output comes back as a null pointer with length 0. The block goes back with the
    // same null allocator and the length it was returned with.
    std::string viaAlloc() {
        uint8_t* bytes = nullptr;
        size_t length = 0;
        EXPECT_EQ(tesselt_formatter_format_alloc(formatter, nullptr, &bytes, &length),
                  TESSELT_SUCCESS);
        std::string out(reinterpret_cast<const char*>(bytes), length);
        if (length == 0) {
            EXPECT_EQ(bytes, nullptr);
        }
        tesselt_free(nullptr, bytes, length);
        return out;
    }
    struct Collected {
        std::string text;
        size_t calls = 0;
        // Number of calls to accept before refusing; the default is so large that collect accepts
        // everything.
        size_t refuseAfter = SIZE_MAX;
    };
    static bool collect(void* userData, const uint8_t* bytes, size_t length) {
        auto* c = static_cast<Collected*>(userData);
        // The count goes up before the decision takes effect, so the refused call is counted too:
        // with refuseAfter 2, calls ends at 3 and text holds two pieces.
        if (c->calls++ >= c->refuseAfter) return false;
        c->text.append(reinterpret_cast<const char*>(bytes), length);
        return true;
    }
    std::string viaCallback(size_t* calls = nullptr) {
        Collected c;
        EXPECT_EQ(tesselt_formatter_format_cb(formatter, collect, &c), TESSELT_SUCCESS);
        if (calls != nullptr) *calls = c.calls;
        return c.text;
    }

    TesseltFormatter formatter = nullptr;
};

TEST_F(FormatterApiTest, ThreeOutputCallsGiveIdenticalBytes) {
    struct Screen {
        const char* name;
        std::string input;
    };
    // In 40 columns the 500 'w' wrap onto 13 rows and the 90 'v' onto 3, 16 rows in a terminal of
    // 8, so that case reaches into scrollback as well as testing unwrap.
    const Screen screens[] = {
        {"styled text", "\x1b[1;3;31mbold\x1b[0m \x1b[4:3;58;2;1;2;3mcurl\x1b[0m \x1b[44m\x1b[4X"},
        {"wide and combining", "\xe4\xb8\x96\xe7\x95\x8c e\xcc\x81 \xf0\x9f\x91\x8d!"},
        {"links", "\x1b]8;;http://a/\xc3\xa9\x1b\\x\x1b]8;id=k;file:///t\x1b\\y\x1b]8;;\x1b\\z"},
        {"alternate screen", "primary\x1b[?1049halt\x1b[5;5Hscreen"},
        {"long wrapped lines", std::string(500, 'w') + "\r\n" + std::string(90, 'v')},
        {"scrollback", ombry::corpus::make(ombry::corpus::Kind::denseSgr, 60'000)},
    };
    for (const Screen& s : screens) {
        make(40, 8);
        feed(s.input);
        makeFormatter();
        // Each screen is formatted six times, three formats with unwrap off and on. One formatter
        // serves all six, so changed options must take effect on the next call.
        for (uint32_t format : {0u, 1u, 2u}) {
            for (uint8_t unwrap : {0, 1}) {
                setU32(TESSELT_FORMATTER_OPT_FORMAT, format);
                ASSERT_EQ(tesselt_formatter_set(formatter, TESSELT_FORMATTER_OPT_UNWRAP, &unwrap),
                          TESSELT_SUCCESS);
                // Turns on all twelve low bits of the extras; the next bit, 0x1000, is refused in
                // OptionChecks.
                setU32(TESSELT_FORMATTER_OPT_EXTRA, 0xFFF);
                const std::string buffer = viaBuffer();
                // Without this check, three empty outputs would pass as identical.
                EXPECT_FALSE(buffer.empty()) << s.name;
                EXPECT_EQ(viaAlloc(), buffer) << s.name << " format " << format;
                EXPECT_EQ(viaCallback(), buffer) << s.name << " format " << format;
            }
        }
        tesselt_formatter_free(formatter);
        // TearDown frees whatever this handle holds, so it must not keep pointing at a freed
        // formatter.
        formatter = nullptr;
        tesselt_terminal_free(term);
        term = nullptr;
    }
}

TEST_F(FormatterApiTest, EmptyTerminalGivesNoBytes) {
    make(20, 5);
    makeFormatter();
    size_t length = 99;
    EXPECT_EQ(tesselt_formatter_format_buf(formatter, nullptr, 0, &length), TESSELT_SUCCESS);
    EXPECT_EQ(length, 0u);
    EXPECT_EQ(viaAlloc(), "");
    size_t calls = 0;
    EXPECT_EQ(viaCallback(&calls), "");
    EXPECT_EQ(calls, 0u);  // an empty output never calls the host
}

TEST_F(FormatterApiTest, SmallOutputReachesCallbackInOneCall) {
    make(20, 5);
    feed("hello\r\nworld");
    makeFormatter();
    size_t calls = 0;
    // Rows are joined by a single newline, with none at the end, and the three blank rows below
    // give no output.
    EXPECT_EQ(viaCallback(&calls), "hello\nworld");
    EXPECT_EQ(calls, 1u);
}

TEST_F(FormatterApiTest, TooSmallBufferReportsNeededSize) {
    make(20, 5);
    feed("hello");
    makeFormatter();
    uint8_t small[3];
    size_t length = 0;
    // The length reports the full 5 bytes needed, not the 3 that would fit, so the host can size
    // its next buffer from it.
    EXPECT_EQ(tesselt_formatter_format_buf(formatter, small, sizeof small, &length),
              TESSELT_OUT_OF_SPACE);
    EXPECT_EQ(length, 5u);
    // Exactly the needed size is enough; no room for a terminating zero is required.
    uint8_t exact[5];
    EXPECT_EQ(tesselt_formatter_format_buf(formatter, exact, sizeof exact, &length),
              TESSELT_SUCCESS);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(exact), 5), "hello");
}

TEST_F(FormatterApiTest, RefusingCallbackStopsAtOnce) {
    make(80, 24);
    feed(ombry::corpus::make(ombry::corpus::Kind::plainAscii, 20'000));
    makeFormatter();
    Collected c;
    c.refuseAfter = 0;
    // Refusing the first piece ends the format with a host failure, and the callback is not called
    // again.
    EXPECT_EQ(tesselt_formatter_format_cb(formatter, collect, &c), TESSELT_HOST_FAILED);
    EXPECT_EQ(c.calls, 1u);
    Collected later;
    later.refuseAfter = 2;
    EXPECT_EQ(tesselt_formatter_format_cb(formatter, collect, &later), TESSELT_HOST_FAILED);
    // Two accepted calls and the refusing one. A larger count would mean output went on after the
    // refusal.
    EXPECT_EQ(later.calls, 3u);
    // Both bounds together fix the staging: two pieces of at most 4096 bytes give more than 4096
    // and no more than 8192.
    EXPECT_GT(later.text.size(), 4096u);  // two staged pieces were taken before the refusal
    EXPECT_LE(later.text.size(), 2 * 4096u);
}

TEST_F(FormatterApiTest, OptionChecks) {
    make(20, 5);
    feed("x");
    makeFormatter();
    uint32_t three = 3;
    EXPECT_EQ(tesselt_formatter_set(formatter, TESSELT_FORMATTER_OPT_FORMAT, &three),
              TESSELT_INVALID_VALUE);
    uint32_t tooMany = 0x1000;
    EXPECT_EQ(tesselt_formatter_set(formatter, TESSELT_FORMATTER_OPT_EXTRA, &tooMany),
              TESSELT_INVALID_VALUE);
    // Id 0 is an invalid value and 6 an unknown id. With a null formatter, 6 is still unknown, so
    // the id is checked before the handle; the known id 1 then reports the null handle.
    EXPECT_EQ(tesselt_formatter_set(formatter, 0, &three), TESSELT_INVALID_VALUE);
    EXPECT_EQ(tesselt_formatter_set(formatter, 6, &three), TESSELT_UNKNOWN_ID);
    EXPECT_EQ(tesselt_formatter_set(nullptr, 6, &three), TESSELT_UNKNOWN_ID);
    EXPECT_EQ(tesselt_formatter_set(nullptr, 1, &three), TESSELT_INVALID_VALUE);
    EXPECT_EQ(viaAlloc(), "x");  // still plain after the refused value

    setU32(TESSELT_FORMATTER_OPT_FORMAT, TESSELT_FORMAT_VT);
    EXPECT_EQ(tesselt_formatter_set(formatter, TESSELT_FORMATTER_OPT_EXTRA, nullptr),
              TESSELT_SUCCESS);  // back to 0x181: palette, style, hyperlink
    // rfind with position 0 matches only at the start, so this tests that the output begins with
    // palette entry 0.
    EXPECT_EQ(viaAlloc().rfind("\x1b]4;0;rgb:", 0), 0u);
    // A null value restores the option's default, here plain text.
    EXPECT_EQ(tesselt_formatter_set(formatter, TESSELT_FORMATTER_OPT_FORMAT, nullptr),
              TESSELT_SUCCESS);
    EXPECT_EQ(viaAlloc(), "x");

    TesseltSelection half{};
    // A selection without a start node is refused when it is set, not later when formatting.
    half.start.node = nullptr;
    EXPECT_EQ(tesselt_formatter_set(formatter, TESSELT_FORMATTER_OPT_SELECTION, &half),
              TESSELT_INVALID_VALUE);
    // Null is accepted for this option and clears the stored selection.
    EXPECT_EQ(tesselt_formatter_set(formatter, TESSELT_FORMATTER_OPT_SELECTION, nullptr),
              TESSELT_SUCCESS);

    // The handle starts non-null to show that a failed creation overwrites it with null.
    TesseltFormatter none = reinterpret_cast<TesseltFormatter>(1);
    EXPECT_EQ(tesselt_formatter_new(nullptr, &none, nullptr), TESSELT_INVALID_VALUE);
    EXPECT_EQ(none, nullptr);
    EXPECT_EQ(tesselt_formatter_new(nullptr, nullptr, term), TESSELT_INVALID_VALUE);
    tesselt_formatter_free(nullptr);
    size_t length = 0;
    EXPECT_EQ(tesselt_formatter_format_buf(nullptr, nullptr, 0, &length), TESSELT_INVALID_VALUE);
    // The buffer may be null for a size query, but the length output may not.
    EXPECT_EQ(tesselt_formatter_format_buf(formatter, nullptr, 0, nullptr), TESSELT_INVALID_VALUE);
    EXPECT_EQ(tesselt_formatter_format_cb(formatter, nullptr, nullptr), TESSELT_INVALID_VALUE);
}

TEST_F(FormatterApiTest, SelectionIsCheckedBeforeEveryFormat) {
    make(20, 5);
    feed("abcdef\r\nghijkl");
    makeFormatter();
    TesseltSelection selection{};
    // Both ends are included: from column 1 of "abcdef" comes "bcdef", and up to column 2 of
    // "ghijkl" comes "ghi".
    ASSERT_EQ(tesselt_terminal_grid_ref(term, point(TESSELT_POINT_ACTIVE, 1, 0), &selection.start),
              TESSELT_SUCCESS);
    ASSERT_EQ(tesselt_terminal_grid_ref(term, point(TESSELT_POINT_ACTIVE, 2, 1), &selection.end),
              TESSELT_SUCCESS);
    ASSERT_EQ(tesselt_formatter_set(formatter, TESSELT_FORMATTER_OPT_SELECTION, &selection),
              TESSELT_SUCCESS);
    EXPECT_EQ(viaAlloc(), "bcdef\nghi");

    // A ref outside its node's page, or to a node that is not in the list, is refused.
    TesseltSelection bad = selection;
    // Setting succeeds because the node is not null; whether the row lies inside the page is only
    // checked when formatting.
    bad.end.y = 60000;
    ASSERT_EQ(tesselt_formatter_set(formatter, TESSELT_FORMATTER_OPT_SELECTION, &bad),
              TESSELT_SUCCESS);
    size_t length = 0;
    EXPECT_EQ(tesselt_formatter_format_buf(formatter, nullptr, 0, &length), TESSELT_INVALID_VALUE);
    int notANode = 0;
    bad = selection;
    // This address is not a page node at all, so the check has to compare it with the known nodes
    // and cannot read through it.
    bad.start.node = &notANode;
    ASSERT_EQ(tesselt_formatter_set(formatter, TESSELT_FORMATTER_OPT_SELECTION, &bad),
              TESSELT_SUCCESS);
    uint8_t* bytes = nullptr;
    EXPECT_EQ(tesselt_formatter_format_alloc(formatter, nullptr, &bytes, &length),
              TESSELT_INVALID_VALUE);
    Collected c;
    EXPECT_EQ(tesselt_formatter_format_cb(formatter, collect, &c), TESSELT_INVALID_VALUE);
    // The selection is checked before any output, so the callback sees nothing.
    EXPECT_EQ(c.calls, 0u);

    // Refs of the primary screen do not lie in the alternate screen's pages.
    ASSERT_EQ(tesselt_formatter_set(formatter, TESSELT_FORMATTER_OPT_SELECTION, &selection),
              TESSELT_SUCCESS);
    feed("\x1b[?1049h");
    EXPECT_EQ(tesselt_formatter_format_buf(formatter, nullptr, 0, &length), TESSELT_INVALID_VALUE);
    // Back on the primary screen the stored selection is valid again without being set a second
    // time.
    feed("\x1b[?1049l");
    EXPECT_EQ(viaAlloc(), "bcdef\nghi");
}

}  // namespace
}  // namespace zaririrovi::testing
