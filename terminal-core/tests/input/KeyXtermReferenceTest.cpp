// The legacy key encoding checked against xterm's published control-sequence documentation: its
// PC-style function keys (cursor keys, home and end, F1-F12 and their modifier codes), the
// VT220-style keypad and function keys, modifyOtherKeys and the Alt/Meta table. The fixture
// tables were transcribed from that documentation's text; nothing is read at run time.
#include <gtest/gtest.h>

#include <string>

#include "support/KeyReferenceCheck.h"
#include "support/KeyReferenceNotation.h"
#include "support/KeyTestSupport.h"

namespace zaririrovi::test {
namespace {

const std::string ESC = "\x1b";

// Cursor keys and home/end: (key, Normal, Application) under DECCKM.
TEST(KeyXtermReference, CursorKeysUnderCursorKeyMode) {
    struct Row {
        const char* name;
        Key key;
        const char* normal;
        const char* application;
    };
    const Row rows[] = {
        {"Cursor Up", Key::arrowUp, "CSI A", "SS3 A"},
        {"Cursor Down", Key::arrowDown, "CSI B", "SS3 B"},
        {"Cursor Right", Key::arrowRight, "CSI C", "SS3 C"},
        {"Cursor Left", Key::arrowLeft, "CSI D", "SS3 D"},
        {"Home", Key::home, "CSI H", "SS3 H"},
        {"End", Key::end, "CSI F", "SS3 F"},
    };
    KeyReferenceCheck check({});
    for (const auto& row : rows) {
        KeyEncoderOptions options;
        check.check(std::string(row.name) + " normal", encodeKey(keyEvent(row.key), options),
                    referenceBytes(row.normal));
        options.cursorKeyApplication = true;
        check.check(std::string(row.name) + " application", encodeKey(keyEvent(row.key), options),
                    referenceBytes(row.application));
    }
}

// The VT220-style application keypad: (key, Numeric, Application).
TEST(KeyXtermReference, Vt220Keypad) {
    struct Row {
        const char* name;
        Key key;
        const char* text;  // what the layout types on that key
        const char* numeric;
        const char* application;
    };
    const Row rows[] = {
        {"Enter", Key::numpadEnter, "\r", "CR", "SS3 M"},
        {"* (multiply)", Key::numpadMultiply, "*", "*", "SS3 j"},
        {"+ (add)", Key::numpadAdd, "+", "+", "SS3 k"},
        {", (comma)", Key::numpadSeparator, ",", ",", "SS3 l"},
        {"- (minus)", Key::numpadSubtract, "-", "-", "SS3 m"},
        {". (period)", Key::numpadDecimal, ".", ".", "SS3 n"},
        {"/ (divide)", Key::numpadDivide, "/", "/", "SS3 o"},
        {"0", numpadDigitKey(0), "0", "0", "SS3 p"},
        {"1", numpadDigitKey(1), "1", "1", "SS3 q"},
        {"2", numpadDigitKey(2), "2", "2", "SS3 r"},
        {"3", numpadDigitKey(3), "3", "3", "SS3 s"},
        {"4", numpadDigitKey(4), "4", "4", "SS3 t"},
        {"5", numpadDigitKey(5), "5", "5", "SS3 u"},
        {"6", numpadDigitKey(6), "6", "6", "SS3 v"},
        {"7", numpadDigitKey(7), "7", "7", "SS3 w"},
        {"8", numpadDigitKey(8), "8", "8", "SS3 x"},
        {"9", numpadDigitKey(9), "9", "9", "SS3 y"},
        {"= (equal)", Key::numpadEqual, "=", "=", "SS3 X"},
    };
    // The table's Space, Tab and PF1-PF4 rows have no keypad key in this terminal's key set.
    KeyReferenceCheck check({
        {", (comma) application", ",",
         "the keypad separator has no application sequence: its "
         "text is sent"},
        {"= (equal) application", "=",
         "the keypad equal key has no application sequence: its "
         "text is sent"},
    });
    for (const auto& row : rows) {
        KeyEncoderOptions options;
        check.check(std::string(row.name) + " numeric",
                    encodeKey(keyEvent(row.key, 0, row.text), options),
                    referenceBytes(row.numeric));
        options.keypadApplication = true;
        check.check(std::string(row.name) + " application",
                    encodeKey(keyEvent(row.key, 0, row.text), options),
                    referenceBytes(row.application));
    }
}

// Function keys: PC-style F1-F12 and the VT220's F13-F20.
TEST(KeyXtermReference, FunctionKeys) {
    const char* sequences[] = {"SS3 P",     "SS3 Q",     "SS3 R",     "SS3 S",     "CSI 1 5 ~",
                               "CSI 1 7 ~", "CSI 1 8 ~", "CSI 1 9 ~", "CSI 2 0 ~", "CSI 2 1 ~",
                               "CSI 2 3 ~", "CSI 2 4 ~", "CSI 2 5 ~", "CSI 2 6 ~", "CSI 2 8 ~",
                               "CSI 2 9 ~", "CSI 3 1 ~", "CSI 3 2 ~", "CSI 3 3 ~", "CSI 3 4 ~"};
    KeyReferenceCheck check({});
    for (unsigned n = 1; n <= 20; ++n) {
        check.check("F" + std::to_string(n), encodeKey(keyEvent(functionKey(n)), {}),
                    referenceBytes(sequences[n - 1]));
    }
}

// Modifier codes appended as a parameter: "shift-F5 would be sent as CSI 1 5 ; 2 ~". Meta here
// is the super (Command) key.
TEST(KeyXtermReference, FunctionKeyModifierCodes) {
    using namespace M;
    struct Row {
        unsigned code;
        const char* modifiers;
        uint16_t mods;
    };
    const Row rows[] = {
        {2, "Shift", S},
        {3, "Alt", A},
        {4, "Shift + Alt", S | A},
        {5, "Control", C},
        {6, "Shift + Control", S | C},
        {7, "Alt + Control", A | C},
        {8, "Shift + Alt + Control", S | A | C},
        {9, "Meta", U},
        {10, "Meta + Shift", U | S},
        {11, "Meta + Alt", U | A},
        {12, "Meta + Alt + Shift", U | A | S},
        {13, "Meta + Ctrl", U | C},
        {14, "Meta + Ctrl + Shift", U | C | S},
        {15, "Meta + Ctrl + Alt", U | C | A},
        {16, "Meta + Ctrl + Alt + Shift", U | C | A | S},
    };
    KeyReferenceCheck check({
        {"F3 Shift", ESC + "[13;2~",
         "F3 with modifiers uses CSI 13;<m>~, never read as a cursor "
         "position report"},
    });
    for (const auto& row : rows) {
        const std::string m = std::to_string(row.code);
        check.check(std::string("F5 ") + row.modifiers,
                    encodeKey(keyEvent(functionKey(5), row.mods), {}),
                    referenceBytes("CSI 1 5 ; " + m + " ~"));
        check.check(std::string("Up ") + row.modifiers,
                    encodeKey(keyEvent(Key::arrowUp, row.mods), {}),
                    referenceBytes("CSI 1 ; " + m + " A"));
    }
    // "the SS3 sent before F1 through F4 is altered to CSI when sending a function key modifier"
    const char finals[] = {'P', 'Q', 'R', 'S'};
    for (unsigned n = 1; n <= 4; ++n) {
        check.check("F" + std::to_string(n) + " Shift", encodeKey(keyEvent(functionKey(n), S), {}),
                    referenceBytes(std::string("CSI 1 ; 2 ") + finals[n - 1]));
    }
}

// modifyOtherKeys: "alt-Tab sends CSI 2 7 ; 3 ; 9 ~"; at level 2 "shift-Tab sends CSI 2 7 ; 2 ;
// 9 ~ rather than CSI Z".
TEST(KeyXtermReference, ModifyOtherKeys) {
    KeyReferenceCheck check({});
    KeyEncoderOptions level2;
    level2.modifyOtherKeys2 = true;
    check.check("alt-Tab", encodeKey(keyEvent(Key::tab, M::A), level2),
                referenceBytes("CSI 2 7 ; 3 ; 9 ~"));
    check.check("shift-Tab", encodeKey(keyEvent(Key::tab, M::S), level2),
                referenceBytes("CSI 2 7 ; 2 ; 9 ~"));
    check.check("shift-Tab without modifyOtherKeys", encodeKey(keyEvent(Key::tab, M::S), {}),
                referenceBytes("CSI Z"));
}

// The Alt/Meta table for a character x, with metaSendsEscape (DEC private mode 1036) off and on;
// "shift" there means the character moved up by 128. Meta is the Option key acting as Alt.
TEST(KeyXtermReference, MetaSendsEscape) {
    KeyReferenceCheck check({
        {"Meta-x, metaSendsEscape off", "x",
         "no eight-bit meta: without Alt-sends-ESC the "
         "layout's text is sent"},
    });
    const auto x = letterKey('x');
    for (bool metaSendsEscape : {false, true}) {
        KeyEncoderOptions options;
        options.optionAsAlt = OptionAsAlt::both;
        options.altSendsEscape = metaSendsEscape;
        const std::string suffix =
            metaSendsEscape ? ", metaSendsEscape ON" : ", metaSendsEscape off";
        check.check("x" + suffix, encodeKey(keyEvent(x, 0, "x", 'x'), options), "x");
        check.check("Meta-x" + suffix, encodeKey(keyEvent(x, M::A, "x", 'x'), options),
                    referenceBytes(metaSendsEscape ? "ESC x" : "0xf8"));
    }
}

}  // namespace
}  // namespace zaririrovi::test
