// The legacy key encoding, table-driven over keys, modifier combinations and keyboard modes.
#include <gtest/gtest.h>

#include <string>

#include "support/KeyTestSupport.h"

namespace zaririrovi::test {
namespace {

const std::string ESC = "\x1b";

std::string modified(std::string_view prefix, uint16_t mods, std::string_view suffix) {
    return ESC + "[" + std::string(prefix) + std::to_string(modifierParameter(mods)) +
           std::string(suffix);
}

struct CursorKeyRow {
    Key key;
    std::string normal;       // no modifiers, normal cursor-key mode
    std::string application;  // no modifiers, cursor-key application mode
    std::string prefix;       // modified form: ESC [ prefix <m> suffix
    std::string suffix;
};

TEST(KeyLegacyEncoding, CursorEditingAndFunctionKeysOverEveryCombination) {
    const CursorKeyRow rows[] = {
        {Key::ArrowUp, ESC + "[A", ESC + "OA", "1;", "A"},
        {Key::ArrowDown, ESC + "[B", ESC + "OB", "1;", "B"},
        {Key::ArrowRight, ESC + "[C", ESC + "OC", "1;", "C"},
        {Key::ArrowLeft, ESC + "[D", ESC + "OD", "1;", "D"},
        {Key::NumpadUp, ESC + "[A", ESC + "OA", "1;", "A"},
        {Key::NumpadDown, ESC + "[B", ESC + "OB", "1;", "B"},
        {Key::NumpadRight, ESC + "[C", ESC + "OC", "1;", "C"},
        {Key::NumpadLeft, ESC + "[D", ESC + "OD", "1;", "D"},
        {Key::Home, ESC + "[H", ESC + "OH", "1;", "H"},
        {Key::End, ESC + "[F", ESC + "OF", "1;", "F"},
        {Key::NumpadHome, ESC + "[H", ESC + "OH", "1;", "H"},
        {Key::NumpadEnd, ESC + "[F", ESC + "OF", "1;", "F"},
        {Key::NumpadBegin, ESC + "[E", ESC + "OE", "1;", "E"},
        {Key::Insert, ESC + "[2~", ESC + "[2~", "2;", "~"},
        {Key::Delete, ESC + "[3~", ESC + "[3~", "3;", "~"},
        {Key::PageUp, ESC + "[5~", ESC + "[5~", "5;", "~"},
        {Key::PageDown, ESC + "[6~", ESC + "[6~", "6;", "~"},
        {Key::NumpadInsert, ESC + "[2~", ESC + "[2~", "2;", "~"},
        {Key::NumpadDelete, ESC + "[3~", ESC + "[3~", "3;", "~"},
        {Key::NumpadPageUp, ESC + "[5~", ESC + "[5~", "5;", "~"},
        {Key::NumpadPageDown, ESC + "[6~", ESC + "[6~", "6;", "~"},
        {Key::Help, ESC + "[28~", ESC + "[28~", "28;", "~"},
        {Key::ContextMenu, ESC + "[29~", ESC + "[29~", "29;", "~"},
        {functionKey(1), ESC + "OP", ESC + "OP", "1;", "P"},
        {functionKey(2), ESC + "OQ", ESC + "OQ", "1;", "Q"},
        {functionKey(3), ESC + "OR", ESC + "OR", "13;", "~"},
        {functionKey(4), ESC + "OS", ESC + "OS", "1;", "S"},
    };
    for (const auto& row : rows) {
        for (bool application : {false, true}) {
            KeyEncoderOptions options;
            options.cursorKeyApplication = application;
            for (uint16_t mods = 0; mods < 16; ++mods) {
                const std::string expected = mods == 0
                                                 ? (application ? row.application : row.normal)
                                                 : modified(row.prefix, mods, row.suffix);
                EXPECT_EQ(readable(encodeKey(keyEvent(row.key, mods), options)), readable(expected))
                    << "key " << static_cast<uint32_t>(row.key) << " mods " << mods
                    << (application ? " application" : " normal");
            }
        }
    }
}

TEST(KeyLegacyEncoding, FunctionKeysF5ToF25UseTheirTildeNumbers) {
    const unsigned numbers[] = {15, 17, 18, 19, 20, 21, 23, 24, 25, 26, 28,
                                29, 31, 32, 33, 34, 42, 43, 44, 45, 46};
    for (unsigned i = 0; i < std::size(numbers); ++i) {
        const Key key = functionKey(5 + i);
        const std::string n = std::to_string(numbers[i]);
        for (uint16_t mods = 0; mods < 16; ++mods) {
            const std::string expected =
                mods == 0 ? ESC + "[" + n + "~" : modified(n + ";", mods, "~");
            EXPECT_EQ(readable(encodeKey(keyEvent(key, mods), {})), readable(expected))
                << "F" << 5 + i << " mods " << mods;
        }
    }
}

TEST(KeyLegacyEncoding, LockModifiersDoNotChangeTheCombination) {
    const uint16_t locks = KeyMods::CapsLock | KeyMods::NumLock;
    EXPECT_EQ(encodeKey(keyEvent(Key::ArrowUp, locks), {}), ESC + "[A");
    EXPECT_EQ(encodeKey(keyEvent(Key::ArrowUp, locks | M::C), {}), ESC + "[1;5A");
}

struct KeypadRow {
    Key key;
    std::string numeric;
    char letter;
};

TEST(KeyLegacyEncoding, KeypadKeysInNumericAndApplicationModes) {
    std::vector<KeypadRow> rows;
    for (uint32_t digit = 0; digit <= 9; ++digit) {
        rows.push_back({numpadDigitKey(digit), std::string(1, static_cast<char>('0' + digit)),
                        static_cast<char>('p' + digit)});
    }
    rows.push_back({Key::NumpadAdd, "+", 'k'});
    rows.push_back({Key::NumpadDecimal, ".", 'n'});
    rows.push_back({Key::NumpadDivide, "/", 'o'});
    rows.push_back({Key::NumpadEnter, "\r", 'M'});
    rows.push_back({Key::NumpadMultiply, "*", 'j'});
    rows.push_back({Key::NumpadSubtract, "-", 'm'});

    enum class Mode { Numeric, Application, ApplicationIgnored };
    for (const auto& row : rows) {
        for (Mode mode : {Mode::Numeric, Mode::Application, Mode::ApplicationIgnored}) {
            KeyEncoderOptions options;
            options.keypadApplication = mode != Mode::Numeric;
            options.keypadApplicationIgnored = mode == Mode::ApplicationIgnored;
            for (uint16_t mods = 0; mods < 16; ++mods) {
                std::string expected = row.numeric;
                if (mode == Mode::Application) {
                    expected = ESC + "O" + (mods ? std::to_string(modifierParameter(mods)) : "") +
                               row.letter;
                }
                EXPECT_EQ(readable(encodeKey(keyEvent(row.key, mods, row.numeric), options)),
                          readable(expected))
                    << "key " << static_cast<uint32_t>(row.key) << " mods " << mods << " mode "
                    << static_cast<int>(mode);
            }
        }
    }
}

TEST(KeyLegacyEncoding, KeypadEqualAndSeparatorHaveNoSequenceAndSendTheirText) {
    KeyEncoderOptions application;
    application.keypadApplication = true;
    EXPECT_EQ(encodeKey(keyEvent(Key::NumpadEqual, 0, "="), application), "=");
    EXPECT_EQ(encodeKey(keyEvent(Key::NumpadSeparator, 0, ","), application), ",");
    EXPECT_EQ(encodeKey(keyEvent(Key::NumpadEqual), application), "");
}

struct SpecialRow {
    Key key;
    uint16_t mods;
    std::string off;  // modifyOtherKeys level 2 off
    std::string on;   // level 2 on
};

// Backspace, enter, tab and escape over the modifier combinations, both modifyOtherKeys levels.
TEST(KeyLegacyEncoding, BackspaceEnterTabEscapeTable) {
    using namespace M;
    const std::string DEL = "\x7f", BS = "\x08";
    const SpecialRow rows[] = {
        {Key::Backspace, 0, DEL, DEL},
        {Key::Backspace, C, BS, BS},
        {Key::Backspace, S, DEL, ESC + "[27;2;127~"},
        {Key::Backspace, A, ESC + DEL, ESC + "[27;3;127~"},
        {Key::Backspace, U, DEL, ESC + "[27;9;127~"},
        {Key::Backspace, S | U, DEL, ESC + "[27;10;127~"},
        {Key::Backspace, S | A, ESC + DEL, ESC + "[27;4;127~"},
        {Key::Backspace, A | U, ESC + DEL, ESC + "[27;11;127~"},
        {Key::Backspace, C | S, BS, ESC + "[27;6;127~"},
        {Key::Backspace, C | U, BS, ESC + "[27;13;127~"},
        {Key::Backspace, C | A, ESC + BS, ESC + "[27;7;127~"},
        {Key::Backspace, C | A | S | U, ESC + BS, ESC + "[27;16;127~"},
        {Key::Enter, 0, "\r", "\r"},
        {Key::Enter, C, ESC + "[27;5;13~", ESC + "[27;5;13~"},
        {Key::Enter, S, ESC + "[27;2;13~", ESC + "[27;2;13~"},
        {Key::Enter, A, ESC + "\r", ESC + "[27;3;13~"},
        {Key::Enter, C | U, ESC + "[27;13;13~", ESC + "[27;13;13~"},
        {Key::Enter, S | A, ESC + "[27;4;13~", ESC + "[27;4;13~"},
        {Key::Enter, U, ESC + "[27;9;13~", ESC + "[27;9;13~"},
        {Key::Tab, 0, "\t", "\t"},
        {Key::Tab, C, ESC + "[27;5;9~", ESC + "[27;5;9~"},
        {Key::Tab, S, ESC + "[Z", ESC + "[27;2;9~"},
        {Key::Tab, A, ESC + "\t", ESC + "[27;3;9~"},
        {Key::Tab, C | S, ESC + "[27;6;9~", ESC + "[27;6;9~"},
        {Key::Tab, S | A, ESC + "[27;4;9~", ESC + "[27;4;9~"},
        {Key::Escape, 0, ESC, ESC},
        {Key::Escape, C, ESC + "[27;5;27~", ESC + "[27;5;27~"},
        {Key::Escape, S, ESC + "[27;2;27~", ESC + "[27;2;27~"},
        {Key::Escape, A, ESC + ESC, ESC + "[27;3;27~"},
        {Key::Escape, C | A, ESC + "[27;7;27~", ESC + "[27;7;27~"},
        {Key::Escape, C | A | S | U, ESC + "[27;16;27~", ESC + "[27;16;27~"},
    };
    for (const auto& row : rows) {
        for (bool level2 : {false, true}) {
            KeyEncoderOptions options;
            options.modifyOtherKeys2 = level2;
            EXPECT_EQ(readable(encodeKey(keyEvent(row.key, row.mods), options)),
                      readable(level2 ? row.on : row.off))
                << "key " << static_cast<uint32_t>(row.key) << " mods " << row.mods
                << (level2 ? " level 2" : "");
        }
    }
}

TEST(KeyLegacyEncoding, BackarrowModeSwapsBackspaceAndControlBackspace) {
    KeyEncoderOptions backarrow;
    backarrow.backarrowSendsBackspace = true;
    EXPECT_EQ(encodeKey(keyEvent(Key::Backspace), backarrow), "\x08");
    EXPECT_EQ(encodeKey(keyEvent(Key::Backspace, M::C), backarrow), "\x7f");
    EXPECT_EQ(encodeKey(keyEvent(Key::Backspace, M::A), backarrow), ESC + "\x7f");
    EXPECT_EQ(encodeKey(keyEvent(Key::Backspace, M::C | M::A), backarrow), ESC + "\x08");
}

TEST(KeyLegacyEncoding, TextOnBackspaceEnterAndEscape) {
    // A single control byte keeps the table; other text replaces it (backspace: nothing at all).
    EXPECT_EQ(encodeKey(keyEvent(Key::Enter, 0, "\r"), {}), "\r");
    EXPECT_EQ(encodeKey(keyEvent(Key::Enter, 0, "x"), {}), "x");
    EXPECT_EQ(encodeKey(keyEvent(Key::Escape, 0, "\x1b"), {}), ESC);
    EXPECT_EQ(encodeKey(keyEvent(Key::Escape, 0, "q"), {}), "q");
    EXPECT_EQ(encodeKey(keyEvent(Key::Backspace, 0, "\x7f"), {}), "\x7f");
    EXPECT_EQ(encodeKey(keyEvent(Key::Backspace, 0, "x"), {}), "");
    EXPECT_EQ(encodeKey(keyEvent(Key::Tab, M::S, "x"), {}), ESC + "[Z");
}

struct TextRow {
    const char* what;
    KeyEvent event;
    KeyEncoderOptions options;
    std::string expected;
};

KeyEncoderOptions altOptions(OptionAsAlt optionAsAlt, bool altSendsEscape = true) {
    KeyEncoderOptions options;
    options.optionAsAlt = optionAsAlt;
    options.altSendsEscape = altSendsEscape;
    return options;
}

KeyEncoderOptions level2(OptionAsAlt optionAsAlt = OptionAsAlt::Never) {
    KeyEncoderOptions options;
    options.modifyOtherKeys2 = true;
    options.optionAsAlt = optionAsAlt;
    return options;
}

KeyEvent withConsumed(KeyEvent event, uint16_t consumed) {
    event.consumedMods = consumed;
    return event;
}

KeyEvent withAction(KeyEvent event, KeyAction action) {
    event.action = action;
    return event;
}

KeyEvent composing(KeyEvent event) {
    event.composing = true;
    return event;
}

TEST(KeyLegacyEncoding, TypedCharactersWithModifiers) {
    using namespace M;
    const Key a = letterKey('a'), b = letterKey('b'), c = letterKey('c'), e = letterKey('e'),
              i = letterKey('i');
    const auto both = altOptions(OptionAsAlt::Both);
    const TextRow rows[] = {
        {"plain", keyEvent(a, 0, "a", 'a'), {}, "a"},
        {"shifted", keyEvent(a, S, "A", 'a'), {}, "A"},
        {"multi-byte text", keyEvent(e, 0, "\xc3\xa9", 'e'), {}, "\xc3\xa9"},
        {"control c", keyEvent(c, C, "c", 'c'), {}, "\x03"},
        {"control alt c", keyEvent(c, C | A, "c", 'c'), {}, ESC + "\x03"},
        {"control alt c, alt consumed", withConsumed(keyEvent(c, C | A, "c", 'c'), A), {}, "\x03"},
        {"control i stays apart from tab", keyEvent(i, C, "i", 'i'), {}, ESC + "[105;5u"},
        {"control m stays apart from enter",
         keyEvent(letterKey('m'), C, "m", 'm'),
         {},
         ESC + "[109;5u"},
        {"control [ stays apart from escape",
         keyEvent(Key::BracketLeft, C, "[", '['),
         {},
         ESC + "[91;5u"},
        {"control alt i", keyEvent(i, C | A, "i", 'i'), {}, ESC + "[105;7u"},
        {"control shift i", keyEvent(i, C | S, "I", 'i'), {}, ESC + "[105;6u"},
        {"control with caps lock letter", keyEvent(c, C | KeyMods::CapsLock, "C", 'c'), {}, "\x03"},
        {"control space", keyEvent(Key::Space, C, " ", ' '), {}, std::string(1, '\0')},
        {"control 2", keyEvent(digitKey(2), C, "2", '2'), {}, std::string(1, '\0')},
        {"control @ typed unshifted", keyEvent(digitKey(2), C, "@", '2'), {}, std::string(1, '\0')},
        {"control shift @ is not mapped",
         keyEvent(digitKey(2), C | S, "@", '2'),
         {},
         ESC + "[64;5u"},
        {"control 3", keyEvent(digitKey(3), C, "3", '3'), {}, ESC},
        {"control shift / gives ?", keyEvent(Key::Slash, C | S, "?", '/'), {}, "\x7f"},
        {"control shift 6 gives ^", keyEvent(digitKey(6), C | S, "^", '6'), {}, "\x1e"},
        {"control 1 maps to itself", keyEvent(digitKey(1), C, "1", '1'), {}, "1"},
        {"control ; has no mapping", keyEvent(Key::Semicolon, C, ";", ';'), {}, ESC + "[59;5u"},
        {"control shift ; (colon)", keyEvent(Key::Semicolon, C | S, ":", ';'), {}, ESC + "[58;5u"},
        {"control without text uses the key", keyEvent(c, C), {}, "\x03"},
        {"control alt without text", keyEvent(c, C | A), {}, ESC + "\x03"},
        {"control shift without text", keyEvent(c, C | S), {}, ""},
        {"control with two-byte text uses the key", keyEvent(e, C, "\xc3\xa9", 'e'), {}, "\x05"},
        {"control with longer text on an unknown key",
         keyEvent(Key::Unidentified, C, "ab"),
         {},
         "ab"},
        {"control super", keyEvent(c, C | U, "c", 'c'), {}, ESC + "[99;5u"},
        {"alt composes when option is not alt",
         keyEvent(b, A, "\xe2\x88\xab", 'b'),
         {},
         "\xe2\x88\xab"},
        {"alt as ESC before the unshifted key", keyEvent(b, A, "\xe2\x88\xab", 'b'), both,
         ESC + "b"},
        {"alt as ESC before one-byte text", keyEvent(b, A, "B", 'b'), both, ESC + "B"},
        {"alt as ESC without unshifted key", keyEvent(b, A, "\xe2\x88\xab"), both,
         ESC + "\xe2\x88\xab"},
        {"alt without text before the unshifted key", keyEvent(b, A, "", 'b'), both, ESC + "b"},
        {"alt with an unshifted key UTF-8 cannot carry", keyEvent(b, A, "", 0xD800), both, ""},
        {"alt on a modifier key sends nothing", keyEvent(Key::ShiftLeft, A | S), both, ""},
        {"alt without alt-sends-ESC", keyEvent(b, A, "b", 'b'),
         altOptions(OptionAsAlt::Both, false), "b"},
        {"alt consumed by the layout", withConsumed(keyEvent(b, A, "\xe2\x88\xab", 'b'), A), both,
         "\xe2\x88\xab"},
        {"left option only, left alt", keyEvent(b, A, "x", 'b'), altOptions(OptionAsAlt::LeftOnly),
         ESC + "x"},
        {"left option only, right alt", keyEvent(b, A | KeyMods::AltRightSide, "x", 'b'),
         altOptions(OptionAsAlt::LeftOnly), "x"},
        {"right option only, right alt", keyEvent(b, A | KeyMods::AltRightSide, "x", 'b'),
         altOptions(OptionAsAlt::RightOnly), ESC + "x"},
        {"right option only, left alt", keyEvent(b, A, "x", 'b'),
         altOptions(OptionAsAlt::RightOnly), "x"},
        {"super sends nothing", keyEvent(letterKey('k'), U, "k", 'k'), {}, ""},
        {"release sends nothing", withAction(keyEvent(a, 0, "a", 'a'), KeyAction::Release), {}, ""},
        {"repeat sends the text", withAction(keyEvent(a, 0, "a", 'a'), KeyAction::Repeat), {}, "a"},
        {"composing sends nothing", composing(keyEvent(a, 0, "a", 'a')), {}, ""},
        {"invalid UTF-8 is sent unchanged",
         keyEvent(Key::Unidentified, C, "\xff\xfe"),
         {},
         "\xff\xfe"},
        {"longer invalid text with control uses the key", keyEvent(a, C, "\xff\xfe"), {}, "\x01"},
        {"one invalid byte with control", keyEvent(Key::Unidentified, C, "\xff"), {}, "\xff"},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(readable(encodeKey(row.event, row.options)), readable(row.expected)) << row.what;
    }
}

TEST(KeyLegacyEncoding, ModifyOtherKeysLevelTwo) {
    using namespace M;
    const Key a = letterKey('a');
    const TextRow rows[] = {
        {"control a", keyEvent(a, C, "a", 'a'), level2(), ESC + "[27;5;97~"},
        {"shift a", keyEvent(a, S, "A", 'a'), level2(), ESC + "[27;2;65~"},
        {"shift 1 stays text", keyEvent(digitKey(1), S, "!", '1'), level2(), "!"},
        {"control shift 1", keyEvent(digitKey(1), C | S, "!", '1'), level2(), ESC + "[27;6;33~"},
        {"shift space", keyEvent(Key::Space, S, " ", ' '), level2(), ESC + "[27;2;32~"},
        {"super a", keyEvent(a, U, "a", 'a'), level2(), ESC + "[27;9;97~"},
        {"option composing is not alt", keyEvent(a, A, "\xc3\xa5", 'a'), level2(), "\xc3\xa5"},
        {"option composing, one byte", keyEvent(a, A, "a", 'a'), level2(), "a"},
        {"option as alt", keyEvent(a, A, "a", 'a'), level2(OptionAsAlt::Both), ESC + "[27;3;97~"},
        {"control alt, option not alt", keyEvent(a, C | A, "a", 'a'), level2(), ESC + "[27;5;97~"},
        {"no modifiers", keyEvent(a, 0, "a", 'a'), level2(), "a"},
        {"multi-codepoint text", keyEvent(a, C, "ab", 'a'), level2(), "\x01"},
        {"invalid UTF-8", keyEvent(a, S, "\xff"), level2(), "\xff"},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(readable(encodeKey(row.event, row.options)), readable(row.expected)) << row.what;
    }
}

}  // namespace
}  // namespace zaririrovi::test
