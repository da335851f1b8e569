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
        {Key::arrowUp, ESC + "[A", ESC + "OA", "1;", "A"},
        {Key::arrowDown, ESC + "[B", ESC + "OB", "1;", "B"},
        {Key::arrowRight, ESC + "[C", ESC + "OC", "1;", "C"},
        {Key::arrowLeft, ESC + "[D", ESC + "OD", "1;", "D"},
        {Key::numpadUp, ESC + "[A", ESC + "OA", "1;", "A"},
        {Key::numpadDown, ESC + "[B", ESC + "OB", "1;", "B"},
        {Key::numpadRight, ESC + "[C", ESC + "OC", "1;", "C"},
        {Key::numpadLeft, ESC + "[D", ESC + "OD", "1;", "D"},
        {Key::home, ESC + "[H", ESC + "OH", "1;", "H"},
        {Key::end, ESC + "[F", ESC + "OF", "1;", "F"},
        {Key::numpadHome, ESC + "[H", ESC + "OH", "1;", "H"},
        {Key::numpadEnd, ESC + "[F", ESC + "OF", "1;", "F"},
        {Key::numpadBegin, ESC + "[E", ESC + "OE", "1;", "E"},
        {Key::insert, ESC + "[2~", ESC + "[2~", "2;", "~"},
        {Key::delete_, ESC + "[3~", ESC + "[3~", "3;", "~"},
        {Key::pageUp, ESC + "[5~", ESC + "[5~", "5;", "~"},
        {Key::pageDown, ESC + "[6~", ESC + "[6~", "6;", "~"},
        {Key::numpadInsert, ESC + "[2~", ESC + "[2~", "2;", "~"},
        {Key::numpadDelete, ESC + "[3~", ESC + "[3~", "3;", "~"},
        {Key::numpadPageUp, ESC + "[5~", ESC + "[5~", "5;", "~"},
        {Key::numpadPageDown, ESC + "[6~", ESC + "[6~", "6;", "~"},
        {Key::help, ESC + "[28~", ESC + "[28~", "28;", "~"},
        {Key::contextMenu, ESC + "[29~", ESC + "[29~", "29;", "~"},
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
    EXPECT_EQ(encodeKey(keyEvent(Key::arrowUp, locks), {}), ESC + "[A");
    EXPECT_EQ(encodeKey(keyEvent(Key::arrowUp, locks | M::C), {}), ESC + "[1;5A");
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
    rows.push_back({Key::numpadAdd, "+", 'k'});
    rows.push_back({Key::numpadDecimal, ".", 'n'});
    rows.push_back({Key::numpadDivide, "/", 'o'});
    rows.push_back({Key::numpadEnter, "\r", 'M'});
    rows.push_back({Key::numpadMultiply, "*", 'j'});
    rows.push_back({Key::numpadSubtract, "-", 'm'});

    enum class Mode { numeric, application, applicationIgnored };
    for (const auto& row : rows) {
        for (Mode mode : {Mode::numeric, Mode::application, Mode::applicationIgnored}) {
            KeyEncoderOptions options;
            options.keypadApplication = mode != Mode::numeric;
            options.keypadApplicationIgnored = mode == Mode::applicationIgnored;
            for (uint16_t mods = 0; mods < 16; ++mods) {
                std::string expected = row.numeric;
                if (mode == Mode::application) {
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
    EXPECT_EQ(encodeKey(keyEvent(Key::numpadEqual, 0, "="), application), "=");
    EXPECT_EQ(encodeKey(keyEvent(Key::numpadSeparator, 0, ","), application), ",");
    EXPECT_EQ(encodeKey(keyEvent(Key::numpadEqual), application), "");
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
        {Key::backspace, 0, DEL, DEL},
        {Key::backspace, C, BS, BS},
        {Key::backspace, S, DEL, ESC + "[27;2;127~"},
        {Key::backspace, A, ESC + DEL, ESC + "[27;3;127~"},
        {Key::backspace, U, DEL, ESC + "[27;9;127~"},
        {Key::backspace, S | U, DEL, ESC + "[27;10;127~"},
        {Key::backspace, S | A, ESC + DEL, ESC + "[27;4;127~"},
        {Key::backspace, A | U, ESC + DEL, ESC + "[27;11;127~"},
        {Key::backspace, C | S, BS, ESC + "[27;6;127~"},
        {Key::backspace, C | U, BS, ESC + "[27;13;127~"},
        {Key::backspace, C | A, ESC + BS, ESC + "[27;7;127~"},
        {Key::backspace, C | A | S | U, ESC + BS, ESC + "[27;16;127~"},
        {Key::enter, 0, "\r", "\r"},
        {Key::enter, C, "\r", ESC + "[27;5;13~"},
        {Key::enter, S, "\r", ESC + "[27;2;13~"},
        {Key::enter, A, ESC + "\r", ESC + "[27;3;13~"},
        {Key::enter, C | U, "\r", ESC + "[27;13;13~"},
        {Key::enter, S | A, ESC + "\r", ESC + "[27;4;13~"},
        {Key::enter, U, "\r", ESC + "[27;9;13~"},
        {Key::tab, 0, "\t", "\t"},
        {Key::tab, C, "\t", ESC + "[27;5;9~"},
        {Key::tab, S, ESC + "[Z", ESC + "[27;2;9~"},
        {Key::tab, A, ESC + "\t", ESC + "[27;3;9~"},
        {Key::tab, C | S, ESC + "[Z", ESC + "[27;6;9~"},
        {Key::tab, S | A, ESC + ESC + "[Z", ESC + "[27;4;9~"},
        {Key::escape, 0, ESC, ESC},
        {Key::escape, C, ESC, ESC + "[27;5;27~"},
        {Key::escape, S, ESC, ESC + "[27;2;27~"},
        {Key::escape, A, ESC + ESC, ESC + "[27;3;27~"},
        {Key::escape, C | A, ESC + ESC, ESC + "[27;7;27~"},
        {Key::escape, C | A | S | U, ESC + ESC, ESC + "[27;16;27~"},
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
    EXPECT_EQ(encodeKey(keyEvent(Key::backspace), backarrow), "\x08");
    EXPECT_EQ(encodeKey(keyEvent(Key::backspace, M::C), backarrow), "\x7f");
    EXPECT_EQ(encodeKey(keyEvent(Key::backspace, M::A), backarrow), ESC + "\x7f");
    EXPECT_EQ(encodeKey(keyEvent(Key::backspace, M::C | M::A), backarrow), ESC + "\x08");
}

TEST(KeyLegacyEncoding, TextOnBackspaceEnterAndEscape) {
    // A single control byte keeps the table; other text replaces it (backspace: nothing at all).
    EXPECT_EQ(encodeKey(keyEvent(Key::enter, 0, "\r"), {}), "\r");
    EXPECT_EQ(encodeKey(keyEvent(Key::enter, 0, "x"), {}), "x");
    EXPECT_EQ(encodeKey(keyEvent(Key::escape, 0, "\x1b"), {}), ESC);
    EXPECT_EQ(encodeKey(keyEvent(Key::escape, 0, "q"), {}), "q");
    EXPECT_EQ(encodeKey(keyEvent(Key::backspace, 0, "\x7f"), {}), "\x7f");
    EXPECT_EQ(encodeKey(keyEvent(Key::backspace, 0, "x"), {}), "");
    EXPECT_EQ(encodeKey(keyEvent(Key::tab, M::S, "x"), {}), ESC + "[Z");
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

KeyEncoderOptions level2(OptionAsAlt optionAsAlt = OptionAsAlt::never) {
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

// The control keys every terminal sends, as the Linux view hands them over (a control
// character's text is left out; the key's character stands in), in the three keyboard modes a
// program can choose: none (what a shell gets), modifyOtherKeys level 2, kitty disambiguation.
TEST(KeyLegacyEncoding, ControlKeysInEachKeyboardMode) {
    using namespace M;
    struct Row {
        const char* what;
        KeyEvent event;
        std::string legacy;
        std::string level2;
        std::string kitty;
    };
    const Key i = letterKey('i'), m = letterKey('m');
    const Row rows[] = {
        {"Ctrl+[", keyEvent(Key::bracketLeft, C, "", '['), ESC, ESC, ESC + "[91;5u"},
        {"Ctrl+[ with the key's text", keyEvent(Key::bracketLeft, C, "[", '['), ESC,
         ESC + "[27;5;91~", ESC + "[91;5u"},
        {"Ctrl+I", keyEvent(i, C, "", 'i'), "\t", "\t", ESC + "[105;5u"},
        {"Ctrl+M", keyEvent(m, C, "", 'm'), "\r", "\r", ESC + "[109;5u"},
        {"Ctrl+Shift+I", keyEvent(i, C | S, "", 'i'), "", "", ESC + "[105;6u"},
        {"Ctrl+Shift+6 (^)", withConsumed(keyEvent(digitKey(6), C | S, "^", '6'), S), "\x1e",
         ESC + "[27;6;94~", ESC + "[54;6u"},
        {"Shift+Return", keyEvent(Key::enter, S, "", '\r'), "\r", ESC + "[27;2;13~",
         ESC + "[13;2u"},
        {"Ctrl+Return", keyEvent(Key::enter, C, "", '\r'), "\r", ESC + "[27;5;13~",
         ESC + "[13;5u"},
        {"Ctrl+Shift+Return", keyEvent(Key::enter, C | S, "", '\r'), "\r", ESC + "[27;6;13~",
         ESC + "[13;6u"},
        {"Alt+Return", keyEvent(Key::enter, A, "", '\r'), ESC + "\r", ESC + "[27;3;13~",
         ESC + "[13;3u"},
        {"Ctrl+Tab", keyEvent(Key::tab, C, "", '\t'), "\t", ESC + "[27;5;9~", ESC + "[9;5u"},
        {"Shift+Tab", keyEvent(Key::tab, S, "", '\t'), ESC + "[Z", ESC + "[27;2;9~",
         ESC + "[9;2u"},
        {"Ctrl+Escape", keyEvent(Key::escape, C, "", 0x1b), ESC, ESC + "[27;5;27~",
         ESC + "[27;5u"},
        {"Ctrl+.", keyEvent(Key::period, C, ".", '.'), ".", ESC + "[27;5;46~", ESC + "[46;5u"},
        {"Ctrl+Shift+. (>)", withConsumed(keyEvent(Key::period, C | S, ">", '.'), S), ">",
         ESC + "[27;6;62~", ESC + "[46;6u"},
        {"Ctrl+C", keyEvent(letterKey('c'), C, "", 'c'), "\x03", "\x03", ESC + "[99;5u"},
    };
    for (const auto& row : rows) {
        KeyEncoderOptions legacy, level2, kitty;
        level2.modifyOtherKeys2 = true;
        kitty.kittyFlags = KittyKeyFlags::Disambiguate;
        EXPECT_EQ(readable(encodeKey(row.event, legacy)), readable(row.legacy)) << row.what;
        EXPECT_EQ(readable(encodeKey(row.event, level2)), readable(row.level2))
            << row.what << " (modifyOtherKeys 2)";
        EXPECT_EQ(readable(encodeKey(row.event, kitty)), readable(row.kitty))
            << row.what << " (kitty flags 1)";
    }
}

TEST(KeyLegacyEncoding, TypedCharactersWithModifiers) {
    using namespace M;
    const Key a = letterKey('a'), b = letterKey('b'), c = letterKey('c'), e = letterKey('e'),
              i = letterKey('i');
    const auto both = altOptions(OptionAsAlt::both);
    const TextRow rows[] = {
        {"plain", keyEvent(a, 0, "a", 'a'), {}, "a"},
        {"shifted", keyEvent(a, S, "A", 'a'), {}, "A"},
        {"multi-byte text", keyEvent(e, 0, "\xc3\xa9", 'e'), {}, "\xc3\xa9"},
        {"control c", keyEvent(c, C, "c", 'c'), {}, "\x03"},
        {"control alt c", keyEvent(c, C | A, "c", 'c'), {}, ESC + "\x03"},
        {"control alt c, alt consumed", withConsumed(keyEvent(c, C | A, "c", 'c'), A), {}, "\x03"},
        {"control i is tab", keyEvent(i, C, "i", 'i'), {}, "\t"},
        {"control m is return", keyEvent(letterKey('m'), C, "m", 'm'), {}, "\r"},
        {"control [ is escape", keyEvent(Key::bracketLeft, C, "[", '['), {}, ESC},
        {"control [ without text", keyEvent(Key::bracketLeft, C, "", '['), {}, ESC},
        {"control alt i", keyEvent(i, C | A, "i", 'i'), {}, ESC + "\t"},
        {"control shift i is the application's", keyEvent(i, C | S, "I", 'i'), {}, ""},
        {"control with caps lock letter", keyEvent(c, C | KeyMods::CapsLock, "C", 'c'), {}, "\x03"},
        {"control space", keyEvent(Key::space, C, " ", ' '), {}, std::string(1, '\0')},
        {"control 2", keyEvent(digitKey(2), C, "2", '2'), {}, std::string(1, '\0')},
        {"control @ typed unshifted", keyEvent(digitKey(2), C, "@", '2'), {}, std::string(1, '\0')},
        {"control shift @", keyEvent(digitKey(2), C | S, "@", '2'), {}, std::string(1, '\0')},
        {"control 3", keyEvent(digitKey(3), C, "3", '3'), {}, ESC},
        {"control shift / gives ?", keyEvent(Key::slash, C | S, "?", '/'), {}, "\x7f"},
        {"control shift 6 gives ^", keyEvent(digitKey(6), C | S, "^", '6'), {}, "\x1e"},
        {"control 1 maps to itself", keyEvent(digitKey(1), C, "1", '1'), {}, "1"},
        {"control ; has no control byte: its text", keyEvent(Key::semicolon, C, ";", ';'), {}, ";"},
        {"control shift ; (colon)", keyEvent(Key::semicolon, C | S, ":", ';'), {}, ":"},
        {"control .", keyEvent(Key::period, C, ".", '.'), {}, "."},
        {"control shift . (>)", keyEvent(Key::period, C | S, ">", '.'), {}, ">"},
        {"control alt . with alt as ESC", keyEvent(Key::period, C | A, ".", '.'), both, ESC + "."},
        {"control without text uses the key", keyEvent(c, C), {}, "\x03"},
        {"control alt without text", keyEvent(c, C | A), {}, ESC + "\x03"},
        {"control shift without text", keyEvent(c, C | S), {}, ""},
        {"control with two-byte text uses the key", keyEvent(e, C, "\xc3\xa9", 'e'), {}, "\x05"},
        {"control with longer text on an unknown key",
         keyEvent(Key::unidentified, C, "ab"),
         {},
         "ab"},
        {"control super sends nothing", keyEvent(c, C | U, "c", 'c'), {}, ""},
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
        {"alt on a modifier key sends nothing", keyEvent(Key::shiftLeft, A | S), both, ""},
        {"alt without alt-sends-ESC", keyEvent(b, A, "b", 'b'),
         altOptions(OptionAsAlt::both, false), "b"},
        {"alt consumed by the layout", withConsumed(keyEvent(b, A, "\xe2\x88\xab", 'b'), A), both,
         "\xe2\x88\xab"},
        {"left option only, left alt", keyEvent(b, A, "x", 'b'), altOptions(OptionAsAlt::leftOnly),
         ESC + "x"},
        {"left option only, right alt", keyEvent(b, A | KeyMods::AltRightSide, "x", 'b'),
         altOptions(OptionAsAlt::leftOnly), "x"},
        {"right option only, right alt", keyEvent(b, A | KeyMods::AltRightSide, "x", 'b'),
         altOptions(OptionAsAlt::rightOnly), ESC + "x"},
        {"right option only, left alt", keyEvent(b, A, "x", 'b'),
         altOptions(OptionAsAlt::rightOnly), "x"},
        {"super sends nothing", keyEvent(letterKey('k'), U, "k", 'k'), {}, ""},
        {"release sends nothing", withAction(keyEvent(a, 0, "a", 'a'), KeyAction::release), {}, ""},
        {"repeat sends the text", withAction(keyEvent(a, 0, "a", 'a'), KeyAction::repeat), {}, "a"},
        {"composing sends nothing", composing(keyEvent(a, 0, "a", 'a')), {}, ""},
        {"invalid UTF-8 is sent unchanged",
         keyEvent(Key::unidentified, C, "\xff\xfe"),
         {},
         "\xff\xfe"},
        {"longer invalid text with control uses the key", keyEvent(a, C, "\xff\xfe"), {}, "\x01"},
        {"one invalid byte with control", keyEvent(Key::unidentified, C, "\xff"), {}, "\xff"},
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
        {"shift space", keyEvent(Key::space, S, " ", ' '), level2(), ESC + "[27;2;32~"},
        {"super a", keyEvent(a, U, "a", 'a'), level2(), ESC + "[27;9;97~"},
        {"option composing is not alt", keyEvent(a, A, "\xc3\xa5", 'a'), level2(), "\xc3\xa5"},
        {"option composing, one byte", keyEvent(a, A, "a", 'a'), level2(), "a"},
        {"option as alt", keyEvent(a, A, "a", 'a'), level2(OptionAsAlt::both), ESC + "[27;3;97~"},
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
