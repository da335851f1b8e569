// The kitty keyboard protocol encoding, table-driven over keys, modifiers and flags.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/KeyTestSupport.h"

namespace zaririrovi::test {
namespace {

// Builds key events, encodes them under chosen protocol flags and compares the bytes sent.
// Functional keys are checked exhaustively: the expected bytes are computed by a small second
// encoder inside the test and compared for every combination of key, flags, modifiers and action
// in its lists. Text keys, Enter, Tab, Backspace, alternates and associated text are checked row
// by row against literals, through one shared loop. Encoding takes just an event and options, so
// rows do not depend on each other or on their order.
const std::string ESC = "\x1b";
namespace F = KittyKeyFlags;

// Options other than these two keep their defaults, so legacy modes have to be switched on by the
// test that wants them.
KeyEncoderOptions kitty(uint8_t flags, OptionAsAlt optionAsAlt = OptionAsAlt::never) {
    KeyEncoderOptions options;
    options.kittyFlags = flags;
    options.optionAsAlt = optionAsAlt;
    return options;
}

// The event is taken by value, so the copy is changed and an event held by the caller keeps its
// action.
KeyEvent with(KeyEvent event, KeyAction action) {
    event.action = action;
    return event;
}

struct Row {
    const char* what;
    KeyEvent event;
    uint8_t flags;
    std::string expected;
    // Last and defaulted, so that a row may leave it out; a new field without a default placed
    // after it would force every row to spell it.
    OptionAsAlt optionAsAlt = OptionAsAlt::never;
};

void expectRows(const std::vector<Row>& rows) {
    for (const auto& row : rows) {
        // Both sides pass through the same conversion, so the comparison is made on its output;
        // the label and flags tell which row of the table failed.
        EXPECT_EQ(readable(encodeKey(row.event, kitty(row.flags, row.optionAsAlt))),
                  readable(row.expected))
            << row.what << " (flags " << int(row.flags) << ")";
    }
}

struct Functional {
    Key key;
    // The number written before the final byte. For keys that end in a letter it is 1, a
    // placeholder that appears only when a modifier field follows.
    unsigned code;
    char final;
};

// The functional-key table: every key, code and final.
std::vector<Functional> functionalKeys() {
    // F3 breaks the letter pattern of F1, F2 and F4 and uses 13 with a tilde, because CSI with
    // final R is also the form of a cursor position report.
    std::vector<Functional> keys = {
        {Key::escape, 27, 'u'},
        {Key::insert, 2, '~'},
        {Key::delete_, 3, '~'},
        {Key::arrowLeft, 1, 'D'},
        {Key::arrowRight, 1, 'C'},
        {Key::arrowUp, 1, 'A'},
        {Key::arrowDown, 1, 'B'},
        {Key::pageUp, 5, '~'},
        {Key::pageDown, 6, '~'},
        {Key::home, 1, 'H'},
        {Key::end, 1, 'F'},
        {Key::scrollLock, 57359, 'u'},
        {Key::printScreen, 57361, 'u'},
        {Key::pause, 57362, 'u'},
        {functionKey(1), 1, 'P'},
        {functionKey(2), 1, 'Q'},
        {functionKey(3), 13, '~'},
        {functionKey(4), 1, 'S'},
        {Key::numpadDecimal, 57409, 'u'},
        {Key::numpadDivide, 57410, 'u'},
        {Key::numpadMultiply, 57411, 'u'},
        {Key::numpadSubtract, 57412, 'u'},
        {Key::numpadAdd, 57413, 'u'},
        {Key::numpadEnter, 57414, 'u'},
        {Key::numpadEqual, 57415, 'u'},
        {Key::numpadSeparator, 57416, 'u'},
        {Key::numpadLeft, 57417, 'u'},
        {Key::numpadRight, 57418, 'u'},
        {Key::numpadUp, 57419, 'u'},
        {Key::numpadDown, 57420, 'u'},
        {Key::numpadPageUp, 57421, 'u'},
        {Key::numpadPageDown, 57422, 'u'},
        {Key::numpadHome, 57423, 'u'},
        {Key::numpadEnd, 57424, 'u'},
        {Key::numpadInsert, 57425, 'u'},
        {Key::numpadDelete, 57426, 'u'},
        {Key::numpadBegin, 57427, 'u'},
    };
    // These codes skip 16 and 22, so they are listed one by one where the F13 and keypad digit
    // runs below can be computed.
    const unsigned f5to12[] = {15, 17, 18, 19, 20, 21, 23, 24};
    for (unsigned i = 0; i < 8; ++i) keys.push_back({functionKey(5 + i), f5to12[i], '~'});
    // The codes run without gaps: F13 gives 57376 and F25 gives 57376 + 25 - 13 = 57388.
    for (unsigned n = 13; n <= 25; ++n) keys.push_back({functionKey(n), 57376 + n - 13, 'u'});
    for (unsigned d = 0; d <= 9; ++d) keys.push_back({numpadDigitKey(d), 57399 + d, 'u'});
    return keys;
}

// The protocol's modifier field for a set of key modifier bits.
unsigned kittyModifiers(uint16_t mods) {
    // The field starts at 1, so 1 means no modifiers and the bits add to it: control, shift, alt
    // and super together give 1 + 1 + 2 + 4 + 8 = 16, and Num Lock with shift gives 1 + 1 + 128 =
    // 130.
    return 1 + ((mods & M::S) ? 1 : 0) + ((mods & M::A) ? 2 : 0) + ((mods & M::C) ? 4 : 0) +
           ((mods & M::U) ? 8 : 0) + ((mods & KeyMods::CapsLock) ? 64 : 0) +
           ((mods & KeyMods::NumLock) ? 128 : 0);
}

// Each key goes through 4 flag sets, 8 modifier sets and 3 actions, 96 encodings in all. The
// expected bytes are derived from the key's code and final alone, so a key added to the table is
// covered without further changes here.
TEST(KeyKittyEncoding, FunctionalKeysOverModifiersFlagsAndActions) {
    const uint16_t modifierSets[] = {0,
                                     M::S,
                                     M::C,
                                     M::A,
                                     M::U,
                                     M::C | M::S | M::A | M::U,
                                     KeyMods::CapsLock,
                                     KeyMods::NumLock | M::S};
    const KeyAction actions[] = {KeyAction::press, KeyAction::repeat, KeyAction::release};
    for (const auto& key : functionalKeys()) {
        // Combining flags with | yields an int, and a braced list in a range-for needs one element
        // type, hence the casts back to uint8_t.
        for (uint8_t flags : {F::Disambiguate, uint8_t(F::Disambiguate | F::ReportEvents),
                              F::ReportAll, uint8_t(F::ReportAll | F::ReportEvents)}) {
            const bool events = flags & F::ReportEvents;
            for (uint16_t mods : modifierSets) {
                for (KeyAction action : actions) {
                    const unsigned m = kittyModifiers(mods);
                    // An action whose enum value is 0 is written as event type 3, and other values
                    // are written as they are. This is the release, which the rows further down
                    // expect as :3, with a repeat as :2.
                    const std::string type = std::to_string(
                        static_cast<unsigned>(action) == 0 ? 3 : static_cast<unsigned>(action));
                    std::string expected;
                    // This has to come before the choice of form: without event reporting a
                    // release sends nothing, whatever the key.
                    if (action == KeyAction::release && !events) {
                        expected = "";
                    } else if (key.final == 'u' || key.final == '~') {
                        expected = ESC + "[" + std::to_string(key.code);
                        // In the numbered forms a press carries no event type, so it falls through
                        // to the plain modifier field. A repeat or release needs the field even
                        // without modifiers, to have something to attach the type to: Escape
                        // released gives 27;1:3u.
                        if (events && action != KeyAction::press) {
                            expected += ";" + std::to_string(m) + ":" + type;
                        } else if (m != 1) {
                            expected += ";" + std::to_string(m);
                        }
                        expected += key.final;
                    } else if (events) {
                        // Letter forms differ from the numbered ones: with events on, even a press
                        // with no modifiers is written in full, so Up pressed gives ESC [1;1:1A.
                        expected = ESC + "[1;" + std::to_string(m) + ":" + type + key.final;
                    } else if (m != 1) {
                        expected = ESC + "[1;" + std::to_string(m) + key.final;
                    } else {
                        // With no modifier field to follow, the placeholder 1 goes too: Up is ESC
                        // [A.
                        expected = ESC + "[" + key.final;
                    }
                    EXPECT_EQ(
                        readable(encodeKey(with(keyEvent(key.key, mods), action), kitty(flags))),
                        readable(expected))
                        << "key " << static_cast<uint32_t>(key.key) << " flags " << int(flags)
                        << " mods " << mods << " action " << static_cast<int>(action);
                }
            }
        }
    }
}

TEST(KeyKittyEncoding, ModifierAndLockKeysOnlyWhenAllKeysAreReported) {
    const Functional keys[] = {
        {Key::shiftLeft, 57441, 'u'},  {Key::controlLeft, 57442, 'u'},
        {Key::altLeft, 57443, 'u'},    {Key::metaLeft, 57444, 'u'},
        {Key::shiftRight, 57447, 'u'}, {Key::controlRight, 57448, 'u'},
        {Key::altRight, 57449, 'u'},   {Key::metaRight, 57450, 'u'},
        {Key::capsLock, 57358, 'u'},   {Key::numLock, 57360, 'u'},
    };
    for (const auto& key : keys) {
        const std::string code = std::to_string(key.code);
        EXPECT_EQ(encodeKey(keyEvent(key.key), kitty(F::Disambiguate)), "");
        // Reporting events is not enough to make a modifier or lock key visible; the same key with
        // the report-all flag gives a code.
        EXPECT_EQ(encodeKey(keyEvent(key.key, M::S), kitty(F::Disambiguate | F::ReportEvents)), "");
        EXPECT_EQ(encodeKey(keyEvent(key.key), kitty(F::ReportAll)), ESC + "[" + code + "u");
        EXPECT_EQ(encodeKey(keyEvent(key.key, M::S), kitty(F::ReportAll)),
                  ESC + "[" + code + ";2u");
        // Control gives field 1 + 4 = 5 and the release adds :3, so left Shift released with
        // control held is ESC [57441;5:3u.
        EXPECT_EQ(encodeKey(with(keyEvent(key.key, M::C), KeyAction::release),
                            kitty(F::ReportAll | F::ReportEvents)),
                  ESC + "[" + code + ";5:3u");
    }
}

TEST(KeyKittyEncoding, EnterTabBackspace) {
    using namespace M;
    // These three keys keep their one-byte forms under Disambiguate until a modifier is held, and
    // their releases stay silent even with events on; the report-all flag turns both into codes.
    // Text equal to the key's own control byte counts as the key itself, while other text is sent
    // in place of Enter and suppresses Backspace altogether.
    const std::vector<Row> rows = {
        {"enter", keyEvent(Key::enter), F::Disambiguate, "\r"},
        {"tab", keyEvent(Key::tab), F::Disambiguate, "\t"},
        {"backspace", keyEvent(Key::backspace), F::Disambiguate, "\x7f"},
        {"shift enter", keyEvent(Key::enter, S), F::Disambiguate, ESC + "[13;2u"},
        {"shift tab", keyEvent(Key::tab, S), F::Disambiguate, ESC + "[9;2u"},
        {"control backspace", keyEvent(Key::backspace, C), F::Disambiguate, ESC + "[127;5u"},
        {"enter, all keys", keyEvent(Key::enter), F::ReportAll, ESC + "[13u"},
        {"tab, all keys", keyEvent(Key::tab), F::ReportAll, ESC + "[9u"},
        {"backspace, all keys", keyEvent(Key::backspace), F::ReportAll, ESC + "[127u"},
        {"enter release", with(keyEvent(Key::enter), KeyAction::release),
         F::Disambiguate | F::ReportEvents, ""},
        {"tab release", with(keyEvent(Key::tab), KeyAction::release),
         F::Disambiguate | F::ReportEvents, ""},
        {"backspace release, all keys", with(keyEvent(Key::backspace), KeyAction::release),
         F::ReportAll | F::ReportEvents, ESC + "[127;1:3u"},
        {"enter repeat", with(keyEvent(Key::enter), KeyAction::repeat),
         F::Disambiguate | F::ReportEvents, "\r"},
        {"enter with CR text", keyEvent(Key::enter, 0, "\r"), F::ReportAll, ESC + "[13u"},
        {"enter with other text sends it", keyEvent(Key::enter, 0, "ok"), F::ReportAll, "ok"},
        {"backspace with other text sends nothing", keyEvent(Key::backspace, 0, "x"), F::ReportAll,
         ""},
        {"backspace with DEL text", keyEvent(Key::backspace, 0, "\x7f"), F::Disambiguate, "\x7f"},
        {"enter, no alternates for control codes", keyEvent(Key::enter, S, "\r"),
         F::ReportAll | F::ReportAlternates, ESC + "[13;2u"},
    };
    expectRows(rows);
}

TEST(KeyKittyEncoding, TextKeys) {
    using namespace M;
    const Key a = letterKey('a');
    // The same letter goes out as text or as a code depending on what is left to report. Shift
    // counts unless the layout consumed it, so A is text in one row and 97;2u in the next. Caps
    // Lock does not stop text under Disambiguate, but shows as 1 + 64 = 65 once all keys are
    // reported. Text that is a control byte or invalid UTF-8 is passed over, and the key's
    // unshifted codepoint is used instead.
    const std::vector<Row> rows = {
        {"plain a", keyEvent(a, 0, "a", 'a'), F::Disambiguate, "a"},
        {"control a", keyEvent(a, C, "a", 'a'), F::Disambiguate, ESC + "[97;5u"},
        {"alt a", keyEvent(a, A, "a", 'a'), F::Disambiguate, ESC + "[97;3u"},
        {"control shift a", keyEvent(a, C | S, "A", 'a'), F::Disambiguate, ESC + "[97;6u"},
        {"shift a, shift consumed",
         [&] {
             // The lambda is called on the spot, because consumedMods is set after the event is
             // built and the table needs a finished value.
             auto e = keyEvent(a, S, "A", 'a');
             e.consumedMods = S;
             return e;
         }(),
         F::Disambiguate, "A"},
        {"shift a, nothing consumed", keyEvent(a, S, "A", 'a'), F::Disambiguate, ESC + "[97;2u"},
        {"caps lock a is text", keyEvent(a, KeyMods::CapsLock, "A", 'a'), F::Disambiguate, "A"},
        {"caps lock a, all keys", keyEvent(a, KeyMods::CapsLock, "A", 'a'), F::ReportAll,
         ESC + "[97;65u"},
        {"release of a", with(keyEvent(a, 0, "a", 'a'), KeyAction::release), F::Disambiguate, ""},
        {"release of a with events", with(keyEvent(a, 0, "a", 'a'), KeyAction::release),
         F::Disambiguate | F::ReportEvents, ESC + "[97;1:3u"},
        {"repeat of a with events is text", with(keyEvent(a, 0, "a", 'a'), KeyAction::repeat),
         F::Disambiguate | F::ReportEvents, "a"},
        {"repeat of a, all keys", with(keyEvent(a, 0, "a", 'a'), KeyAction::repeat),
         F::ReportAll | F::ReportEvents, ESC + "[97;1:2u"},
        {"press of a, all keys, events", keyEvent(a, 0, "a", 'a'), F::ReportAll | F::ReportEvents,
         ESC + "[97u"},
        {"non-printable text is not sent as text", keyEvent(a, 0, "\x01", 'a'), F::Disambiguate,
         ESC + "[97u"},
        {"invalid UTF-8 is not sent as text", keyEvent(a, 0, "\xff", 'a'), F::Disambiguate,
         ESC + "[97u"},
        {"space", keyEvent(Key::space, 0, " ", ' '), F::Disambiguate, " "},
        {"control space", keyEvent(Key::space, C, " ", ' '), F::Disambiguate, ESC + "[32;5u"},
        {"no code and no unshifted key", keyEvent(Key::unidentified, C, "x"), F::Disambiguate, ""},
        {"key without table entry uses unshifted", keyEvent(Key::intlRo, C, "", 0x5C),
         F::Disambiguate, ESC + "[92;5u"},
        {"escape", keyEvent(Key::escape), F::Disambiguate, ESC + "[27u"},
        {"composing letter",
         [&] {
             auto e = keyEvent(a, 0, "a", 'a');
             // A letter pressed during composition sends nothing, even with all keys reported.
             e.composing = true;
             return e;
         }(),
         F::ReportAll, ""},
        {"composing shift key",
         [&] {
             auto e = keyEvent(Key::shiftLeft, S);
             // Composition does not silence modifier keys: with all keys reported, Shift still
             // sends its code.
             e.composing = true;
             return e;
         }(),
         F::ReportAll, ESC + "[57441;2u"},
        {"composing shift key without all keys",
         [&] {
             auto e = keyEvent(Key::shiftLeft, S);
             // Without the report-all flag a modifier key stays silent, composing or not.
             e.composing = true;
             return e;
         }(),
         F::Disambiguate, ""},
    };
    expectRows(rows);
}

TEST(KeyKittyEncoding, AlternateKeys) {
    using namespace M;
    // Being a const with a constant initializer, this stays usable in constant expressions, so
    // braced rows may combine it with further flags without a narrowing error.
    const uint8_t alternates = F::Disambiguate | F::ReportAlternates;
    // The first field is key:shifted:base, and a missing shifted key leaves its place empty, as in
    // 1089::99. The shifted key needs shift held. The base is left out when it equals the shifted
    // key, so the digit key 2 giving "2" over U+00A7 is 167:50 and not 167:50:50, and also when
    // the text has more than one codepoint.
    const std::vector<Row> rows = {
        {"shift a gives the shifted key", keyEvent(letterKey('a'), S, "A", 'a'), alternates,
         ESC + "[97:65;2u"},
        {"shifted key needs shift", keyEvent(letterKey('a'), C, "a", 'a'), alternates,
         ESC + "[97;5u"},
        {"base layout key of another layout", keyEvent(letterKey('c'), C, "\xd1\x81", 0x441),
         alternates, ESC + "[1089::99;5u"},
        {"shifted and base layout key", keyEvent(letterKey('c'), C | S, "\xd0\xa1", 0x441),
         alternates, ESC + "[1089:1057:99;6u"},
        {"base equal to shifted is left out", keyEvent(digitKey(2), S, "2", 0x0A7), alternates,
         ESC + "[167:50;2u"},
        {"no base with longer text", keyEvent(letterKey('c'), C, "ab", 0x441), alternates,
         ESC + "[1089;5u"},
        {"keypad key's base", keyEvent(numpadDigitKey(1), 0), F::ReportAll | F::ReportAlternates,
         ESC + "[57400::49u"},
        {"letter forms carry no alternates", keyEvent(Key::arrowUp, S),
         F::Disambiguate | F::ReportAlternates, ESC + "[1;2A"},
    };
    expectRows(rows);
}

TEST(KeyKittyEncoding, AssociatedText) {
    using namespace M;
    const uint8_t text = F::ReportAll | F::ReportText;
    const Key a = letterKey('a');
    // Associated text is the third field, as decimal codepoints joined by colons. With no
    // modifiers the second field stays but is empty, as in 97;;97u, so the text cannot be read as
    // a modifier. Control, super and an Option key acting as alt suppress the text; with Option
    // left to compose, U+00E5 is still reported as 229. A literal split after \x01 keeps the b
    // from joining the hex escape.
    const std::vector<Row> rows = {
        {"plain a", keyEvent(a, 0, "a", 'a'), text, ESC + "[97;;97u"},
        {"shift a", keyEvent(a, S, "A", 'a'), text, ESC + "[97;2;65u"},
        {"several codepoints", keyEvent(a, 0, "a\xc3\xa9", 'a'), text, ESC + "[97;;97:233u"},
        {"control codepoints are left out",
         keyEvent(a, 0,
                  "a\x01"
                  "b",
                  'a'),
         text, ESC + "[97;;97:98u"},
        {"only control codepoints", keyEvent(a, 0, "\x01", 'a'), text, ESC + "[97u"},
        {"not with control", keyEvent(a, C, "a", 'a'), text, ESC + "[97;5u"},
        {"not with super", keyEvent(a, U, "a", 'a'), text, ESC + "[97;9u"},
        {"option composing keeps the text", keyEvent(a, A, "\xc3\xa5", 'a'), text,
         ESC + "[97;3;229u"},
        {"not with alt acting as alt", keyEvent(a, A, "\xc3\xa5", 'a'), text, ESC + "[97;3u",
         OptionAsAlt::both},
        {"not on release", with(keyEvent(a, 0, "a", 'a'), KeyAction::release),
         text | F::ReportEvents, ESC + "[97;1:3u"},
        {"on repeat", with(keyEvent(a, 0, "a", 'a'), KeyAction::repeat), text | F::ReportEvents,
         ESC + "[97;1:2;97u"},
        {"invalid UTF-8 is not reported", keyEvent(a, 0, "\xc3", 'a'), text, ESC + "[97u"},
        {"with alternates", keyEvent(a, S, "A", 'a'), text | F::ReportAlternates,
         ESC + "[97:65;2;65u"},
        {"shift a, disambiguate alternates text", keyEvent(a, S, "A", 'a'),
         F::Disambiguate | F::ReportAlternates | F::ReportText, ESC + "[97:65;2;65u"},
        {"shift a consumed is text",
         [&] {
             auto e = keyEvent(a, S, "A", 'a');
             // With shift consumed by the layout no modifier is left to report, so plain text wins
             // over the alternates and text flags.
             e.consumedMods = S;
             return e;
         }(),
         F::Disambiguate | F::ReportAlternates | F::ReportText, "A"},
    };
    expectRows(rows);
}

TEST(KeyKittyEncoding, AnyFlagChoosesTheProtocolOverLegacyModes) {
    KeyEncoderOptions options = kitty(F::Disambiguate);
    // The first of these modes changes what an arrow key sends in legacy mode and the second
    // concerns modified keys such as control a; with a kitty flag set, neither affects the two
    // keys below.
    options.cursorKeyApplication = true;
    options.modifyOtherKeys2 = true;
    EXPECT_EQ(encodeKey(keyEvent(Key::arrowUp), options), ESC + "[A");
    EXPECT_EQ(encodeKey(keyEvent(letterKey('a'), M::C, "a", 'a'), options), ESC + "[97;5u");
}

}  // namespace
}  // namespace zaririrovi::test
