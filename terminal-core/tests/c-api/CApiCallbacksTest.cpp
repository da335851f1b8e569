/*
 * Drives a terminal through the C interface with host callbacks installed and checks what reaches
 * the host and what goes back. Callbacks find the test's Recorder through the userdata pointer,
 * add a line of text per event, and take their answers from its fields, which tests fill in
 * beforehand. Most input is fed as escape sequences; the conversion tests call the C++ host slots
 * directly. Order matters in the event list, while bytes meant for the program are collected
 * separately.
 */
#include <cstring>
#include <string>
#include <vector>

#include "support/CApiTestSupport.h"

namespace zaririrovi::testing {
namespace {

// What the host saw, in order.
struct Recorder {
    std::vector<std::string> events;
    std::string written;
    // onEnquiry hands out a view into this string, so it must not change while the terminal is
    // using the answer.
    std::string answerback;
    uint32_t schemeValue = 0;
    bool schemeAnswer = false;
    uint64_t featureCount = 0;
    // A reply may be longer than the known struct: kept in storage of its declared size.
    alignas(8) uint8_t writeReply[32] = {};
    // Holds pointers to arrays owned by the test, which have to live until the reply is given.
    TesseltClipboardReadReply readReply{};
};

// The pointer must be the Recorder registered in SetUp; nothing here checks it.
Recorder& rec(void* userdata) { return *static_cast<Recorder*>(userdata); }
std::string str(const TesseltString& s) {
    return std::string(reinterpret_cast<const char*>(s.ptr), s.len);
}

void onWrite(TesseltTerminal, void* u, const uint8_t* bytes, size_t length) {
    rec(u).written.append(reinterpret_cast<const char*>(bytes), length);
}
void onBell(TesseltTerminal, void* u) { rec(u).events.push_back("bell"); }
void onReset(TesseltTerminal, void* u) { rec(u).events.push_back("reset"); }
TesseltString onEnquiry(TesseltTerminal, void* u) {
    const std::string& text = rec(u).answerback;
    return TesseltString{reinterpret_cast<const uint8_t*>(text.data()), text.size()};
}
void onNotification(TesseltTerminal, void* u, const TesseltDesktopNotification* n) {
    rec(u).events.push_back("notify " + str(n->title) + "|" + str(n->body));
}
void onProgress(TesseltTerminal, void* u, const TesseltProgressReport* p) {
    rec(u).events.push_back("progress " + std::to_string(p->state) + " " +
                            std::to_string(p->progress));
}
void onSync(TesseltTerminal, void* u, bool on) {
    rec(u).events.push_back(std::string("sync ") + (on ? "on" : "off"));
}
void onAgent(TesseltTerminal, void* u, const TesseltAgentStatus* s) {
    rec(u).events.push_back("agent " + std::to_string(s->state) + " " + str(s->title));
}
void onUnrecognized(TesseltTerminal, void* u, const TesseltUnrecognizedSequence* s) {
    rec(u).events.push_back("unknown " + std::to_string(s->kind) + " " + str(s->capture.data) +
                            " bel=" + std::to_string(s->capture.terminated_by_bel) +
                            " cut=" + std::to_string(s->capture.truncated));
}
void onResizeRequest(TesseltTerminal, void* u, const TesseltResizeRequest* r) {
    rec(u).events.push_back("resize " + std::to_string(r->kind) + " " +
                            std::to_string(r->value.cells.rows) + "x" +
                            std::to_string(r->value.cells.cols));
}
// The return value says whether the host has an answer. The value is written either way, so a test
// can pair a valid value with a refusal.
bool onScheme(TesseltTerminal, void* u, uint32_t* dark) {
    *dark = rec(u).schemeValue;
    return rec(u).schemeAnswer;
}
bool onAttributes(TesseltTerminal, void* u, TesseltDeviceAttributes* out) {
    out->conformance_level = 64;
    // Fills all 64 slots, the last with 63 + 100 = 163. The count is set apart from this, so a
    // test can claim more features than there are slots.
    for (uint16_t i = 0; i < 64; ++i) out->features[i] = i + 100;
    out->feature_count = rec(u).featureCount;
    out->device_type = 41;
    out->unit_id = 0xABCD;
    return true;
}
bool onSize(TesseltTerminal, void*, TesseltSizeReportSize* out) {
    *out = TesseltSizeReportSize{24, 80, 9, 18};
    return true;
}
void onClipboardWrite(TesseltTerminal, void* u, const TesseltClipboardWriteRequest* request) {
    // Reads the first item without a check, so requests in these tests must carry at least one.
    rec(u).events.push_back("clip " + str(request->items[0].mime_type) + " " +
                            str(request->items[0].data));
    // The reply is given before the callback returns, so a test can look at the outcome right
    // after its call. It is passed as raw bytes because its declared size may exceed the struct.
    request->complete(request,
                      reinterpret_cast<const TesseltClipboardWriteReply*>(rec(u).writeReply));
}
void onClipboardRead(TesseltTerminal, void* u, const TesseltClipboardReadRequest* request) {
    rec(u).events.push_back("read " + std::to_string(request->mime_type_count));
    request->complete(request, &rec(u).readReply);
}

class CApiCallbacks : public CApiTerminalTest {
  protected:
    void SetUp() override {
        make(20, 5);
        // Set before any callback is installed, since nearly all of them dereference it.
        ASSERT_EQ(tesselt_terminal_set(term, TESSELT_OPT_USERDATA, &recorder), TESSELT_SUCCESS);
        set(TESSELT_OPT_WRITE, reinterpret_cast<const void*>(&onWrite));
    }
    void set(TesseltTerminalOption option, const void* fn) {
        ASSERT_EQ(tesselt_terminal_set(term, option, fn), TESSELT_SUCCESS);
    }
    void feed(std::string_view bytes) {
        tesselt_terminal_vt_write(term, reinterpret_cast<const uint8_t*>(bytes.data()),
                                  bytes.size());
    }
    // Goes past the C interface to the slots the core calls, where a callback's C values have
    // already been converted to C++ ones.
    StreamHost& host() { return term->handler().host; }

    Recorder recorder;
};

TEST_F(CApiCallbacks, BellEnquiryAndNotificationsFromOutput) {
    set(TESSELT_OPT_BELL, reinterpret_cast<const void*>(&onBell));
    set(TESSELT_OPT_ENQUIRY, reinterpret_cast<const void*>(&onEnquiry));
    set(TESSELT_OPT_DESKTOP_NOTIFICATION, reinterpret_cast<const void*>(&onNotification));
    set(TESSELT_OPT_PROGRESS, reinterpret_cast<const void*>(&onProgress));
    feed("ab\acd");
    // 255 bytes is the longest answerback accepted. With 256 nothing is sent, not even a shortened
    // text, so the written size stays at 255.
    recorder.answerback = std::string(255, 'x');
    feed("\x05");
    EXPECT_EQ(recorder.written.size(), 255u);
    recorder.answerback = std::string(256, 'y');
    feed("\x05");
    EXPECT_EQ(recorder.written.size(), 255u);
    // Plain OSC 9 text becomes a notification without a title, hence nothing before the "|". The
    // form 9;4;1;42 is a progress report with state 1 and value 42. One ends in BEL, the other in
    // ESC backslash, so both terminators are covered.
    feed("\x1b]9;build done\x07\x1b]9;4;1;42\x1b\\");
    const std::vector<std::string> expected = {"bell", "notify |build done", "progress 1 42"};
    EXPECT_EQ(recorder.events, expected);
    // Removed callbacks are not called.
    set(TESSELT_OPT_BELL, nullptr);
    feed("\a");
    EXPECT_EQ(recorder.events.size(), 3u);
}

TEST_F(CApiCallbacks, FullResetTellsTheHostInOrder) {
    set(TESSELT_OPT_SYNCHRONIZED_OUTPUT, reinterpret_cast<const void*>(&onSync));
    set(TESSELT_OPT_PROGRESS, reinterpret_cast<const void*>(&onProgress));
    set(TESSELT_OPT_AGENT_STATUS, reinterpret_cast<const void*>(&onAgent));
    set(TESSELT_OPT_FULL_RESET, reinterpret_cast<const void*>(&onReset));
    // Synchronized output has to be on, or the reset would have nothing to end. Turning it on
    // through the option produces no event, as the expected list shows.
    const TesseltModeValue sync{2026, true};
    ASSERT_EQ(tesselt_terminal_set(term, TESSELT_OPT_MODE, &sync), TESSELT_SUCCESS);
    // The literal is split because "\x1bc" would be read as one hexadecimal escape that includes
    // the "c".
    feed("\x1b" "c");
    // The reset event comes last, after the states it ends have been reported. The agent entry
    // ends in a space because its title is empty.
    const std::vector<std::string> expected = {"sync off", "progress 0 255", "agent 5 ", "reset"};
    EXPECT_EQ(recorder.events, expected);
    // Without the agent-status callback its effect is gone.
    set(TESSELT_OPT_AGENT_STATUS, nullptr);
    EXPECT_FALSE(static_cast<bool>(host().agentStatus));
}

TEST_F(CApiCallbacks, UnrecognizedOscWithACaptureLimit) {
    set(TESSELT_OPT_UNRECOGNIZED, reinterpret_cast<const void*>(&onUnrecognized));
    feed("\x1b]7777;hidden\x07");
    EXPECT_TRUE(recorder.events.empty());  // capture limit 0: nothing captured
    const uint64_t limit = 16;
    ASSERT_EQ(tesselt_terminal_set(term, TESSELT_OPT_CAPTURE_LIMIT, &limit), TESSELT_SUCCESS);
    feed("\x1b]7777;shown\x1b\\");
    feed("\x1b]7777;0123456789abcdefghij\x07");
    ASSERT_EQ(recorder.events.size(), 2u);
    EXPECT_EQ(recorder.events[0], "unknown 1 7777;shown bel=0 cut=0");
    // The limit counts the identifier as well: "7777;" takes 5 of the 16 bytes, which leaves 11
    // for "0123456789a". The sequence is still followed to its end, so the BEL terminator is
    // reported although the text was cut.
    EXPECT_EQ(recorder.events[1], "unknown 1 7777;0123456789a bel=1 cut=1");
}

TEST_F(CApiCallbacks, ResizeEndsSynchronizedOutputAndReportsInBand) {
    set(TESSELT_OPT_SYNCHRONIZED_OUTPUT, reinterpret_cast<const void*>(&onSync));
    // Mode 2026 is synchronized output; mode 2048 asks for size reports in the output stream.
    const TesseltModeValue sync{2026, true}, inBand{2048, true};
    ASSERT_EQ(tesselt_terminal_set(term, TESSELT_OPT_MODE, &sync), TESSELT_SUCCESS);
    ASSERT_EQ(tesselt_terminal_set(term, TESSELT_OPT_MODE, &inBand), TESSELT_SUCCESS);
    // Zero columns are refused before anything takes effect: synchronized output stays on and no
    // report is sent.
    EXPECT_EQ(tesselt_terminal_resize(term, 0, 5, 8, 16), TESSELT_INVALID_VALUE);
    EXPECT_TRUE(recorder.events.empty());
    EXPECT_TRUE(recorder.written.empty());
    ASSERT_EQ(tesselt_terminal_resize(term, 30, 7, 8, 16), TESSELT_SUCCESS);
    EXPECT_EQ(recorder.events, std::vector<std::string>{"sync off"});
    // The report gives rows, columns, height and width: 7 rows of 16 pixels make 112, and 30
    // columns of 8 make 240.
    EXPECT_EQ(recorder.written, "\x1b[48;7;30;112;240t");
    uint32_t width = 0;
    ASSERT_EQ(tesselt_terminal_get(term, TESSELT_DATA_WIDTH_PX, &width), TESSELT_SUCCESS);
    EXPECT_EQ(width, 240u);
    ASSERT_EQ(tesselt_terminal_resize(term, 30, 7, 8, 16), TESSELT_SUCCESS);
    EXPECT_EQ(recorder.events.size(), 1u);  // synchronized output was already off
}

// A host that takes resize requests sizes the grid: 80/132-column switching asks it and keeps
// the size (clearing and homing all the same); without the hook the core resizes by itself.
TEST_F(CApiCallbacks, ColumnSwitchAsksAHostThatTakesResizeRequests) {
    set(TESSELT_OPT_RESIZE_REQUEST, reinterpret_cast<const void*>(&onResizeRequest));
    auto cols = [&] {
        uint16_t value = 0;
        EXPECT_EQ(tesselt_terminal_get(term, TESSELT_DATA_COLS, &value), TESSELT_SUCCESS);
        return value;
    };
    feed("\x1b[?3h");  // refused without mode 40: nothing asked
    // Mode 40 permits the switch. The request for 132 columns clears and homes the cursor, so the
    // first position report is 1;1 even though "ab" had moved it. After the request for 80, a move
    // to column 99 stops at 20, the unchanged width, which the second report shows.
    feed("ab\x1b[?40h\x1b[?3h\x1b[6n\x1b[?3l\x1b[1;99H\x1b[6n");
    EXPECT_EQ(recorder.events, (std::vector<std::string>{"resize 0 5x132", "resize 0 5x80"}));
    EXPECT_EQ(cols(), 20);
    EXPECT_EQ(recorder.written, "\x1b[1;1R\x1b[1;20R");
    set(TESSELT_OPT_RESIZE_REQUEST, nullptr);
    // Mode 40 is still on from the sequence above, so this switch is allowed and, with no hook
    // installed, changes the grid itself.
    feed("\x1b[?3h");
    EXPECT_EQ(cols(), 132);
    EXPECT_EQ(recorder.events.size(), 2u);
}

// Queries whose control sequences are answered by the mode and report handlers: the
// conversions at the host slots.
TEST_F(CApiCallbacks, QueryAnswersAreConverted) {
    EXPECT_FALSE(host().colorSchemeQuery().has_value());
    set(TESSELT_OPT_COLOR_SCHEME, reinterpret_cast<const void*>(&onScheme));
    struct Case {
        bool answer;
        uint32_t value;
        std::optional<uint32_t> expected;
    };
    // Only 0 and 1 are accepted as values; 2 gives no answer. In the last case the value 1 would
    // be valid, but the callback declined, so it is ignored.
    for (const Case c : {Case{true, 1, 1u}, Case{true, 0, 0u}, Case{true, 2, std::nullopt},
                         Case{false, 1, std::nullopt}}) {
        recorder.schemeAnswer = c.answer;
        recorder.schemeValue = c.value;
        EXPECT_EQ(host().colorSchemeQuery(), c.expected);
    }
    set(TESSELT_OPT_DEVICE_ATTRIBUTES, reinterpret_cast<const void*>(&onAttributes));
    // Claims 100 features where the struct has room for 64. The count must be cut to 64, or the
    // conversion would read past the array.
    recorder.featureCount = 100;
    DeviceAttributes attributes;
    ASSERT_TRUE(host().deviceAttributesQuery(attributes));
    EXPECT_EQ(attributes.features.size(), 64u);
    EXPECT_EQ(attributes.features[63], 163);
    EXPECT_EQ(attributes.conformanceLevel, 64);
    EXPECT_EQ(attributes.deviceType, 41);
    EXPECT_EQ(attributes.unitId, 0xABCDu);
    EXPECT_FALSE(host().sizeQuery().has_value());
    set(TESSELT_OPT_SIZE, reinterpret_cast<const void*>(&onSize));
    ASSERT_TRUE(host().sizeQuery().has_value());
    EXPECT_EQ(host().sizeQuery()->columns, 80);
}

TEST_F(CApiCallbacks, ClipboardRepliesAreChecked) {
    // The slot stays empty until a callback is set, so its presence alone shows whether the host
    // handles clipboard writes.
    EXPECT_FALSE(static_cast<bool>(host().clipboardWrite));
    set(TESSELT_OPT_CLIPBOARD_WRITE, reinterpret_cast<const void*>(&onClipboardWrite));
    ASSERT_TRUE(static_cast<bool>(host().clipboardWrite));
    const ClipboardItem items[] = {{"text/plain", "hello"}};
    struct WriteCase {
        uint64_t size;
        uint32_t status;
        uint8_t junkAt20;
        ClipboardWriteStatus expected;
        bool remember;
    };
    // A declared size of 16 is accepted and 12 is too short. At size 24 the bytes past the known
    // fields must be zero: a 1 at offset 20 makes the reply unsupported, while zeros let status 1
    // through as denied. Status 6 is unknown and becomes unsupported. Each reply sets remember,
    // but it survives only with the successful write.
    for (const WriteCase c :
         {WriteCase{16, 0, 0, ClipboardWriteStatus::done, true},
          WriteCase{12, 0, 0, ClipboardWriteStatus::unsupported, false},
          WriteCase{24, 1, 1, ClipboardWriteStatus::unsupported, false},
          WriteCase{24, 1, 0, ClipboardWriteStatus::denied, false},
          WriteCase{16, 6, 0, ClipboardWriteStatus::unsupported, false}}) {
        TesseltClipboardWriteReply reply{};
        reply.size = c.size;
        reply.status = c.status;
        reply.remember = 1;
        std::memset(recorder.writeReply, 0, sizeof recorder.writeReply);
        // Copied over a cleared buffer, so the bytes after the struct are zero except for the one
        // set next.
        std::memcpy(recorder.writeReply, &reply, sizeof reply);
        recorder.writeReply[20] = c.junkAt20;
        std::optional<ClipboardWriteReply> got;
        ClipboardWriteRequest request;
        request.items = items;
        host().clipboardWrite(request, [&](const ClipboardWriteReply& r) { got = r; });
        ASSERT_TRUE(got.has_value());
        EXPECT_EQ(got->status, c.expected) << c.size << " " << c.status;
        EXPECT_EQ(got->remember, c.remember);
    }
    EXPECT_EQ(recorder.events.front(), "clip text/plain hello");

    set(TESSELT_OPT_CLIPBOARD_READ, reinterpret_cast<const void*>(&onClipboardRead));
    const TesseltString offered[] = {{reinterpret_cast<const uint8_t*>("text/plain"), 10}};
    const TesseltClipboardItem data[] = {
        {{reinterpret_cast<const uint8_t*>("text/plain"), 10},
         {reinterpret_cast<const uint8_t*>("pasted"), 6}}};
    // Both rounds carry the same valid data. Only the declared size differs: 48 is too short and
    // the data is ignored, 56 is accepted.
    for (uint64_t size : {48u, 56u}) {
        recorder.readReply = TesseltClipboardReadReply{};
        recorder.readReply.size = size;
        recorder.readReply.status = TESSELT_CLIPBOARD_READ_DATA;
        recorder.readReply.items = data;
        recorder.readReply.item_count = 1;
        recorder.readReply.offered_mime_types = offered;
        recorder.readReply.offered_count = 1;
        std::optional<std::pair<ClipboardReadStatus, std::string>> got;
        const std::string_view types[] = {"text/plain"};
        ClipboardReadRequest request;
        request.mimeTypes = types;
        host().clipboardRead(request, [&](const ClipboardReadReply& r) {
            // The data is copied into a string, so the check below does not depend on the reply's
            // views after the call.
            got = {r.status, r.items.empty() ? "" : std::string(r.items[0].data)};
        });
        ASSERT_TRUE(got.has_value());
        if (size == 48) {
            EXPECT_EQ(got->first, ClipboardReadStatus::unsupported);
        } else {
            EXPECT_EQ(got->first, ClipboardReadStatus::data);
            EXPECT_EQ(got->second, "pasted");
        }
    }
}

}  // namespace
}  // namespace zaririrovi::testing
