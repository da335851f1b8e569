/*
 * Checks that a restored terminal equals the one its snapshot was written from and keeps working,
 * and pins down the reader's calls, options and limits. Sources are filled with generated text,
 * written to a snapshot and restored, in some tests after a field was patched or with reader
 * options set. Equality is mostly judged by writing a second snapshot and comparing bytes. A
 * reader serves one restore attempt: options go in before it, and the counts of what was read come
 * out after it.
 */
#include <gtest/gtest.h>

#include <string>

#include "snapshot/SnapshotRoundTrip.h"

namespace zaririrovi {
namespace {

using namespace testing;

// The foreground changes with each row and the background every 8 rows, so the 64 combinations
// repeat. Row 11 starts with "\x1b[33;41m", as 11 % 8 = 3 and 11 / 8 = 1. The end of the row adds
// a wide character and an e with a combining accent.
std::string styledLines(int count) {
    std::string out;
    for (int i = 0; i < count; ++i) {
        out += "\x1b[3" + std::to_string(i % 8) + ";4" + std::to_string((i / 8) % 8) + "mrow " +
               std::to_string(i) + "\x1b[0m \xe4\xb8\x80 e\xcc\x81\r\n";
    }
    return out;
}

// Lines of cells that each set their own 256-colour foreground and background: enough of them
// that a page's style set grows large enough to index palette pairs directly.
std::string paletteCellLines(int count) {
    // A fixed seed and unsigned arithmetic that wraps at 32 bits give the same colours on each
    // run. The first step yields 0x41C67EA6, so the first cell gets foreground 0x7E = 126 and
    // background 0xC6 = 198.
    std::string out;
    uint32_t state = 1;
    for (int i = 0; i < count; ++i) {
        for (int cell = 0; cell < 120; ++cell) {
            state = state * 1103515245u + 12345u;
            // The characters run from '!' to 'z' and are all printable, so none of them can start
            // a control sequence.
            out += "\x1b[38;5;" + std::to_string((state >> 8) & 0xFF) + ";48;5;" +
                   std::to_string((state >> 16) & 0xFF) + "m" + static_cast<char>('!' + cell % 90);
        }
        out += "\x1b[m\r\n";
    }
    return out;
}

class SnapshotRestoreTest : public SnapshotRoundTripTest {};

TEST_F(SnapshotRestoreTest, CorpusRestoresToTheSameSnapshot) {
    const uint64_t capture = 4096;
    // In the input below, "\x1b" and "7" are separate literals because a hex escape takes in every
    // hex digit that follows it; joined, they would no longer be ESC and the digit 7.
    struct Case {
        const char* name;
        uint16_t cols, rows;
        std::string input;
        bool compress;
    } cases[] = {
        {"plain", 80, 24, "hello", false},
        {"styled scrollback", 60, 20, styledLines(3000), true},
        {"256-colour cells", 160, 50, paletteCellLines(600), true},
        {"both screens and state", 70, 15,
         styledLines(200) +
             "\x1b]0;a title\x07\x1b]7;file:///tmp\x07\x1b]4;1;rgb:10/20/30\x07"
             "\x1b]11;rgb:01/02/03\x07\x1b[?2004h\x1b[?1000h\x1b[?1006h\x1b[3;12r\x1b[5;7H"
             "\x1b" "7\x1b(0\x1b[4 q\x1b[>1u\x1b]8;id=x;http://a.example/\x1b\\linked"
             "\x1b]133;A\x07$ \x1b[?1049h\x1b[2Jalt \x1b[1;4:3mtext",
         false},
        {"pending sgr", 30, 6, "abc\x1b[38;5", false},
        {"pending utf-8", 30, 6, "abc\xe2\x82", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TesseltTerminal source = keep(newTerminal(c.cols, c.rows, 64 << 20));
        // Has to be set before the input is fed, since the last two cases end in the middle of a
        // sequence whose bytes must be recorded.
        ASSERT_EQ(tesselt_terminal_set(source, TESSELT_OPT_PENDING_TAIL, &capture), TESSELT_SUCCESS);
        feed(source, c.input);
        if (c.compress) {
            uint32_t progress = 0;
            ASSERT_EQ(tesselt_terminal_compress_pages(source, TESSELT_COMPRESS_FULL_PASS, &progress),
                      TESSELT_SUCCESS);
            // Without a compressed page the case would pass without testing what it is meant for.
            ASSERT_GT(compressedPages(source), 0u);
        }
        ReaderOptions options;
        // The source records pending input. A restored terminal does so only when asked, and the
        // two would otherwise differ in that setting.
        options.keepRecording = true;
        roundTrip(source, options);
    }
}

TEST_F(SnapshotRestoreTest, PendingInputContinuesAsIfNeverInterrupted) {
    const uint64_t capture = 4096;
    struct Case {
        // The cut falls inside "\x1b[38;5;3m" in the first case and after two of the three bytes
        // of a UTF-8 character in the second.
        std::string before, after;
    } cases[] = {{"abc\x1b[38;5", ";3mX"}, {"abc\xe2\x82", "\xac!"}};
    for (const Case& c : cases) {
        TesseltTerminal source = keep(newTerminal(30, 6));
        TesseltTerminal whole = keep(newTerminal(30, 6));
        ASSERT_EQ(tesselt_terminal_set(source, TESSELT_OPT_PENDING_TAIL, &capture), TESSELT_SUCCESS);
        feed(source, c.before);
        feed(whole, c.before + c.after);
        Restore restored = restoreSnapshot(writeSnapshot(source));
        ASSERT_EQ(restored.result, TESSELT_SUCCESS);
        keep(restored.terminal);
        feed(restored.terminal, c.after);
        // The second terminal got the same bytes in one piece. Neither of the two compared here
        // was told to record pending input, so their snapshots can be equal to the byte.
        EXPECT_EQ(writeSnapshot(restored.terminal), writeSnapshot(whole));
    }
}

TEST_F(SnapshotRestoreTest, RestoredStateIsLive) {
    TesseltTerminal source = keep(newTerminal(40, 8, 64 << 20));
    feed(source, styledLines(100) + "\x1b]0;kept\x07\x1b[3;5H");
    Restore restored = restoreSnapshot(writeSnapshot(source));
    ASSERT_EQ(restored.result, TESSELT_SUCCESS);
    TesseltTerminal t = keep(restored.terminal);
    TesseltString title{};
    ASSERT_EQ(tesselt_terminal_get(t, TESSELT_DATA_TITLE, &title), TESSELT_SUCCESS);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(title.ptr), title.len), "kept");
    uint16_t x = 0, y = 0;
    tesselt_terminal_get(t, TESSELT_DATA_CURSOR_X, &x);
    tesselt_terminal_get(t, TESSELT_DATA_CURSOR_Y, &y);
    // The sequence "\x1b[3;5H" names row 3 and column 5 counted from 1, while the getters count
    // from 0.
    EXPECT_EQ(x, 4);
    EXPECT_EQ(y, 2);
    uint64_t history = 0, expected = 0;
    tesselt_terminal_get(t, TESSELT_DATA_SCROLLBACK_ROWS, &history);
    tesselt_terminal_get(source, TESSELT_DATA_SCROLLBACK_ROWS, &expected);
    EXPECT_EQ(history, expected);
    EXPECT_TRUE(t->terminal.primary().pages().verifyStructure());
    // It keeps working: more output shows the same text, a resize, another snapshot.
    feed(t, styledLines(300));
    // Both terminals get the same lines from the same cursor position, so a difference in the
    // restored state would show up as shifted or different text. Only code points are compared,
    // not styles.
    feed(source, styledLines(300));
    for (uint16_t row = 0; row < 8; ++row) {
        const Screen::RowRef a = t->terminal.screen().activeRow(row);
        const Screen::RowRef b = source->terminal.screen().activeRow(row);
        for (uint16_t col = 0; col < 40; ++col) {
            ASSERT_EQ(a.cells()[col].codepoint(), b.cells()[col].codepoint()) << row << "," << col;
        }
    }
    EXPECT_EQ(tesselt_terminal_resize(t, 33, 11, 8, 16), TESSELT_SUCCESS);
    EXPECT_TRUE(listRecords(writeSnapshot(t)).valid);
}

TEST_F(SnapshotRestoreTest, CompressHistoryKeepsOnlyTheViewportPagePlain) {
    TesseltTerminal source = keep(newTerminal(60, 20, 64 << 20));
    feed(source, styledLines(5000));
    const SnapshotBytes bytes = writeSnapshot(source);
    ReaderOptions options;
    options.compressHistory = true;
    Restore restored = restoreSnapshot(bytes, options);
    ASSERT_EQ(restored.result, TESSELT_SUCCESS);
    TesseltTerminal t = keep(restored.terminal);
    size_t pages = 0;
    for (PageNode* n = t->terminal.primary().pages().first(); n != nullptr; n = n->next) ++pages;
    const size_t history = pages - 1;  // the active area fits the last page here
    // Several history pages are needed for the compression count below to say anything.
    ASSERT_GT(history, 3u);
    EXPECT_EQ(compressedPages(t), history);
    // Writing reads compressed pages without changing the result, and the count checked again
    // afterwards shows that it leaves them compressed.
    EXPECT_EQ(writeSnapshot(t), bytes);
    EXPECT_EQ(compressedPages(t), history);
}

TEST_F(SnapshotRestoreTest, HistoryBeyondTheRowLimitIsDroppedOldestFirst) {
    TesseltTerminal source = keep(newTerminal(40, 10, 64 << 20));
    feed(source, styledLines(4000));
    const SnapshotBytes bytes = writeSnapshot(source);
    // The restored primary screen may keep 1,000 rows of history: patch the terminal record.
    RecordList list = listRecords(bytes);
    SnapshotBytes payload = list.records[0].payload;
    const uint64_t rowLimit = 1000;
    // The row limit of the primary screen is an eight-byte field at offset 95 of the terminal
    // record, which is the first record of the snapshot.
    std::memcpy(payload.data() + 95, &rowLimit, sizeof rowLimit);
    const SnapshotBytes limited = withRecord(bytes, 0, payload);
    Restore restored = restoreSnapshot(limited);
    ASSERT_EQ(restored.result, TESSELT_SUCCESS);
    TesseltTerminal t = keep(restored.terminal);
    uint64_t history = 0;
    tesselt_terminal_get(t, TESSELT_DATA_SCROLLBACK_ROWS, &history);
    const PageList& pages = t->terminal.primary().pages();
    // The page list has a minimum of rows it keeps, so the history may exceed 1,000 rows up to
    // that minimum.
    EXPECT_LE(history, std::max(rowLimit, pages.minScrollbackRows()));
    EXPECT_GT(history, 0u);
    // The reader goes through the snapshot to its end even though it drops part of the history.
    EXPECT_EQ(restored.bytesRead, limited.size());
}

TEST_F(SnapshotRestoreTest, ReaderInterface) {
    TesseltTerminal source = keep(newTerminal(20, 5));
    const SnapshotBytes bytes = writeSnapshot(source);
    TesseltSnapshotReader reader = nullptr;
    EXPECT_EQ(tesselt_snapshot_reader_new(nullptr, nullptr, nullptr, 0), TESSELT_INVALID_VALUE);
    EXPECT_EQ(tesselt_snapshot_reader_new(nullptr, &reader, nullptr, 3), TESSELT_INVALID_VALUE);
    // No data is acceptable when the length is 0, and it is the restore that fails then. That
    // failed attempt uses up the reader: the option set afterwards is refused.
    ASSERT_EQ(tesselt_snapshot_reader_new(nullptr, &reader, nullptr, 0), TESSELT_SUCCESS);
    TesseltTerminal out = nullptr;
    EXPECT_EQ(tesselt_snapshot_reader_restore(reader, &out), TESSELT_INVALID_VALUE);
    EXPECT_EQ(out, nullptr);
    uint64_t value = 0;
    EXPECT_EQ(tesselt_snapshot_reader_get(reader, TESSELT_SNAPSHOT_DATA_BYTES_READ, &value),
              TESSELT_NO_VALUE);
    const bool on = true;
    EXPECT_EQ(tesselt_snapshot_reader_set(reader, TESSELT_SNAPSHOT_OPT_COMPRESS_HISTORY, &on),
              TESSELT_INVALID_VALUE);
    tesselt_snapshot_reader_free(reader);

    ASSERT_EQ(tesselt_snapshot_reader_new(nullptr, &reader,
                                          reinterpret_cast<const uint8_t*>(bytes.data()),
                                          bytes.size()),
              TESSELT_SUCCESS);
    // Id 0 is an invalid value, whereas an id past the known ones is reported as unknown. The
    // getter makes the same distinction at the end of this test.
    EXPECT_EQ(tesselt_snapshot_reader_set(reader, 0, &on), TESSELT_INVALID_VALUE);
    EXPECT_EQ(tesselt_snapshot_reader_set(reader, 5, &on), TESSELT_UNKNOWN_ID);
    EXPECT_EQ(tesselt_snapshot_reader_get(reader, TESSELT_SNAPSHOT_DATA_PRIMARY_HISTORY, &value),
              TESSELT_NO_VALUE);
    EXPECT_EQ(tesselt_snapshot_reader_get(reader, TESSELT_SNAPSHOT_DATA_IMAGE_LIMIT, &value),
              TESSELT_SUCCESS);
    EXPECT_EQ(value, 10'000'000u);
    // A null output pointer is rejected before the reader is used up, so the next call can still
    // restore.
    EXPECT_EQ(tesselt_snapshot_reader_restore(reader, nullptr), TESSELT_INVALID_VALUE);
    ASSERT_EQ(tesselt_snapshot_reader_restore(reader, &out), TESSELT_SUCCESS);
    keep(out);
    TesseltTerminal second = nullptr;
    // The second attempt fails and leaves its output null.
    EXPECT_EQ(tesselt_snapshot_reader_restore(reader, &second), TESSELT_INVALID_VALUE);
    EXPECT_EQ(second, nullptr);
    EXPECT_EQ(tesselt_snapshot_reader_set(reader, TESSELT_SNAPSHOT_OPT_COMPRESS_HISTORY, &on),
              TESSELT_INVALID_VALUE);
    EXPECT_EQ(tesselt_snapshot_reader_get(reader, TESSELT_SNAPSHOT_DATA_BYTES_READ, &value),
              TESSELT_SUCCESS);
    EXPECT_EQ(value, bytes.size());
    EXPECT_EQ(tesselt_snapshot_reader_get(reader, TESSELT_SNAPSHOT_DATA_PRIMARY_HISTORY, &value),
              TESSELT_SUCCESS);
    // The source never entered the alternate screen, so there is no history to report for it,
    // which is different from a history of 0 rows.
    EXPECT_EQ(tesselt_snapshot_reader_get(reader, TESSELT_SNAPSHOT_DATA_ALTERNATE_HISTORY, &value),
              TESSELT_NO_VALUE);
    for (uint32_t id : {5u, 6u, 7u, 11u, 12u, 13u, 14u}) {
        EXPECT_EQ(tesselt_snapshot_reader_get(reader, id, &value), TESSELT_NO_VALUE) << id;
    }
    EXPECT_EQ(tesselt_snapshot_reader_get(reader, 19, &value), TESSELT_UNKNOWN_ID);
    EXPECT_EQ(tesselt_snapshot_reader_get(reader, 0, &value), TESSELT_INVALID_VALUE);
    tesselt_snapshot_reader_free(reader);
}

TEST_F(SnapshotRestoreTest, PendingBytesLimitAndRecording) {
    const uint64_t capture = 64;
    TesseltTerminal source = keep(newTerminal(20, 5));
    ASSERT_EQ(tesselt_terminal_set(source, TESSELT_OPT_PENDING_TAIL, &capture), TESSELT_SUCCESS);
    // These are six bytes: ESC, [, 3, 8, ; and 5. A limit of 5 therefore fails and a limit of 6
    // just fits.
    feed(source, "\x1b[38;5");
    const SnapshotBytes bytes = writeSnapshot(source);
    ReaderOptions zero;
    zero.maxContinuation = 0;
    EXPECT_EQ(restoreSnapshot(bytes, zero).result, TESSELT_COUNT_OVERFLOW);
    ReaderOptions tight;
    tight.maxContinuation = 5;
    EXPECT_EQ(restoreSnapshot(bytes, tight).result, TESSELT_COUNT_OVERFLOW);
    tight.maxContinuation = 6;
    Restore exact = restoreSnapshot(bytes, tight);
    ASSERT_EQ(exact.result, TESSELT_SUCCESS);
    keep(exact.terminal);
    EXPECT_FALSE(exact.terminal->vt.pending().enabled());
    tight.keepRecording = true;
    Restore recording = restoreSnapshot(bytes, tight);
    ASSERT_EQ(recording.result, TESSELT_SUCCESS);
    keep(recording.terminal);
    EXPECT_TRUE(recording.terminal->vt.pending().enabled());
    // The restored recording is bounded by the reader's maxContinuation of 6, not by the 64 the
    // source was set to.
    EXPECT_EQ(recording.terminal->vt.pending().maximum(), 6u);
    EXPECT_EQ(recording.terminal->vt.pending().bytes(), "\x1b[38;5");
    // An empty continuation passes even with a limit of 0.
    TesseltTerminal idle = keep(newTerminal(20, 5));
    Restore ok = restoreSnapshot(writeSnapshot(idle), zero);
    EXPECT_EQ(ok.result, TESSELT_SUCCESS);
    keep(ok.terminal);
}

}  // namespace
}  // namespace zaririrovi
