// The C entries of the key, mouse and focus encoders: argument checks, result codes, the size
// query, and objects made with a host allocator.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "c-api/HostAllocator.h"
#include "support/FailingAllocator.h"
#include "zaririrovi.h"

namespace {

// Kept apart from the text after it because a hex escape takes every hex digit that follows:
// "\x1bb" would be read as one escape, not as ESC and 'b'.
const std::string ESC = "\x1b";

// Owns one encoder and one event with default settings, made with the default allocator and freed
// at the end of the test. The constructor uses EXPECT because gtest's ASSERT cannot be used in
// one.
struct KeyObjects {
    TesseltKeyEncoder encoder = nullptr;
    TesseltKeyEvent event = nullptr;
    KeyObjects() {
        EXPECT_EQ(tesselt_key_encoder_new(nullptr, &encoder), TESSELT_SUCCESS);
        EXPECT_EQ(tesselt_key_event_new(nullptr, &event), TESSELT_SUCCESS);
    }
    ~KeyObjects() {
        tesselt_key_event_free(event);
        tesselt_key_encoder_free(encoder);
    }
    // Runs the size query, then encodes into a buffer of exactly that size and checks that both
    // calls agree on the length. When there is nothing to send, both calls must succeed with
    // length 0.
    std::string encode() {
        size_t length = 0;
        const TesseltResult query = tesselt_key_encoder_encode(encoder, event, nullptr, 0, &length);
        EXPECT_EQ(query, length == 0 ? TESSELT_SUCCESS : TESSELT_OUT_OF_SPACE);
        std::string bytes(length, '\0');
        size_t written = 0;
        EXPECT_EQ(
            tesselt_key_encoder_encode(encoder, event, reinterpret_cast<uint8_t*>(bytes.data()),
                                       bytes.size(), &written),
            TESSELT_SUCCESS);
        EXPECT_EQ(written, length);
        return bytes;
    }
};

TEST(KeyApi, EventSettersCheckTheirArguments) {
    // Every setter must refuse a null event with a result code, and freeing null must do nothing.
    TesseltKeyEvent none = nullptr;
    EXPECT_EQ(tesselt_key_event_new(nullptr, nullptr), TESSELT_INVALID_VALUE);
    EXPECT_EQ(tesselt_key_event_set_action(none, 1), TESSELT_INVALID_VALUE);
    EXPECT_EQ(tesselt_key_event_set_key(none, 1), TESSELT_INVALID_VALUE);
    EXPECT_EQ(tesselt_key_event_set_mods(none, 1), TESSELT_INVALID_VALUE);
    EXPECT_EQ(tesselt_key_event_set_consumed_mods(none, 1), TESSELT_INVALID_VALUE);
    EXPECT_EQ(tesselt_key_event_set_unshifted_codepoint(none, 1), TESSELT_INVALID_VALUE);
    EXPECT_EQ(tesselt_key_event_set_composing(none, true), TESSELT_INVALID_VALUE);
    EXPECT_EQ(tesselt_key_event_set_utf8(none, nullptr, 0), TESSELT_INVALID_VALUE);
    tesselt_key_event_free(nullptr);

    KeyObjects k;
    // Refused values leave the event as it was, which the arrow key below shows by still encoding
    // after key 176 is refused.
    EXPECT_EQ(tesselt_key_event_set_action(k.event, 3), TESSELT_INVALID_VALUE);
    EXPECT_EQ(tesselt_key_event_set_key(k.event, TESSELT_KEY_ARROW_UP), TESSELT_SUCCESS);
    EXPECT_EQ(tesselt_key_event_set_key(k.event, 176), TESSELT_INVALID_VALUE);
    EXPECT_EQ(k.encode(), ESC + "[A");  // the previous key stays
    EXPECT_EQ(tesselt_key_event_set_key(k.event, TESSELT_KEY_LAST), TESSELT_SUCCESS);
    EXPECT_EQ(k.encode(), "");  // a key without encoding

    // Text: length 0 empties it whatever the pointer; bytes promised from null are refused.
    const uint8_t text[] = {'q'};
    // Relies on the letter keys having consecutive values from TESSELT_KEY_A.
    ASSERT_EQ(tesselt_key_event_set_key(k.event, TESSELT_KEY_A + ('q' - 'a')), TESSELT_SUCCESS);
    ASSERT_EQ(tesselt_key_event_set_utf8(k.event, text, 1), TESSELT_SUCCESS);
    EXPECT_EQ(k.encode(), "q");
    EXPECT_EQ(tesselt_key_event_set_utf8(k.event, nullptr, 5), TESSELT_INVALID_VALUE);
    EXPECT_EQ(k.encode(), "q");
    // Address 1 cannot be read, so this only works if the pointer is left alone when the length is
    // 0.
    EXPECT_EQ(tesselt_key_event_set_utf8(k.event, reinterpret_cast<const uint8_t*>(1), 0),
              TESSELT_SUCCESS);
    EXPECT_EQ(k.encode(), "");
}

TEST(KeyApi, EventFieldsReachTheEncoder) {
    KeyObjects k;
    // One character in three UTF-8 bytes, unlike the unshifted codepoint set below, so the output
    // shows which of the two the encoder used.
    const uint8_t text[] = {0xe2, 0x88, 0xab};
    const uint8_t on = 1;
    // The option value is read as a 32-bit integer, while the on/off options read a single byte.
    const int32_t both = TESSELT_OPTION_AS_ALT_BOTH;
    ASSERT_EQ(tesselt_key_encoder_set(k.encoder, TESSELT_KEY_ENCODER_OPT_ALT_ESC_PREFIX, &on), 0);
    ASSERT_EQ(tesselt_key_encoder_set(k.encoder, TESSELT_KEY_ENCODER_OPT_OPTION_AS_ALT, &both), 0);
    ASSERT_EQ(tesselt_key_event_set_key(k.event, TESSELT_KEY_A + 1), 0);
    ASSERT_EQ(tesselt_key_event_set_mods(k.event, TESSELT_MODS_ALT), 0);
    ASSERT_EQ(tesselt_key_event_set_utf8(k.event, text, sizeof text), 0);
    // The codepoint is cut to 21 bits: 0x200062 becomes 'b'.
    ASSERT_EQ(tesselt_key_event_set_unshifted_codepoint(k.event, 0x200062), 0);
    // Alt acts as a real Alt here, so the encoder sends the ESC prefix and the unshifted codepoint
    // and ignores the text.
    EXPECT_EQ(k.encode(), ESC + "b");
    // A consumed Alt was already used up in producing the text, so it adds no prefix and the text
    // is sent as it is.
    ASSERT_EQ(tesselt_key_event_set_consumed_mods(k.event, TESSELT_MODS_ALT), 0);
    EXPECT_EQ(k.encode(), "\xe2\x88\xab");
    ASSERT_EQ(tesselt_key_event_set_composing(k.event, true), 0);
    EXPECT_EQ(k.encode(), "");
    ASSERT_EQ(tesselt_key_event_set_composing(k.event, false), 0);
    // Without Kitty flags a key release sends nothing.
    ASSERT_EQ(tesselt_key_event_set_action(k.event, TESSELT_KEY_ACTION_RELEASE), 0);
    EXPECT_EQ(k.encode(), "");
}

TEST(KeyApi, EncoderOptions) {
    KeyObjects k;
    // The off value 0xFE is not zero but has bit 0 clear, so an encoder testing for any nonzero
    // byte would turn the option on.
    const uint8_t on = 1, off = 0xFE, allFlags = 0xFF;
    EXPECT_EQ(tesselt_key_encoder_set(nullptr, 1, &on), TESSELT_INVALID_VALUE);
    // Id 0 is an invalid value, 9 an unknown id.
    EXPECT_EQ(tesselt_key_encoder_set(k.encoder, 0, &on), TESSELT_INVALID_VALUE);
    EXPECT_EQ(tesselt_key_encoder_set(k.encoder, 9, &on), TESSELT_UNKNOWN_ID);
    // One value past each end of the accepted range.
    const int32_t four = 4, negative = -1;
    EXPECT_EQ(tesselt_key_encoder_set(k.encoder, TESSELT_KEY_ENCODER_OPT_OPTION_AS_ALT, &four),
              TESSELT_INVALID_VALUE);
    EXPECT_EQ(tesselt_key_encoder_set(k.encoder, TESSELT_KEY_ENCODER_OPT_OPTION_AS_ALT, &negative),
              TESSELT_INVALID_VALUE);

    ASSERT_EQ(tesselt_key_event_set_key(k.event, TESSELT_KEY_ARROW_UP), 0);
    ASSERT_EQ(
        tesselt_key_encoder_set(k.encoder, TESSELT_KEY_ENCODER_OPT_CURSOR_KEY_APPLICATION, &on), 0);
    // Application mode changes the introducer of the arrow key from ESC [ to ESC O.
    EXPECT_EQ(k.encode(), ESC + "OA");
    // Booleans read bit 0 only; a null value turns the option off.
    ASSERT_EQ(
        tesselt_key_encoder_set(k.encoder, TESSELT_KEY_ENCODER_OPT_CURSOR_KEY_APPLICATION, &off),
        0);
    EXPECT_EQ(k.encode(), ESC + "[A");
    // Turned on again first, so that the null value below has something to turn off.
    ASSERT_EQ(
        tesselt_key_encoder_set(k.encoder, TESSELT_KEY_ENCODER_OPT_CURSOR_KEY_APPLICATION, &on), 0);
    ASSERT_EQ(
        tesselt_key_encoder_set(k.encoder, TESSELT_KEY_ENCODER_OPT_CURSOR_KEY_APPLICATION, nullptr),
        0);
    EXPECT_EQ(k.encode(), ESC + "[A");

    // Kitty flags keep their low 5 bits: 0xFF reports events, so the repeat carries its type.
    ASSERT_EQ(tesselt_key_encoder_set(k.encoder, TESSELT_KEY_ENCODER_OPT_KITTY_FLAGS, &allFlags),
              0);
    ASSERT_EQ(tesselt_key_event_set_action(k.event, TESSELT_KEY_ACTION_REPEAT), 0);
    // In "1;1:2" the second 1 is the modifier field, which is one more than the modifier bits and
    // so means none; 2 is the event type for a repeat.
    EXPECT_EQ(k.encode(), ESC + "[1;1:2A");
    ASSERT_EQ(tesselt_key_encoder_set(k.encoder, TESSELT_KEY_ENCODER_OPT_KITTY_FLAGS, nullptr), 0);
    // Without the flags a repeat encodes just like a press.
    EXPECT_EQ(k.encode(), ESC + "[A");

    ASSERT_EQ(tesselt_key_event_set_key(k.event, TESSELT_KEY_BACKSPACE), 0);
    ASSERT_EQ(tesselt_key_encoder_set(k.encoder, TESSELT_KEY_ENCODER_OPT_BACKARROW_KEY_MODE, &on),
              0);
    EXPECT_EQ(k.encode(), "\x08");
    ASSERT_EQ(tesselt_key_event_set_key(k.event, TESSELT_KEY_NUMPAD_0 + 5), 0);
    ASSERT_EQ(
        tesselt_key_encoder_set(k.encoder, TESSELT_KEY_ENCODER_OPT_KEYPAD_KEY_APPLICATION, &on), 0);
    // In application mode the keypad digits 0 to 9 are sent as 'p' to 'y', so 5 becomes 'u'.
    EXPECT_EQ(k.encode(), ESC + "Ou");
    ASSERT_EQ(
        tesselt_key_encoder_set(k.encoder, TESSELT_KEY_ENCODER_OPT_IGNORE_KEYPAD_APPLICATION, &on),
        0);
    // Application mode is still on; the ignore option overrides it and the plain digit is sent.
    EXPECT_EQ(k.encode(), "5");
    ASSERT_EQ(tesselt_key_event_set_key(k.event, TESSELT_KEY_TAB), 0);
    ASSERT_EQ(tesselt_key_event_set_mods(k.event, TESSELT_MODS_SHIFT), 0);
    EXPECT_EQ(k.encode(), ESC + "[Z");
    ASSERT_EQ(
        tesselt_key_encoder_set(k.encoder, TESSELT_KEY_ENCODER_OPT_MODIFY_OTHER_KEYS_STATE_2, &on),
        0);
    // The fields are the fixed 27, the modifiers plus one (Shift is 1, giving 2) and the codepoint
    // of Tab, 9. The same key and modifiers gave the short back-tab form just before.
    EXPECT_EQ(k.encode(), ESC + "[27;2;9~");
}

TEST(KeyApi, OutOfSpaceReportsTheWrittenLength) {
    KeyObjects k;
    ASSERT_EQ(tesselt_key_event_set_key(k.event, TESSELT_KEY_ARROW_UP), 0);
    // Ctrl adds the modifier field, 1 + 4 = 5, so the sequence is ESC [1;5A, 6 bytes long.
    ASSERT_EQ(tesselt_key_event_set_mods(k.event, TESSELT_MODS_CTRL), 0);
    uint8_t buffer[8] = {};
    size_t length = 99;
    EXPECT_EQ(tesselt_key_encoder_encode(k.encoder, k.event, buffer, 3, &length),
              TESSELT_OUT_OF_SPACE);
    EXPECT_EQ(length, 6u);
    // A null buffer counts as having no room whatever its stated size, so this acts as a size
    // query.
    EXPECT_EQ(tesselt_key_encoder_encode(k.encoder, k.event, nullptr, 100, &length),
              TESSELT_OUT_OF_SPACE);
    EXPECT_EQ(length, 6u);
    // A buffer of exactly 6 bytes is enough.
    EXPECT_EQ(tesselt_key_encoder_encode(k.encoder, k.event, buffer, 6, &length), TESSELT_SUCCESS);
    EXPECT_EQ(length, 6u);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(buffer), 6), ESC + "[1;5A");
    EXPECT_EQ(tesselt_key_encoder_encode(nullptr, k.event, buffer, 8, &length),
              TESSELT_INVALID_VALUE);
    EXPECT_EQ(tesselt_key_encoder_encode(k.encoder, nullptr, buffer, 8, &length),
              TESSELT_INVALID_VALUE);
    EXPECT_EQ(tesselt_key_encoder_encode(k.encoder, k.event, buffer, 8, nullptr),
              TESSELT_INVALID_VALUE);
    // Nothing to send: 0 with length 0, even without a buffer.
    ASSERT_EQ(tesselt_key_event_set_action(k.event, TESSELT_KEY_ACTION_RELEASE), 0);
    EXPECT_EQ(tesselt_key_encoder_encode(k.encoder, k.event, nullptr, 0, &length), TESSELT_SUCCESS);
    EXPECT_EQ(length, 0u);
}

// A host allocator that records every call.
struct RecordingHeap {
    // What was asked for at allocation, kept so that release can check that the same values come
    // back. The alignment is an exponent, not a byte count.
    struct Block {
        uint64_t length;
        uint8_t alignment;
    };
    std::map<void*, Block> live;
    int allocations = 0;
    // Stays set until the test clears it, so every later allocation fails, not just one.
    bool failNext = false;

    static void* alloc(void* context, uint64_t length, uint8_t alignment, uint64_t) {
        auto* heap = static_cast<RecordingHeap*>(context);
        if (heap->failNext) return nullptr;
        // The alignment arrives as a power of two: 3 means 8 bytes, 6 means 64.
        void* memory = ::operator new (length, std::align_val_t{size_t{1} << alignment});
        heap->live[memory] = {length, alignment};
        ++heap->allocations;
        return memory;
    }
    static void release(void* context, void* memory, uint64_t length, uint8_t alignment, uint64_t) {
        auto* heap = static_cast<RecordingHeap*>(context);
        const auto found = heap->live.find(memory);
        // A block this heap did not hand out, or one already released, stops here before anything
        // is deleted.
        ASSERT_NE(found, heap->live.end());
        EXPECT_EQ(found->second.length, length);
        EXPECT_EQ(found->second.alignment, alignment);
        heap->live.erase(found);
        ::operator delete (memory, std::align_val_t{size_t{1} << alignment});
    }
};

TEST(KeyMouseApi, ObjectsUseTheHostAllocator) {
    RecordingHeap heap;
    // The two middle entries are null, so creating and freeing these objects must work with alloc
    // and release alone.
    const TesseltAllocatorVtable table = {RecordingHeap::alloc, nullptr, nullptr,
                                          RecordingHeap::release};
    const TesseltAllocator allocator = {&heap, &table};
    TesseltKeyEvent keyEvent = nullptr;
    TesseltKeyEncoder keyEncoder = nullptr;
    TesseltMouseEvent mouseEvent = nullptr;
    TesseltMouseEncoder mouseEncoder = nullptr;
    ASSERT_EQ(tesselt_key_event_new(&allocator, &keyEvent), TESSELT_SUCCESS);
    ASSERT_EQ(tesselt_key_encoder_new(&allocator, &keyEncoder), TESSELT_SUCCESS);
    ASSERT_EQ(tesselt_mouse_event_new(&allocator, &mouseEvent), TESSELT_SUCCESS);
    ASSERT_EQ(tesselt_mouse_encoder_new(&allocator, &mouseEncoder), TESSELT_SUCCESS);
    // Each object takes exactly one block, so four objects give four allocations.
    EXPECT_EQ(heap.allocations, 4);
    EXPECT_EQ(heap.live.size(), 4u);
    tesselt_key_event_free(keyEvent);
    tesselt_key_encoder_free(keyEncoder);
    tesselt_mouse_event_free(mouseEvent);
    tesselt_mouse_encoder_free(mouseEncoder);
    EXPECT_TRUE(heap.live.empty());

    heap.failNext = true;
    // Starts as a non-null value to show that a failed creation writes null to the handle.
    keyEvent = reinterpret_cast<TesseltKeyEvent>(&heap);
    EXPECT_EQ(tesselt_key_event_new(&allocator, &keyEvent), TESSELT_OUT_OF_MEMORY);
    EXPECT_EQ(keyEvent, nullptr);
    // The handle still holds the encoder freed above, so null here can only come from this call.
    EXPECT_EQ(tesselt_mouse_encoder_new(&allocator, &mouseEncoder), TESSELT_OUT_OF_MEMORY);
    EXPECT_EQ(mouseEncoder, nullptr);

    // An allocator without a free function, or without a table, is refused. The heap is still
    // failing at this point, so an invalid value rather than out of memory shows that the table is
    // checked before allocating.
    const TesseltAllocatorVtable noFree = {RecordingHeap::alloc, nullptr, nullptr, nullptr};
    const TesseltAllocator broken = {&heap, &noFree};
    EXPECT_EQ(tesselt_key_encoder_new(&broken, &keyEncoder), TESSELT_INVALID_VALUE);
    const TesseltAllocator noTable = {&heap, nullptr};
    EXPECT_EQ(tesselt_mouse_event_new(&noTable, &mouseEvent), TESSELT_INVALID_VALUE);
}

TEST(HostAllocator, ForwardsExactLengthsAndAlignmentsToTheTable) {
    RecordingHeap heap;
    const TesseltAllocatorVtable table = {RecordingHeap::alloc, nullptr, nullptr,
                                          RecordingHeap::release};
    const TesseltAllocator tesselt = {&heap, &table};
    zaririrovi::HostAllocator host(&tesselt);
    // Requests go from the failing allocator to the host allocator and then to the recording
    // table, so lengths and alignments are checked at the far end.
    zaririrovi::testing::FailingAllocator failing(host);
    void* small = failing.allocate(24, 8);
    void* aligned = failing.allocate(100, 64);
    ASSERT_NE(small, nullptr);
    ASSERT_NE(aligned, nullptr);
    EXPECT_EQ(heap.live.at(small).length, 24u);
    // The C++ side gives alignments in bytes and the table receives exponents: 8 becomes 3, 64
    // becomes 6.
    EXPECT_EQ(heap.live.at(small).alignment, 3);
    EXPECT_EQ(heap.live.at(aligned).alignment, 6);
    failing.failAfter(0);
    // The refusal happens in the outer allocator, so the heap still counts two allocations.
    EXPECT_EQ(failing.allocate(8, 8), nullptr);
    EXPECT_EQ(heap.allocations, 2);
    failing.deallocate(small, 24, 8);
    failing.deallocate(aligned, 100, 64);
    EXPECT_TRUE(heap.live.empty());
    EXPECT_EQ(failing.mismatchedFrees(), 0u);
}

// The mouse counterpart of KeyObjects: one encoder and one event with their defaults, freed
// together.
struct MouseObjects {
    TesseltMouseEncoder encoder = nullptr;
    TesseltMouseEvent event = nullptr;
    MouseObjects() {
        EXPECT_EQ(tesselt_mouse_encoder_new(nullptr, &encoder), TESSELT_SUCCESS);
        EXPECT_EQ(tesselt_mouse_event_new(nullptr, &event), TESSELT_SUCCESS);
    }
    ~MouseObjects() {
        tesselt_mouse_event_free(event);
        tesselt_mouse_encoder_free(encoder);
    }
    // Encodes in one call, 64 bytes being ample for these reports. A suppressed report is also a
    // success, with length 0, so an empty string means nothing to send and not an error.
    std::string encode() {
        uint8_t buffer[64];
        size_t length = 0;
        EXPECT_EQ(tesselt_mouse_encoder_encode(encoder, event, buffer, sizeof buffer, &length),
                  TESSELT_SUCCESS);
        return std::string(reinterpret_cast<char*>(buffer), length);
    }
};

TesseltMouseEncoderSize size(uint32_t width, uint32_t height, uint32_t cellWidth,
                             uint32_t cellHeight) {
    TesseltMouseEncoderSize s = {};
    // The struct carries its own size, which the encoder checks before accepting it; SizeStruct
    // covers the accepted and refused sizes.
    s.size = sizeof s;
    s.screen_width = width;
    s.screen_height = height;
    s.cell_width = cellWidth;
    s.cell_height = cellHeight;
    return s;
}

TEST(MouseApi, EventSettersCheckTheirArguments) {
    EXPECT_EQ(tesselt_mouse_event_new(nullptr, nullptr), TESSELT_INVALID_VALUE);
    EXPECT_EQ(tesselt_mouse_event_set_action(nullptr, 0), TESSELT_INVALID_VALUE);
    EXPECT_EQ(tesselt_mouse_event_set_button(nullptr, 1), TESSELT_INVALID_VALUE);
    EXPECT_EQ(tesselt_mouse_event_clear_button(nullptr), TESSELT_INVALID_VALUE);
    EXPECT_EQ(tesselt_mouse_event_set_mods(nullptr, 0), TESSELT_INVALID_VALUE);
    EXPECT_EQ(tesselt_mouse_event_set_position(nullptr, {1, 1}), TESSELT_INVALID_VALUE);
    tesselt_mouse_event_free(nullptr);
    tesselt_mouse_encoder_free(nullptr);

    MouseObjects m;
    // One action and one button value outside the accepted ranges.
    EXPECT_EQ(tesselt_mouse_event_set_action(m.event, 3), TESSELT_INVALID_VALUE);
    EXPECT_EQ(tesselt_mouse_event_set_button(m.event, 12), TESSELT_INVALID_VALUE);
}

TEST(MouseApi, EncoderOptionsAndEncoding) {
    MouseObjects m;
    const int32_t any = TESSELT_MOUSE_TRACKING_ANY, sgr = TESSELT_MOUSE_FORMAT_SGR;
    const int32_t five = 5, negative = -1;
    EXPECT_EQ(tesselt_mouse_encoder_set(nullptr, 1, &any), TESSELT_INVALID_VALUE);
    EXPECT_EQ(tesselt_mouse_encoder_set(m.encoder, 0, &any), TESSELT_INVALID_VALUE);
    // Id 6 is past the known options and so unknown, while id 0 above is an invalid value.
    EXPECT_EQ(tesselt_mouse_encoder_set(m.encoder, 6, &any), TESSELT_UNKNOWN_ID);
    EXPECT_EQ(tesselt_mouse_encoder_set(m.encoder, TESSELT_MOUSE_ENCODER_OPT_TRACKING_MODE, &five),
              TESSELT_INVALID_VALUE);
    EXPECT_EQ(tesselt_mouse_encoder_set(m.encoder, TESSELT_MOUSE_ENCODER_OPT_FORMAT, &negative),
              TESSELT_INVALID_VALUE);

    // A new event is a press without a button at 0,0; a new encoder reports nothing.
    EXPECT_EQ(m.encode(), "");
    ASSERT_EQ(tesselt_mouse_encoder_set(m.encoder, TESSELT_MOUSE_ENCODER_OPT_TRACKING_MODE, &any),
              0);
    ASSERT_EQ(tesselt_mouse_encoder_set(m.encoder, TESSELT_MOUSE_ENCODER_OPT_FORMAT, &sgr), 0);
    // Button code 3 means no button, and the position 0,0 is sent as 1;1 because cells are counted
    // from 1.
    EXPECT_EQ(m.encode(), ESC + "[<3;1;1M");

    const auto s = size(800, 600, 10, 20);
    ASSERT_EQ(tesselt_mouse_encoder_set(m.encoder, TESSELT_MOUSE_ENCODER_OPT_SIZE, &s), 0);
    ASSERT_EQ(tesselt_mouse_event_set_button(m.event, TESSELT_MOUSE_BUTTON_RIGHT), 0);
    ASSERT_EQ(tesselt_mouse_event_set_position(m.event, {45.0f, 45.0f}), 0);
    ASSERT_EQ(tesselt_mouse_event_set_mods(m.event, TESSELT_MODS_CTRL), 0);
    // Right is button code 2 and Ctrl adds 16, giving 18. With cells of 10 by 20 the position
    // 45,45 is column 4, row 2 counted from 0, sent as 5;3.
    EXPECT_EQ(m.encode(), ESC + "[<18;5;3M");
    ASSERT_EQ(tesselt_mouse_event_set_action(m.event, TESSELT_MOUSE_ACTION_RELEASE), 0);
    // The SGR format keeps the button code on release and changes only the final letter to 'm'.
    EXPECT_EQ(m.encode(), ESC + "[<18;5;3m");
    ASSERT_EQ(tesselt_mouse_event_clear_button(m.event), 0);
    ASSERT_EQ(tesselt_mouse_event_set_action(m.event, TESSELT_MOUSE_ACTION_MOTION), 0);
    // Motion adds 32: no button 3, Ctrl 16 and motion 32 make 51.
    EXPECT_EQ(m.encode(), ESC + "[<51;5;3M");

    // Track the last cell; a null value turns tracking off again.
    const uint8_t on = 1;
    ASSERT_EQ(tesselt_mouse_encoder_set(m.encoder, TESSELT_MOUSE_ENCODER_OPT_TRACK_LAST_CELL, &on),
              0);
    // The first report is sent and its cell remembered; the second motion is in the same cell and
    // is dropped.
    EXPECT_NE(m.encode(), "");
    EXPECT_EQ(m.encode(), "");
    ASSERT_EQ(
        tesselt_mouse_encoder_set(m.encoder, TESSELT_MOUSE_ENCODER_OPT_TRACK_LAST_CELL, nullptr),
        0);
    EXPECT_NE(m.encode(), "");

    // Button-held flag: motion off the surface reported in button mode.
    const int32_t button = TESSELT_MOUSE_TRACKING_BUTTON;
    ASSERT_EQ(
        tesselt_mouse_encoder_set(m.encoder, TESSELT_MOUSE_ENCODER_OPT_TRACKING_MODE, &button), 0);
    ASSERT_EQ(tesselt_mouse_event_set_button(m.event, TESSELT_MOUSE_BUTTON_LEFT), 0);
    ASSERT_EQ(tesselt_mouse_event_set_mods(m.event, 0), 0);
    // At 900 the pointer is right of the 800-wide surface. The action is still motion from above,
    // and the event's own button is not enough to get it reported.
    ASSERT_EQ(tesselt_mouse_event_set_position(m.event, {900.0f, 10.0f}), 0);
    EXPECT_EQ(m.encode(), "");
    ASSERT_EQ(
        tesselt_mouse_encoder_set(m.encoder, TESSELT_MOUSE_ENCODER_OPT_ANY_BUTTON_PRESSED, &on), 0);
    // With the flag on, the position is clamped to the last column, 800 / 10 = 80. The code is
    // left button 0 plus motion 32.
    EXPECT_EQ(m.encode(), ESC + "[<32;80;1M");

    // A null mode turns reporting off.
    ASSERT_EQ(
        tesselt_mouse_encoder_set(m.encoder, TESSELT_MOUSE_ENCODER_OPT_TRACKING_MODE, nullptr), 0);
    EXPECT_EQ(m.encode(), "");
}

TEST(MouseApi, SizeStruct) {
    MouseObjects m;
    const int32_t normal = TESSELT_MOUSE_TRACKING_NORMAL, sgr = TESSELT_MOUSE_FORMAT_SGR;
    ASSERT_EQ(
        tesselt_mouse_encoder_set(m.encoder, TESSELT_MOUSE_ENCODER_OPT_TRACKING_MODE, &normal), 0);
    ASSERT_EQ(tesselt_mouse_encoder_set(m.encoder, TESSELT_MOUSE_ENCODER_OPT_FORMAT, &sgr), 0);
    ASSERT_EQ(tesselt_mouse_event_set_button(m.event, 1), 0);
    ASSERT_EQ(tesselt_mouse_event_set_position(m.event, {45.0f, 45.0f}), 0);

    // A larger struct from a later version: accepted while the extra bytes are zero.
    uint8_t larger[48] = {};
    auto s = size(800, 600, 10, 20);
    s.size = sizeof larger;
    std::memcpy(larger, &s, sizeof s);
    EXPECT_EQ(tesselt_mouse_encoder_set(m.encoder, TESSELT_MOUSE_ENCODER_OPT_SIZE, larger), 0);
    EXPECT_EQ(m.encode(), ESC + "[<0;5;3M");

    // This byte lies past the known fields, so the copy below does not clear it. The new size
    // values are valid by themselves; the nonzero byte alone causes the refusal.
    larger[44] = 1;
    auto other = size(80, 60, 1, 1);
    other.size = sizeof larger;
    std::memcpy(larger, &other, sizeof other);
    EXPECT_EQ(tesselt_mouse_encoder_set(m.encoder, TESSELT_MOUSE_ENCODER_OPT_SIZE, larger),
              TESSELT_INVALID_VALUE);
    // Cells of 1 by 1 would have put the position at 46;46, so 5;3 proves that nothing of the
    // refused struct was taken over.
    EXPECT_EQ(m.encode(), ESC + "[<0;5;3M");  // the previous size stays

    auto small = size(80, 60, 1, 1);
    // A stated size too small for the struct is refused even though the fields are valid.
    small.size = 32;
    EXPECT_EQ(tesselt_mouse_encoder_set(m.encoder, TESSELT_MOUSE_ENCODER_OPT_SIZE, &small),
              TESSELT_INVALID_VALUE);
    // Positions are divided by the cell size, so a zero width cannot be accepted.
    auto zeroCell = size(80, 60, 0, 1);
    EXPECT_EQ(tesselt_mouse_encoder_set(m.encoder, TESSELT_MOUSE_ENCODER_OPT_SIZE, &zeroCell),
              TESSELT_INVALID_VALUE);
    EXPECT_EQ(m.encode(), ESC + "[<0;5;3M");

    // None restores the default 1 x 1 surface: the position is now outside it.
    EXPECT_EQ(tesselt_mouse_encoder_set(m.encoder, TESSELT_MOUSE_ENCODER_OPT_SIZE, nullptr), 0);
    EXPECT_EQ(m.encode(), "");
}

TEST(MouseApi, OutOfSpaceReportsTheLength) {
    MouseObjects m;
    const int32_t any = TESSELT_MOUSE_TRACKING_ANY, sgr = TESSELT_MOUSE_FORMAT_SGR;
    ASSERT_EQ(tesselt_mouse_encoder_set(m.encoder, TESSELT_MOUSE_ENCODER_OPT_TRACKING_MODE, &any),
              0);
    ASSERT_EQ(tesselt_mouse_encoder_set(m.encoder, TESSELT_MOUSE_ENCODER_OPT_FORMAT, &sgr), 0);
    uint8_t buffer[3];
    size_t length = 0;
    EXPECT_EQ(tesselt_mouse_encoder_encode(m.encoder, m.event, buffer, sizeof buffer, &length),
              TESSELT_OUT_OF_SPACE);
    // The default event gives ESC [<3;1;1M, 9 bytes. The full length is reported although only 3
    // bytes fit.
    EXPECT_EQ(length, (ESC + "[<3;1;1M").size());
    // As with keys, a null buffer has no room whatever size is passed.
    EXPECT_EQ(tesselt_mouse_encoder_encode(m.encoder, m.event, nullptr, 64, &length),
              TESSELT_OUT_OF_SPACE);
    EXPECT_EQ(length, 9u);
    EXPECT_EQ(tesselt_mouse_encoder_encode(nullptr, m.event, buffer, 3, &length),
              TESSELT_INVALID_VALUE);
    EXPECT_EQ(tesselt_mouse_encoder_encode(m.encoder, nullptr, buffer, 3, &length),
              TESSELT_INVALID_VALUE);
    EXPECT_EQ(tesselt_mouse_encoder_encode(m.encoder, m.event, buffer, 3, nullptr),
              TESSELT_INVALID_VALUE);
}

TEST(FocusApi, Reports) {
    uint8_t buffer[8];
    size_t length = 0;
    EXPECT_EQ(tesselt_focus_encode(TESSELT_FOCUS_GAINED, buffer, sizeof buffer, &length), 0);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(buffer), length), ESC + "[I");
    EXPECT_EQ(tesselt_focus_encode(TESSELT_FOCUS_LOST, buffer, sizeof buffer, &length), 0);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(buffer), length), ESC + "[O");
    // Reset so that the 3 left by the call before cannot satisfy the check; the same is done
    // before the null buffer below.
    length = 0;
    EXPECT_EQ(tesselt_focus_encode(TESSELT_FOCUS_LOST, buffer, 2, &length), TESSELT_OUT_OF_SPACE);
    EXPECT_EQ(length, 3u);
    length = 0;
    EXPECT_EQ(tesselt_focus_encode(TESSELT_FOCUS_GAINED, nullptr, 100, &length),
              TESSELT_OUT_OF_SPACE);
    EXPECT_EQ(length, 3u);
    // Only the two focus events are accepted, and the length output is required.
    EXPECT_EQ(tesselt_focus_encode(2, buffer, sizeof buffer, &length), TESSELT_INVALID_VALUE);
    EXPECT_EQ(tesselt_focus_encode(TESSELT_FOCUS_GAINED, buffer, sizeof buffer, nullptr),
              TESSELT_INVALID_VALUE);
}

}  // namespace
