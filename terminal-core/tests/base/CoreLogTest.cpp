/*
 * Installs a hook that stores log lines and checks when messages are formatted, how values are
 * written and how long text is split. The hook is shared by the whole process, so the fixture
 * removes it after each test. Logging without a hook must not format its arguments at all.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/CoreLog.h"

namespace zaririrovi {
namespace {

struct Line {
    uint8_t level;
    std::string scope;
    std::string text;
};

struct Captured {
    std::vector<Line> lines;
};

void capture(void* userData, uint8_t level, const char* scope, size_t scopeLength,
             const char* text, size_t textLength) {
    // Scope and text come as a pointer and a length, so the copies are made by length and do not
    // look for a terminator.
    static_cast<Captured*>(userData)->lines.push_back(
        Line{level, std::string(scope, scopeLength), std::string(text, textLength)});
}

// A log value that counts how often it is formatted.
struct Probe {
    // A pointer, because the operator gets the probe as const and the count has to reach the test.
    int* formatted;
};
LogWriter& operator<<(LogWriter& writer, const Probe& probe) {
    *probe.formatted += 1;
    return writer << "probe";
}

class CoreLogTest : public ::testing::Test {
protected:
    // The hook's user data points at captured, which is destroyed with the fixture, so the hook
    // must be gone before that.
    void TearDown() override { setLogHook(nullptr, nullptr); }
    Captured captured;
};

TEST_F(CoreLogTest, WithoutAHookNothingIsFormatted) {
    int formatted = 0;
    logMessage(LogLevel::warning, LogScope::pageList, "value=", Probe{&formatted});
    // In this form the callback itself is the formatting, so it must not be called either.
    logFormatted(LogLevel::error, LogScope::screen, [&](LogWriter&) { formatted += 1; });
    EXPECT_EQ(formatted, 0);
    EXPECT_FALSE(logHookInstalled());
}

TEST_F(CoreLogTest, FormatsValuesInTheCoresConventions) {
    setLogHook(capture, &captured);
    int formatted = 0;
    // Errors are written as "error." and the name, enum names get a leading dot, and Hex gives
    // lower-case digits after 0x. No spaces are added between values, so the strings carry their
    // own.
    logMessage(LogLevel::warning, LogScope::terminalMemory, "madvise(FREE_REUSE) failed err=",
               CoreError::invalidSyscall, " count=", 1234, " neg=", -5, " cp=", Hex{0x1F600},
               " mode", EnumName{"active"}, " ", Probe{&formatted});
    ASSERT_EQ(captured.lines.size(), 1u);
    EXPECT_EQ(captured.lines[0].level, 1);
    EXPECT_EQ(captured.lines[0].scope, "terminal_mem");
    EXPECT_EQ(captured.lines[0].text,
              "madvise(FREE_REUSE) failed err=error.InvalidSyscall count=1234 neg=-5 cp=0x1f600 "
              "mode.active probe");
    EXPECT_EQ(formatted, 1);
}

TEST_F(CoreLogTest, LongLinesReachTheHookInBufferSizedPieces) {
    setLogHook(capture, &captured);
    // Two full buffers and 100 more characters make three calls of the hook, each with the same
    // level and scope. A hook therefore cannot take one call for one whole message.
    std::string text(LogWriter::bufferSize * 2 + 100, 'x');
    logFormatted(LogLevel::info, LogScope::stream, [&](LogWriter& w) { w << text; });
    ASSERT_EQ(captured.lines.size(), 3u);
    EXPECT_EQ(captured.lines[0].text.size(), LogWriter::bufferSize);
    EXPECT_EQ(captured.lines[1].text.size(), LogWriter::bufferSize);
    EXPECT_EQ(captured.lines[2].text.size(), 100u);
    for (const Line& line : captured.lines) {
        EXPECT_EQ(line.level, 2);
        EXPECT_EQ(line.scope, "stream");
    }
}

TEST_F(CoreLogTest, RemovingTheHookStopsDelivery) {
    setLogHook(capture, &captured);
    logMessage(LogLevel::error, LogScope::terminal, "one");
    // A null hook stops delivery at once, so "two" is not stored.
    setLogHook(nullptr, nullptr);
    logMessage(LogLevel::error, LogScope::terminal, "two");
    ASSERT_EQ(captured.lines.size(), 1u);
    EXPECT_EQ(captured.lines[0].text, "one");
}

}  // namespace
}  // namespace zaririrovi
