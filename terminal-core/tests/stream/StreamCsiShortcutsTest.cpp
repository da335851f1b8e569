// The stream handler's CSI shortcuts (plain SGR, CUP, the cursor motions, EL, ED) against the
// decoded path: on a table of sequences, through csiDispatch and through the entry of the
// stream's short sequences, all leave the terminal in the same state; and so do runs of them,
// the runs of cursor motions carried out on a copy of the cursor among them.
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstring>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "support/CsiTestSupport.h"
#include "support/ScreenStateSupport.h"
#include "support/StreamTerminalSupport.h"

namespace zaririrovi::testing {
namespace {

// What a CSI sequence can change here.
using State = ScreenState;
State stateOf(StreamTerminal& t) { return screenStateOf(t); }

// A screen with text, wide characters, protected cells (SPA/EPA, then DECSCA: the DEC form is
// the one in force, which only a selective erase respects), a wrapped row, colours and the
// cursor inside the text.
void prepare(StreamTerminal& t) {
    t.feed("\x1b[1;31mred bold\x1b[0m plain \xe4\xb8\xad\xe6\x96\x87 wide");
    t.feed(" \x1bViso\x1bW \x1b[1\"qdec\x1b[0\"q end\r\n");
    t.feed("\x1b[44m");
    for (int i = 0; i < 25; ++i) t.feed("wrapping ");  // past the end of the row
    t.feed("\x1b[0m\r\n\x1b[4;3H\x1b[7mXY\x1b[2;12H");
}

TEST(StreamCsiShortcutsTest, ShortcutsAndTheDecodedPathLeaveTheSameState) {
    const char* const sequences[] = {
        // SGR: every form the shortcut takes, colons included.
        "m", "0m", "1m", "1;31m", "38;5;100m", "48;2;1;2;3m", "38:2::1:2:3m", "4:3m", "58;5;9m",
        "1;2;3;4;5;7;8;9m", "22;23;24;27;28;29m", "90;107m", "39;49m", "65535m", "7m",
        // CUP and HVP: no, one and two parameters, zeros, far outside the screen.
        "H", "f", "5H", "5;10H", ";7H", "7;H", "0;0H", "0H", "24;80H", "30;100f", "65535;65535H",
        "3;40f",
        // EL: the three modes, with and without the parameter.
        "K", "0K", "1K", "2K",
        // ED: every mode it knows, with and without the parameter.
        "J", "0J", "1J", "2J", "3J", "22J",
        // The cursor motions: no parameter, 0, 1, a few, past the screen's edge, the largest.
        "A", "0A", "1A", "3A", "65535A", ";A", "B", "0B", "2B", "40B", "C", "0C", "5C", "200C",
        "D", "0D", "4D", "65535D", "E", "0E", "2E", "9E", "F", "0F", "1F", "9F", "G", "0G", "7G",
        "300G", "d", "0d", "4d", "99d", "Z", "0Z", "2Z", "65535Z",
        // What the shortcuts leave to the decoder: the same finals in other forms.
        "1;2;3H", "2:3H", "3K", "1;2K", "2:1K", "?1K", "?2K", "?0K", " K", ">m", "?5m", " m",
        "$H", "4J", "21J", "1;2J", "2:J", "?2J", "?J", " J", "1;2A", "2:3A", "3:A", " A", "?5A",
        ">B", "1;1C", "!D", "2;2E", "1;2F", "?G", "1:2d", "$Z", "1;2Z",
    };
    // The cursor at rest, on a wide character's second half, at the right margin with a wrap
    // pending and at the end of the wrapped row.
    const char* const starts[] = {"", "\x1b[1;24H", "\x1b[1;80Hx", "\x1b[2;80H", "\x1b[3;1H"};
    for (const char* start : starts) {
        for (const char* body : sequences) {
            SCOPED_TRACE(::testing::PrintToString(std::string(start) + "  " + body));
            const std::optional<CsiSequence> csi = collectCsi(body);
            ASSERT_TRUE(csi.has_value());
            StreamTerminal shortcut(80, 6);
            StreamTerminal decoded(80, 6);
            // The entry of the stream's short sequences, for those without intermediates or
            // colons (the others through csiDispatch again).
            StreamTerminal plain(80, 6);
            for (StreamTerminal* t : {&shortcut, &decoded, &plain}) {
                prepare(*t);
                t->feed(start);
            }
            ASSERT_EQ(stateOf(shortcut), stateOf(decoded));
            shortcut.handler().csiDispatch(*csi);
            decoded.handler().csiDispatchDecoded(*csi);
            if (csi->intermediateCount == 0 && !csi->parameters.anyColon()) {
                plain.handler().plainCsiDispatch(csi->finalByte, csi->parameters);
            } else {
                plain.handler().csiDispatch(*csi);
            }
            EXPECT_EQ(stateOf(shortcut), stateOf(decoded));
            EXPECT_EQ(stateOf(plain), stateOf(decoded));
            // Printing afterwards shows the cursor style and position the sequence left.
            for (StreamTerminal* t : {&shortcut, &decoded, &plain}) t->feed("Z");
            EXPECT_EQ(stateOf(shortcut), stateOf(decoded));
            EXPECT_EQ(stateOf(plain), stateOf(decoded));
        }
    }
}

// The bodies of a run of well-formed CSIs ("\x1b[3A\x1b[2;5H" gives "3A", "2;5H").
std::vector<std::string> bodiesOf(const std::string& run) {
    std::vector<std::string> bodies;
    for (size_t at = run.find("\x1b["); at != std::string::npos;) {
        const size_t next = run.find("\x1b[", at + 2);
        bodies.push_back(run.substr(at + 2, next == std::string::npos ? next : next - at - 2));
        at = next;
    }
    return bodies;
}

// Runs of short sequences, which the stream takes in one loop straight to the shortcuts, leave
// the state that the decoded path leaves one sequence at a time, and that feeding them one byte
// per write leaves (the parser's steps), at the screen's edges, in scroll regions and margins,
// in origin mode and with the cursor on a wide character.
TEST(StreamCsiShortcutsTest, RunsLeaveTheStateOfOneSequenceAtATime) {
    const std::string runs[] = {
        "\x1b[5;10H\x1b[3A\x1b[5C\x1b[2B\x1b[4D\x1b[7G\x1b[2Z",
        "\x1b[80G\x1b[5C\x1b[99B\x1b[65535A\x1b[0;0H\x1b[65535;65535H\x1b[1D\x1b[9E",
        "\x1b[2;5H\x1b[0K\x1b[1K\x1b[3;1H\x1b[2K\x1b[0J\x1b[4;4H\x1b[1J",
        "\x1b[1;31m\x1b[2;3H\x1b[0m\x1b[4B\x1b[38;5;100m\x1b[1E\x1b[2F\x1b[3d\x1b[6;80f",
        "\x1b[1;24H\x1b[1C\x1b[2D\x1b[1;23H\x1b[2K\x1b[2;1H\x1b[3Z",
        "\x1b[6;1H\x1b[1B\x1b[80C\x1b[1A\x1b[1;1H\x1b[1A\x1b[1D\x1b[0Z",
    };
    // At rest; with a wrap pending at the last column; on the last row; in a scroll region; in
    // origin mode within it; with left and right margins in origin mode; on a wide character's
    // second half.
    const char* const starts[] = {
        "",
        "\x1b[1;80Hx",
        "\x1b[6;1H",
        "\x1b[2;4r\x1b[3;5H",
        "\x1b[2;4r\x1b[?6h\x1b[2;2H",
        "\x1b[?69h\x1b[5;60s\x1b[?6h\x1b[2;3H",
        "\x1b[1;24H",
    };
    for (const char* start : starts) {
        for (const std::string& run : runs) {
            SCOPED_TRACE(::testing::PrintToString(std::string(start) + "  " + run));
            // Controls after the run, so that the short scan has the bytes it reads.
            const std::string padding(40, '\a');
            const std::string input = run + padding;
            StreamTerminal whole(80, 6);
            StreamTerminal bytewise(80, 6);
            StreamTerminal decoded(80, 6);
            for (StreamTerminal* t : {&whole, &bytewise, &decoded}) {
                prepare(*t);
                t->feed(start);
                clearDirtyRows(*t);
            }
            whole.feed(input);
            for (char byte : input) bytewise.feed(std::string_view(&byte, 1));
            for (const std::string& body : bodiesOf(run)) {
                const std::optional<CsiSequence> csi = collectCsi(body);
                ASSERT_TRUE(csi.has_value());
                decoded.handler().csiDispatchDecoded(*csi);
            }
            decoded.feed(padding);
            EXPECT_EQ(stateOf(whole), stateOf(decoded));
            EXPECT_EQ(stateOf(bytewise), stateOf(decoded));
        }
    }
}


// Runs of cursor motions (every final byte a run takes, in every parameter form, with the
// forms it leaves to the operations and the sequences that end it) as the general path leaves
// them: fed whole, against one byte a write (the parser's steps, one operation a sequence) and,
// for CSIs alone, the decoded path one sequence at a time; in the small window cut at every
// point as well. At rest, with a wrap pending, on the last row, in scroll regions and left and
// right margins with and without origin mode and the cursor inside and outside them, on a wide
// character's second half, with reverse wrap (which the run leaves to CUB), with autowrap off,
// on the alternate screen; at 80x6, 80x24 and 160x50.
TEST(StreamCsiShortcutsTest, MotionRunsLeaveTheStateOfTheOperations) {
    struct Run {
        std::string bytes;
        bool csisOnly;
    };
    const Run runs[] = {
        {"\x1b[A\x1b[B\x1b[C\x1b[D\x1b[E\x1b[F\x1b[G\x1b[H\x1b[d\x1b[f\x1b[Z\x1b[3;3H", true},
        {"\x1b[4;4H\x1b[0A\x1b[0B\x1b[0C\x1b[0D\x1b[0E\x1b[0F\x1b[0G\x1b[0d\x1b[0Z\x1b[0;0H"
         "\x1b[0;0f",
         true},
        {"\x1b[999B\x1b[999C\x1b[999A\x1b[999D\x1b[999G\x1b[999d\x1b[999;999H\x1b[999Z\x1b[999E"
         "\x1b[999F",
         true},
        {"\x1b[5H\x1b[;7H\x1b[3;H\x1b[;H\x1b[2;3f\x1b[4;5;6H\x1b[2C\x1b[1;2A\x1b[3B\x1b[;2G", true},
        {"\x1b[5;10H\x1b[3A\x1b[5C\x1b[2B\x1b[4D\x1b[7G\x1b[2Z\x1b[4;70H\x1b[3A\x1b[5C\x1b[2B", true},
        {"\x1b[1000;1000H\x1b[2A\x1b[1000C\x1b[2D\x1b[65535;65535H\x1b[65535D\x1b[9999Z", true},
        {"\x1b[1;1H\x1b[9E\x1b[3F\x1b[2E\x1b[70G\x1b[1F\x1b[2d\x1b[5E", true},
        {"\x1b[3;4H\x1b[K\x1b[2B\x1b[1;31m\x1b[4D\x1b[2J\x1b[6G\x1b[mX\x1b[2A\x1b[1K\x1b[5d", false},
        {"\x1b[1;79Hab\x1b[1C\x1b[2;80Hc\x1b[3D\x1b[1;24H\x1b[1Z\x1b[3;1H\x1b[1D\x1b[1Ad", false},
        {"\x1b[3g\x1b[1;10H\x1bH\x1b[1;30H\x1bH\x1b[1;50H\x1b[3Z\x1b[40G\x1b[1Z\x1b[2C", false},
        {"\x1b[2A\n\x1b[3B\r\x1b[1C\x1b[?25l\x1b[2D\x1b[1:2H\x1b[3A\x1b[2 q\x1b[4B", false},
    };
    const char* const starts[] = {
        "",
        "\x1b[1;999Hx",
        "\x1b[999;1H",
        "\x1b[2;4r\x1b[3;5H",
        "\x1b[2;4r\x1b[?6h\x1b[2;2H",
        "\x1b[?69h\x1b[5;60s\x1b[?6h\x1b[2;3H",
        "\x1b[?69h\x1b[5;60s\x1b[2;4r\x1b[6;70H",
        "\x1b[?69h\x1b[5;60s\x1b[2;4r\x1b[?6h\x1b[?6l\x1b[1;2H",
        "\x1b[1;24H",
        "\x1b[?45h\x1b[3;5H",
        "\x1b[?1045h\x1b[3;5H",
        "\x1b[?7l\x1b[?45h\x1b[3;5H",
        "\x1b[?1049h\x1b[2;2H",
    };
    struct Size {
        uint16_t cols;
        uint16_t rows;
        bool everyCut;
    };
    const Size sizes[] = {{80, 6, true}, {80, 24, false}, {160, 50, false}};
    // Controls after the run, so that the scans have the bytes they read.
    const std::string padding(40, '\a');
    for (const Size size : sizes) {
        for (const char* start : starts) {
            for (const Run& run : runs) {
                SCOPED_TRACE(::testing::PrintToString(std::to_string(size.cols) + "x" +
                                                      std::to_string(size.rows) + "  " + start +
                                                      "  " + run.bytes));
                const std::string input = run.bytes + padding;
                const auto prepared = [&] {
                    auto t = std::make_unique<StreamTerminal>(size.cols, size.rows);
                    prepare(*t);
                    t->feed(start);
                    clearDirtyRows(*t);
                    return t;
                };
                const auto whole =
                    expectFeedsAgree(prepared, input, size.everyCut ? input.size() : 0);
                const State expected = stateOf(*whole);
                if (run.csisOnly) {
                    const auto decoded = prepared();
                    for (const std::string& body : bodiesOf(run.bytes)) {
                        const std::optional<CsiSequence> csi = collectCsi(body);
                        ASSERT_TRUE(csi.has_value());
                        decoded->handler().csiDispatchDecoded(*csi);
                    }
                    decoded->feed(padding);
                    EXPECT_EQ(stateOf(*decoded), expected);
                }
            }
        }
    }
}

// The active area across two pages of the list, the page boundary at each of its rows in turn:
// a run reaches the rows of the cursor's page only, and leaves the others to the operations,
// which must give the same screen and cursor.
TEST(StreamCsiShortcutsTest, MotionRunsAcrossAPageBoundaryLeaveTheStateOfTheOperations) {
    constexpr uint16_t cols = 80;
    constexpr uint16_t rows = 24;
    std::string run;
    for (int y = 1; y <= rows; ++y) {
        run += "\x1b[" + std::to_string(y) + ";" + std::to_string(y * 3) + "H\x1b[5A\x1b[7B\x1b[2C";
        run += "\x1b[" + std::to_string(rows + 1 - y) + "d\x1b[3E\x1b[4F\x1b[" + std::to_string(y) + "G";
    }
    run += "\x1b[1;1H\x1b[99B\x1b[99A\x1b[12;40H";
    const std::string padding(40, '\a');
    const std::string input = run + padding;
    // Lines fed until the active area's last row is on the page after its first row's, then one
    // more line at a time: the boundary moves up one row each time.
    const auto straddling = [&](int further) {
        auto t = std::make_unique<StreamTerminal>(cols, rows, heapAllocator(), pageAllocator(),
                                                  uint64_t{64} << 20);
        int lines = 0;
        while (t->screen().activeRow(0).node == t->screen().activeRow(rows - 1).node) {
            t->feed("line " + std::to_string(lines++) + "\r\n");
            if (lines > 100'000) throw std::runtime_error("no page boundary reached");
        }
        for (int i = 0; i < further; ++i) t->feed("more " + std::to_string(i) + "\r\n");
        clearDirtyRows(*t);
        return t;
    };
    for (int further = 0; further < rows - 1; ++further) {
        SCOPED_TRACE(further);
        const auto whole = straddling(further);
        ASSERT_NE(whole->screen().activeRow(0).node, whole->screen().activeRow(rows - 1).node);
        whole->feed(input);
        expectCursorCacheHolds(*whole);
        const auto bytewise = straddling(further);
        for (char byte : input) bytewise->feed(std::string_view(&byte, 1));
        EXPECT_EQ(stateOf(*bytewise), stateOf(*whole));
        const auto decoded = straddling(further);
        for (const std::string& body : bodiesOf(run)) {
            decoded->handler().csiDispatchDecoded(collectCsi(body).value());
        }
        decoded->feed(padding);
        EXPECT_EQ(stateOf(*decoded), stateOf(*whole));
    }
}

// Bytes that end where the readable memory ends: the next page is unreadable, so a load past
// the end of a write faults.
class BytesBeforeAGuardPage {
public:
    explicit BytesBeforeAGuardPage(std::string_view bytes)
        : page_(static_cast<size_t>(sysconf(_SC_PAGESIZE))) {
        if (bytes.size() > page_) throw std::runtime_error("more bytes than a page");
        void* memory = mmap(nullptr, 2 * page_, PROT_READ | PROT_WRITE,
                            MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (memory == MAP_FAILED) throw std::runtime_error("mmap");
        base_ = static_cast<uint8_t*>(memory);
        if (mprotect(base_ + page_, page_, PROT_NONE) != 0) throw std::runtime_error("mprotect");
        data_ = base_ + page_ - bytes.size();
        std::memcpy(data_, bytes.data(), bytes.size());
        size_ = bytes.size();
    }
    ~BytesBeforeAGuardPage() { munmap(base_, 2 * page_); }
    BytesBeforeAGuardPage(const BytesBeforeAGuardPage&) = delete;
    BytesBeforeAGuardPage& operator=(const BytesBeforeAGuardPage&) = delete;

    const uint8_t* data() const { return data_; }
    size_t size() const { return size_; }

private:
    size_t page_;
    uint8_t* base_ = nullptr;
    uint8_t* data_ = nullptr;
    size_t size_ = 0;
};

// Every prefix of a run of motions written at the end of readable memory, as one write: the
// run's scans read nothing past it, and the sequence it cuts off is left to the parser, as one
// byte a write leaves it.
TEST(StreamCsiShortcutsTest, TruncatedMotionRunsReadNothingPastTheirEnd) {
    const std::string run =
        "\x1b[5;10H\x1b[3A\x1b[5C\x1b[2B\x1b[4D\x1b[7G\x1b[2Z\x1b[12;34f\x1b[E\x1b[1;31m\x1b[6d"
        "\x1b[1;2;3H\x1b[K\x1b[3F\x1b[;H";
    for (size_t length = 1; length <= run.size(); ++length) {
        SCOPED_TRACE(length);
        const std::string_view prefix = std::string_view(run).substr(0, length);
        const BytesBeforeAGuardPage guarded(prefix);
        StreamTerminal whole(80, 24);
        StreamTerminal bytewise(80, 24);
        for (StreamTerminal* t : {&whole, &bytewise}) {
            prepare(*t);
            clearDirtyRows(*t);
        }
        whole.vt->write(guarded.data(), guarded.size());
        for (char byte : prefix) bytewise.feed(std::string_view(&byte, 1));
        EXPECT_EQ(stateOf(whole), stateOf(bytewise));
        expectCursorCacheHolds(whole);
        // The rest of the sequence completes it either way.
        whole.feed("Z");
        bytewise.feed("Z");
        EXPECT_EQ(stateOf(whole), stateOf(bytewise));
    }
}

}  // namespace
}  // namespace zaririrovi::testing
