// The key encoder checked against the tables of the kitty keyboard protocol's published
// documentation. The fixture tables below were transcribed from that documentation's text
// (functional key codes, modifier bits, event types, legacy functional keys, C0 controls,
// legacy text keys, ctrl mapping, and the examples in its prose); nothing is read at run time.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "support/KeyReferenceCheck.h"
#include "support/KeyReferenceNotation.h"
#include "support/KeyTestSupport.h"

namespace zaririrovi::test {
namespace {

// Turns transcribed reference tables into expected bytes and checks the key encoder against them.
// A row's notation, such as "CSI 27 u" or "0x0d", is expanded to bytes, the matching key event is
// encoded, and both go to a checker under a text label. Where this encoder differs by choice, the
// checker is given the label, the bytes sent here and a reason when it is constructed. The first
// tests set protocol flags; the later ones leave them at their defaults to cover the legacy
// encoding.
const std::string ESC = "\x1b";
namespace F = KittyKeyFlags;

// A change to this helper affects just the protocol tests, as the legacy ones build their options
// directly.
KeyEncoderOptions kitty(uint8_t flags) {
    KeyEncoderOptions options;
    options.kittyFlags = flags;
    return options;
}

// ---- Functional key codes (name, "CSI" column) ----

struct FunctionalRow {
    const char* name;
    // Number and final byte; " or " separates alternative forms, and the encoder may send either
    // one.
    const char* csi;
};

// The names are lookup keys, not just labels: each has to appear in the name map or in the list of
// absent keys below, or the functional key test fails for that row.
const FunctionalRow kFunctionalKeyCodes[] = {
    {"ESCAPE", "27 u"},
    {"ENTER", "13 u"},
    {"TAB", "9 u"},
    {"BACKSPACE", "127 u"},
    {"INSERT", "2 ~"},
    {"DELETE", "3 ~"},
    {"LEFT", "1 D"},
    {"RIGHT", "1 C"},
    {"UP", "1 A"},
    {"DOWN", "1 B"},
    {"PAGE_UP", "5 ~"},
    {"PAGE_DOWN", "6 ~"},
    {"HOME", "1 H or 7 ~"},
    {"END", "1 F or 8 ~"},
    {"CAPS_LOCK", "57358 u"},
    {"SCROLL_LOCK", "57359 u"},
    {"NUM_LOCK", "57360 u"},
    {"PRINT_SCREEN", "57361 u"},
    {"PAUSE", "57362 u"},
    {"MENU", "57363 u"},
    {"F1", "1 P or 11 ~"},
    {"F2", "1 Q or 12 ~"},
    {"F3", "1 R or 13 ~"},
    {"F4", "1 S or 14 ~"},
    {"F5", "15 ~"},
    {"F6", "17 ~"},
    {"F7", "18 ~"},
    {"F8", "19 ~"},
    {"F9", "20 ~"},
    {"F10", "21 ~"},
    {"F11", "23 ~"},
    {"F12", "24 ~"},
    {"F13", "57376 u"},
    {"F14", "57377 u"},
    {"F15", "57378 u"},
    {"F16", "57379 u"},
    {"F17", "57380 u"},
    {"F18", "57381 u"},
    {"F19", "57382 u"},
    {"F20", "57383 u"},
    {"F21", "57384 u"},
    {"F22", "57385 u"},
    {"F23", "57386 u"},
    {"F24", "57387 u"},
    {"F25", "57388 u"},
    {"F26", "57389 u"},
    {"F27", "57390 u"},
    {"F28", "57391 u"},
    {"F29", "57392 u"},
    {"F30", "57393 u"},
    {"F31", "57394 u"},
    {"F32", "57395 u"},
    {"F33", "57396 u"},
    {"F34", "57397 u"},
    {"F35", "57398 u"},
    {"KP_0", "57399 u"},
    {"KP_1", "57400 u"},
    {"KP_2", "57401 u"},
    {"KP_3", "57402 u"},
    {"KP_4", "57403 u"},
    {"KP_5", "57404 u"},
    {"KP_6", "57405 u"},
    {"KP_7", "57406 u"},
    {"KP_8", "57407 u"},
    {"KP_9", "57408 u"},
    {"KP_DECIMAL", "57409 u"},
    {"KP_DIVIDE", "57410 u"},
    {"KP_MULTIPLY", "57411 u"},
    {"KP_SUBTRACT", "57412 u"},
    {"KP_ADD", "57413 u"},
    {"KP_ENTER", "57414 u"},
    {"KP_EQUAL", "57415 u"},
    {"KP_SEPARATOR", "57416 u"},
    {"KP_LEFT", "57417 u"},
    {"KP_RIGHT", "57418 u"},
    {"KP_UP", "57419 u"},
    {"KP_DOWN", "57420 u"},
    {"KP_PAGE_UP", "57421 u"},
    {"KP_PAGE_DOWN", "57422 u"},
    {"KP_HOME", "57423 u"},
    {"KP_END", "57424 u"},
    {"KP_INSERT", "57425 u"},
    {"KP_DELETE", "57426 u"},
    {"KP_BEGIN", "1 E or 57427 ~"},
    {"MEDIA_PLAY", "57428 u"},
    {"MEDIA_PAUSE", "57429 u"},
    {"MEDIA_PLAY_PAUSE", "57430 u"},
    {"MEDIA_REVERSE", "57431 u"},
    {"MEDIA_STOP", "57432 u"},
    {"MEDIA_FAST_FORWARD", "57433 u"},
    {"MEDIA_REWIND", "57434 u"},
    {"MEDIA_TRACK_NEXT", "57435 u"},
    {"MEDIA_TRACK_PREVIOUS", "57436 u"},
    {"MEDIA_RECORD", "57437 u"},
    {"LOWER_VOLUME", "57438 u"},
    {"RAISE_VOLUME", "57439 u"},
    {"MUTE_VOLUME", "57440 u"},
    {"LEFT_SHIFT", "57441 u"},
    {"LEFT_CONTROL", "57442 u"},
    {"LEFT_ALT", "57443 u"},
    {"LEFT_SUPER", "57444 u"},
    {"LEFT_HYPER", "57445 u"},
    {"LEFT_META", "57446 u"},
    {"RIGHT_SHIFT", "57447 u"},
    {"RIGHT_CONTROL", "57448 u"},
    {"RIGHT_ALT", "57449 u"},
    {"RIGHT_SUPER", "57450 u"},
    {"RIGHT_HYPER", "57451 u"},
    {"RIGHT_META", "57452 u"},
    {"ISO_LEVEL3_SHIFT", "57453 u"},
    {"ISO_LEVEL5_SHIFT", "57454 u"},
};

// Reference keys with no physical key in this terminal's key set.
const std::vector<std::string> kNotInKeySet = {"F26",
                                               "F27",
                                               "F28",
                                               "F29",
                                               "F30",
                                               "F31",
                                               "F32",
                                               "F33",
                                               "F34",
                                               "F35",
                                               "MEDIA_PLAY",
                                               "MEDIA_PAUSE",
                                               "MEDIA_REVERSE",
                                               "MEDIA_FAST_FORWARD",
                                               "MEDIA_REWIND",
                                               "MEDIA_RECORD",
                                               "LEFT_HYPER",
                                               "LEFT_META",
                                               "RIGHT_HYPER",
                                               "RIGHT_META",
                                               "ISO_LEVEL3_SHIFT",
                                               "ISO_LEVEL5_SHIFT"};

std::map<std::string, Key> referenceKeyNames() {
    // What the table calls SUPER is the meta key of this key set, so LEFT_META and RIGHT_META are
    // listed as absent instead. Media and volume keys are mapped even though they encode to
    // nothing, so that their silence is checked too.
    std::map<std::string, Key> keys = {
        {"ESCAPE", Key::escape},
        {"ENTER", Key::enter},
        {"TAB", Key::tab},
        {"BACKSPACE", Key::backspace},
        {"INSERT", Key::insert},
        {"DELETE", Key::delete_},
        {"LEFT", Key::arrowLeft},
        {"RIGHT", Key::arrowRight},
        {"UP", Key::arrowUp},
        {"DOWN", Key::arrowDown},
        {"PAGE_UP", Key::pageUp},
        {"PAGE_DOWN", Key::pageDown},
        {"HOME", Key::home},
        {"END", Key::end},
        {"CAPS_LOCK", Key::capsLock},
        {"SCROLL_LOCK", Key::scrollLock},
        {"NUM_LOCK", Key::numLock},
        {"PRINT_SCREEN", Key::printScreen},
        {"PAUSE", Key::pause},
        {"MENU", Key::contextMenu},
        {"KP_DECIMAL", Key::numpadDecimal},
        {"KP_DIVIDE", Key::numpadDivide},
        {"KP_MULTIPLY", Key::numpadMultiply},
        {"KP_SUBTRACT", Key::numpadSubtract},
        {"KP_ADD", Key::numpadAdd},
        {"KP_ENTER", Key::numpadEnter},
        {"KP_EQUAL", Key::numpadEqual},
        {"KP_SEPARATOR", Key::numpadSeparator},
        {"KP_LEFT", Key::numpadLeft},
        {"KP_RIGHT", Key::numpadRight},
        {"KP_UP", Key::numpadUp},
        {"KP_DOWN", Key::numpadDown},
        {"KP_PAGE_UP", Key::numpadPageUp},
        {"KP_PAGE_DOWN", Key::numpadPageDown},
        {"KP_HOME", Key::numpadHome},
        {"KP_END", Key::numpadEnd},
        {"KP_INSERT", Key::numpadInsert},
        {"KP_DELETE", Key::numpadDelete},
        {"KP_BEGIN", Key::numpadBegin},
        {"MEDIA_PLAY_PAUSE", Key::mediaPlayPause},
        {"MEDIA_STOP", Key::mediaStop},
        {"MEDIA_TRACK_NEXT", Key::mediaTrackNext},
        {"MEDIA_TRACK_PREVIOUS", Key::mediaTrackPrevious},
        {"LOWER_VOLUME", Key::audioVolumeDown},
        {"RAISE_VOLUME", Key::audioVolumeUp},
        {"MUTE_VOLUME", Key::audioVolumeMute},
        {"LEFT_SHIFT", Key::shiftLeft},
        {"LEFT_CONTROL", Key::controlLeft},
        {"LEFT_ALT", Key::altLeft},
        {"LEFT_SUPER", Key::metaLeft},
        {"RIGHT_SHIFT", Key::shiftRight},
        {"RIGHT_CONTROL", Key::controlRight},
        {"RIGHT_ALT", Key::altRight},
        {"RIGHT_SUPER", Key::metaRight},
    };
    // F26 to F35 are in the reference table but not in this key set, so the loop stops at 25 and
    // the rest are in the absent list; raising one means shortening the other.
    for (unsigned n = 1; n <= 25; ++n) keys["F" + std::to_string(n)] = functionKey(n);
    for (unsigned d = 0; d <= 9; ++d) keys["KP_" + std::to_string(d)] = numpadDigitKey(d);
    return keys;
}

// The escape code of a "number final" entry with a modifier field (1 = none): the "1 X" forms
// drop the 1 when there are no modifiers.
std::string functionalBytes(const std::string& entry, unsigned modifierField) {
    const std::string bytes = referenceBytes(entry);  // e.g. "1D", "27u", "57427~"
    // The entry ends in a single final byte and everything before it is the number, so an empty
    // entry is not allowed here.
    const std::string number = bytes.substr(0, bytes.size() - 1);
    const char final = bytes.back();
    if (modifierField == 1) {
        // "1 D" becomes ESC [D, while "27 u" stays ESC [27u. The test on the final byte limits the
        // dropping of the 1 to letter forms, since in the u and tilde forms the number identifies
        // the key.
        return ESC + "[" + (number == "1" && final != 'u' && final != '~' ? "" : number) + final;
    }
    // With a modifier field the number has to stay, even a 1, because the modifiers are the second
    // parameter: "1 D" with field 5 becomes ESC [1;5D.
    return ESC + "[" + number + ";" + std::to_string(modifierField) + final;
}

TEST(KeyKittyReference, FunctionalKeyCodes) {
    // Each entry holds a label, the bytes sent here and the reason they differ from the reference.
    // Labels have to match what the loop below builds, the row name with " ctrl" added for the
    // modified pass, so a key that differs in both passes needs two entries.
    KeyReferenceCheck check({
        {"MENU", "", "the context-menu key has no code in the protocol's encoding here"},
        {"MENU ctrl", "", "the context-menu key has no code in the protocol's encoding here"},
        {"KP_BEGIN", ESC + "[57427u", "keypad begin ends in u like every other keypad key"},
        {"KP_BEGIN ctrl", ESC + "[57427;5u", "keypad begin ends in u like the other keypad keys"},
        {"MEDIA_PLAY_PAUSE", "", "media keys are not encoded"},
        {"MEDIA_PLAY_PAUSE ctrl", "", "media keys are not encoded"},
        {"MEDIA_STOP", "", "media keys are not encoded"},
        {"MEDIA_STOP ctrl", "", "media keys are not encoded"},
        {"MEDIA_TRACK_NEXT", "", "media keys are not encoded"},
        {"MEDIA_TRACK_NEXT ctrl", "", "media keys are not encoded"},
        {"MEDIA_TRACK_PREVIOUS", "", "media keys are not encoded"},
        {"MEDIA_TRACK_PREVIOUS ctrl", "", "media keys are not encoded"},
        {"LOWER_VOLUME", "", "volume keys are not encoded"},
        {"LOWER_VOLUME ctrl", "", "volume keys are not encoded"},
        {"RAISE_VOLUME", "", "volume keys are not encoded"},
        {"RAISE_VOLUME ctrl", "", "volume keys are not encoded"},
        {"MUTE_VOLUME", "", "volume keys are not encoded"},
        {"MUTE_VOLUME ctrl", "", "volume keys are not encoded"},
    });
    const auto keys = referenceKeyNames();
    for (const auto& row : kFunctionalKeyCodes) {
        const auto found = keys.find(row.name);
        // A name without a key is accepted only when it is listed as absent, so a misspelled or
        // forgotten name is reported and not silently skipped.
        if (found == keys.end()) {
            EXPECT_NE(std::find(kNotInKeySet.begin(), kNotInKeySet.end(), row.name),
                      kNotInKeySet.end())
                << row.name << " is neither mapped to a key nor listed as absent";
            continue;
        }
        // The zero is typed as uint16_t because the braced list needs both elements to have the
        // same type.
        for (uint16_t mods : {uint16_t{0}, M::C}) {
            std::vector<std::string> reference;
            for (const auto& entry : referenceAlternatives(row.csi)) {
                // Control is worth 4, so its field is 1 + 4 = 5, and 1 stands for no modifiers.
                // HOME with control therefore accepts ESC [1;5H or ESC [7;5~.
                reference.push_back(functionalBytes(entry, mods ? 5 : 1));
            }
            // The report-all flag is needed because modifier and lock keys send nothing without
            // it, and Enter, Tab and Backspace would send their single bytes.
            const std::string actual =
                encodeKey(keyEvent(found->second, mods), kitty(F::ReportAll));
            // This label is also what ties a result to the list of differences above.
            check.check(std::string(row.name) + (mods ? " ctrl" : ""), actual, reference);
        }
    }
}

// ---- Modifiers: bit field, sent as 1 + bits ----

TEST(KeyKittyReference, ModifierEncoding) {
    struct Row {
        const char* name;
        // The value as the protocol counts it, before 1 is added; the next field holds the same
        // modifiers in the encoder's own bits, which need not have the same values.
        unsigned bits;
        uint16_t mods;
    };
    const Row rows[] = {
        {"shift", 0b1, M::S},
        {"alt", 0b10, M::A},
        {"ctrl", 0b100, M::C},
        {"super", 0b1000, M::U},
        {"caps_lock", 0b1000000, KeyMods::CapsLock},
        {"num_lock", 0b10000000, KeyMods::NumLock},
        {"ctrl+shift", 0b101, M::C | M::S},
    };
    // An empty list: no differences from the reference are declared for this test.
    KeyReferenceCheck check({});
    for (const auto& row : rows) {
        // Escape serves as the carrier because it is already sent as a code under Disambiguate, so
        // the modifier field is the one part that changes. Caps Lock gives 1 + 64 = 65 and Num
        // Lock 1 + 128 = 129.
        check.check(row.name, encodeKey(keyEvent(Key::escape, row.mods), kitty(F::Disambiguate)),
                    ESC + "[27;" + std::to_string(1 + row.bits) + "u");
    }
    // "to represent shift only, the value would be 1 + 1 = 2"; "ctrl+shift ... 1 + 0b101 = 6".
    check.check("shift example", encodeKey(keyEvent(Key::escape, M::S), kitty(F::Disambiguate)),
                referenceBytes("CSI 27;2 u"));
    check.check("ctrl+shift example",
                encodeKey(keyEvent(Key::escape, M::C | M::S), kitty(F::Disambiguate)),
                referenceBytes("CSI 27;6 u"));
}

// ---- Event types: "CSI key-code;modifier:N" ----

TEST(KeyKittyReference, EventTypes) {
    KeyReferenceCheck check({});
    // Both flags are set: Disambiguate gives Escape its code form, and event reporting adds the
    // repeat and release types.
    const auto options = kitty(F::Disambiguate | F::ReportEvents);
    auto event = keyEvent(Key::escape);
    // A press is the default: "CSI key-code" and "CSI key-code;modifier:1" mean the same.
    check.check("press", encodeKey(event, options),
                {referenceBytes("CSI 27 u"), referenceBytes("CSI 27;1:1 u")});
    // The same event is reused with just its action changed, so the three checks differ in nothing
    // else.
    event.action = KeyAction::repeat;
    // The event type hangs on the modifier field, so the 1 that a press may omit has to be written
    // here.
    check.check("repeat", encodeKey(event, options), referenceBytes("CSI 27;1:2 u"));
    event.action = KeyAction::release;
    check.check("release", encodeKey(event, options), referenceBytes("CSI 27;1:3 u"));
}

// ---- Examples in the protocol's prose ----

TEST(KeyKittyReference, ProseExamples) {
    // The reference leaves the modifier field empty for Option+a, while this encoder writes 3,
    // which is 1 + 2 for alt. The label has to stay the same as in the check further down.
    KeyReferenceCheck check({
        {"option+a text", ESC + "[97;3;229u",
         "the modifier field reports every held modifier, so Option stays visible as alt"},
    });
    const Key a = letterKey('a');
    // Text as code points (report all keys and associated text).
    check.check("shift+a text",
                encodeKey(keyEvent(a, M::S, "A", 'a'), kitty(F::ReportAll | F::ReportText)),
                referenceBytes("CSI 97 ; 2 ; 65 u"));
    auto optionA = keyEvent(a, M::A, "\xc3\xa5", 'a');
    // Alt is marked as consumed, as when the layout used Option to produce U+00E5, yet the
    // modifier field still shows it; codepoint 229 is that letter.
    optionA.consumedMods = M::A;
    check.check("option+a text", encodeKey(optionA, kitty(F::ReportAll | F::ReportText)),
                referenceBytes("CSI 97 ; ; 229 u"));
    // Key codes are always the unshifted key.
    check.check("ctrl+shift+a",
                encodeKey(keyEvent(a, M::C | M::S, "A", 'a'), kitty(F::Disambiguate)),
                referenceBytes("CSI 97;6 u"));
    // A Cyrillic layout's ctrl+es (U+0441) reports the base layout key c (99) after an empty
    // shifted key.
    check.check("ctrl+cyrillic es base key",
                encodeKey(keyEvent(letterKey('c'), M::C, "\xd1\x81", 0x441),
                          kitty(F::Disambiguate | F::ReportAlternates)),
                referenceBytes("CSI 1089::99;5 u"));
    // Disambiguate: ctrl+c is a CSI u code; Enter, Tab and Backspace keep their legacy bytes.
    check.check("disambiguate ctrl+c",
                encodeKey(keyEvent(letterKey('c'), M::C, "c", 'c'), kitty(F::Disambiguate)),
                referenceBytes("CSI 99;5 u"));
    // The same key is checked again at the end with all keys reported, where it becomes CSI 13 u,
    // so the pair shows which flag causes the change.
    check.check("disambiguate enter", encodeKey(keyEvent(Key::enter), kitty(F::Disambiguate)),
                referenceBytes("0x0d"));
    check.check("disambiguate tab", encodeKey(keyEvent(Key::tab), kitty(F::Disambiguate)),
                referenceBytes("0x09"));
    // The reference allows either byte for Backspace, so both are passed as acceptable.
    check.check("disambiguate backspace",
                encodeKey(keyEvent(Key::backspace), kitty(F::Disambiguate)),
                {referenceBytes("0x7f"), referenceBytes("0x08")});
    check.check("disambiguate escape", encodeKey(keyEvent(Key::escape), kitty(F::Disambiguate)),
                referenceBytes("CSI 27 u"));
    // Report all keys: Enter, Tab and Backspace become escape codes too.
    check.check("all keys enter", encodeKey(keyEvent(Key::enter), kitty(F::ReportAll)),
                referenceBytes("CSI 13 u"));
}

// ---- Legacy functional encoding (name, escape code; ", " separates the cursor-key mode form) --

TEST(KeyKittyReference, LegacyFunctionalKeys) {
    struct Row {
        Key key;
        // One form, or two separated by a comma and a space: the normal bytes first, then those
        // for cursor key mode.
        const char* code;
    };
    // Only the arrows, Home and End have a second form. F1 to F4 use SS3 in both modes, and the
    // remaining keys use CSI in both.
    const Row rows[] = {
        {Key::insert, "CSI 2 ~"},          {Key::delete_, "CSI 3 ~"},
        {Key::pageUp, "CSI 5 ~"},          {Key::pageDown, "CSI 6 ~"},
        {Key::arrowUp, "CSI A, SS3 A"},    {Key::arrowDown, "CSI B, SS3 B"},
        {Key::arrowRight, "CSI C, SS3 C"}, {Key::arrowLeft, "CSI D, SS3 D"},
        {Key::home, "CSI H, SS3 H"},       {Key::end, "CSI F, SS3 F"},
        {functionKey(1), "SS3 P"},         {functionKey(2), "SS3 Q"},
        {functionKey(3), "SS3 R"},         {functionKey(4), "SS3 S"},
        {functionKey(5), "CSI 15 ~"},      {functionKey(6), "CSI 17 ~"},
        {functionKey(7), "CSI 18 ~"},      {functionKey(8), "CSI 19 ~"},
        {functionKey(9), "CSI 20 ~"},      {functionKey(10), "CSI 21 ~"},
        {functionKey(11), "CSI 23 ~"},     {functionKey(12), "CSI 24 ~"},
        {Key::contextMenu, "CSI 29 ~"},
    };
    KeyReferenceCheck check({});
    for (const auto& row : rows) {
        const std::string code = row.code;
        // With no comma this is npos, and substr(0, npos) takes the whole string, so single-form
        // rows need no separate handling.
        const size_t comma = code.find(", ");
        const std::string normal = referenceBytes(code.substr(0, comma));
        // The 2 steps over the comma and the space. A row with one form expects the same bytes in
        // both modes, which checks that cursor key mode leaves that key alone.
        const std::string cursorMode =
            comma == std::string::npos ? normal : referenceBytes(code.substr(comma + 2));
        KeyEncoderOptions options;
        check.check(code, encodeKey(keyEvent(row.key), options), normal);
        // The normal form has to be checked before this line, because the same options object is
        // used for both checks.
        options.cursorKeyApplication = true;
        check.check(code + " cursor key mode", encodeKey(keyEvent(row.key), options), cursorMode);
    }
}

// ---- C0 controls of the legacy encoding ----

TEST(KeyKittyReference, LegacyC0Controls) {
    using namespace M;
    const char* columns[] = {"No mods",      "Ctrl",        "Alt",       "Shift",
                             "Ctrl + Shift", "Alt + Shift", "Ctrl + Alt"};
    // Runs parallel to the column names and to the seven cells of each row, so a column added or
    // moved in one has to change in all three.
    const uint16_t columnMods[] = {0, C, A, S, C | S, A | S, C | A};
    struct Row {
        const char* key;
        Key physical;
        const char* text;  // the text the layout gives, without shift and with it
        const char* shiftedText;
        // One expected result per modifier column, as a list of byte values or names: "0x1b 0xd"
        // is two bytes, ESC and then carriage return.
        const char* cells[7];
    };
    // Shift changes only Tab here, to CSI Z, and control changes Backspace to 0x8 and Space to a
    // zero byte. The alt columns put ESC before what the same key sends without alt, so Ctrl + Alt
    // with Backspace is 0x1b 0x8.
    const Row rows[] = {
        {"Enter",
         Key::enter,
         "",
         "",
         {"0xd", "0xd", "0x1b 0xd", "0xd", "0xd", "0x1b 0xd", "0x1b 0xd"}},
        {"Escape",
         Key::escape,
         "",
         "",
         {"0x1b", "0x1b", "0x1b 0x1b", "0x1b", "0x1b", "0x1b 0x1b", "0x1b 0x1b"}},
        {"Backspace",
         Key::backspace,
         "",
         "",
         {"0x7f", "0x8", "0x1b 0x7f", "0x7f", "0x8", "0x1b 0x7f", "0x1b 0x8"}},
        {"Tab",
         Key::tab,
         "",
         "",
         {"0x9", "0x9", "0x1b 0x9", "CSI Z", "CSI Z", "0x1b CSI Z", "0x1b 0x9"}},
        {"Space",
         Key::space,
         " ",
         " ",
         {"0x20", "0x0", "0x1b 0x20", "0x20", "0x0", "0x1b 0x20", "0x1b 0x0"}},
    };
    // Without modifyOtherKeys or the kitty flags, every row is sent as that table has it.
    KeyReferenceCheck check({});
    KeyEncoderOptions options;
    // This and the next setting are for the alt columns, where the reference expects an ESC
    // prefix; Option then acts as alt on both sides.
    options.altSendsEscape = true;
    options.optionAsAlt = OptionAsAlt::both;
    for (const auto& row : rows) {
        for (size_t column = 0; column < std::size(columns); ++column) {
            const uint16_t mods = columnMods[column];
            const char* text = (mods & S) ? row.shiftedText : row.text;
            // Space is the one key here with text, so it gets ' ' as its unshifted codepoint, and
            // the rows whose text is empty get 0.
            const auto event = keyEvent(row.physical, mods, text, *row.text ? ' ' : 0);
            check.check(std::string(row.key) + "/" + columns[column], encodeKey(event, options),
                        referenceBytes(row.cells[column]));
        }
    }
}

// ---- Legacy text keys: example encodings ----

TEST(KeyKittyReference, LegacyTextKeyExamples) {
    using namespace M;
    // The order differs from the table of control keys above, with shift before alt and ctrl, so
    // the two sets of column arrays cannot be exchanged.
    const char* columns[] = {"Plain",     "shift",    "alt",       "ctrl",
                             "shift+alt", "alt+ctrl", "ctrl+shift"};
    const uint16_t columnMods[] = {0, S, A, C, S | A, A | C, C | S};
    struct Row {
        const char* key;
        Key physical;
        // Used both as the text without shift and as the unshifted codepoint, which stays the same
        // when shift is held.
        char plain;
        char shifted;
        // A cell may name a character followed by its decimal code in brackets, as in "i (105)",
        // or give ESC and a character, or a CSI sequence.
        const char* cells[7];
    };
    const Row rows[] = {
        {"i",
         letterKey('i'),
         'i',
         'I',
         {"i (105)", "I (73)", "ESC i", ") (41)", "ESC I", "ESC )", "CSI 105; 6 u"}},
        {"3",
         digitKey(3),
         '3',
         '#',
         {"3 (51)", "# (35)", "ESC 3", "3 (51)", "ESC #", "ESC 3", "CSI 51; 6 u"}},
        {";",
         Key::semicolon,
         ';',
         ':',
         {"; (59)", ": (58)", "ESC ;", "; (59)", "ESC :", "ESC ;", "CSI 59; 6 u"}},
    };
    // The legacy mode sends what xterm sends, where the kitty documentation gives that
    // terminal's own legacy forms.
    const std::string asXterm =
        "without modifyOtherKeys or the kitty flags a Ctrl combination sends its control byte, "
        "else its text, as xterm sends it";
    const std::string asCtrlMapping = "ctrl+i is Tab, as the ctrl mapping table below has it";
    // Labels are the key, a slash and the column name, as the loop below builds them. The cells
    // not listed here have no declared difference, such as ;/ctrl, where the text ; is expected in
    // both.
    KeyReferenceCheck check({
        {"i/ctrl", "\t", asCtrlMapping},
        {"i/alt+ctrl", ESC + "\t", asCtrlMapping},
        {"i/ctrl+shift", "", "Ctrl+Shift with a letter is the application's shortcuts here"},
        {"3/ctrl", ESC, "ctrl+3 follows the ctrl mapping table (3 gives 27)"},
        {"3/alt+ctrl", ESC + ESC, "ctrl+3 follows the ctrl mapping table, alt adds ESC"},
        {"3/ctrl+shift", "#", asXterm},
        {";/ctrl+shift", ":", asXterm},
    });
    KeyEncoderOptions options;
    options.altSendsEscape = true;
    options.optionAsAlt = OptionAsAlt::both;
    for (const auto& row : rows) {
        for (size_t column = 0; column < std::size(columns); ++column) {
            const uint16_t mods = columnMods[column];
            // The count-and-character constructor makes a one-character string. Under shift the
            // text changes to the shifted character, so 3 with shift sends # while its unshifted
            // codepoint stays 3.
            const std::string text(1, (mods & S) ? row.shifted : row.plain);
            const auto event = keyEvent(row.physical, mods, text, static_cast<char32_t>(row.plain));
            check.check(std::string(row.key) + "/" + columns[column], encodeKey(event, options),
                        referenceBytes(row.cells[column]));
        }
    }
}

// ---- Ctrl mapping of ASCII keys (key, emitted byte) ----

TEST(KeyKittyReference, CtrlMapping) {
    struct Row {
        const char* key;
        // The byte expected with control held, kept as an int and narrowed when compared; values
        // here run from 0 to 127.
        int byte;
    };
    // Letters map to their position in the alphabet, a to 1 and z to 26. The digits 0, 1 and 9
    // have no control byte and keep their own codes 48, 49 and 57, while 2 to 8 give 0, 27 to 31
    // and 127.
    const Row rows[] = {
        {"SPC", 0}, {"/", 31}, {"0", 48},  {"1", 49}, {"2", 0},   {"3", 27}, {"4", 28}, {"5", 29},
        {"6", 30},  {"7", 31}, {"8", 127}, {"9", 57}, {"?", 127}, {"@", 0},  {"[", 27}, {"\\", 28},
        {"]", 29},  {"^", 30}, {"_", 31},  {"a", 1},  {"b", 2},   {"c", 3},  {"d", 4},  {"e", 5},
        {"f", 6},   {"g", 7},  {"h", 8},   {"i", 9},  {"j", 10},  {"k", 11}, {"l", 12}, {"m", 13},
        {"n", 14},  {"o", 15}, {"p", 16},  {"q", 17}, {"r", 18},  {"s", 19}, {"t", 20}, {"u", 21},
        {"v", 22},  {"w", 23}, {"x", 24},  {"y", 25}, {"z", 26},  {"~", 30},
    };
    KeyReferenceCheck check({});
    for (const auto& row : rows) {
        // The name is turned into a string first so that its contents are compared, not its
        // address. SPC is the one row whose name is not the character itself.
        const std::string character = std::string(row.key) == "SPC" ? " " : row.key;
        // The character as the layout's text on a key that has no character of its own.
        const auto event =
            keyEvent(Key::unidentified, M::C, character, static_cast<char32_t>(character[0]));
        // Built from a count and a character so that the rows expecting 0 give a string of one
        // zero byte; a C string would end there and come out empty.
        check.check(row.key, encodeKey(event, {}), std::string(1, static_cast<char>(row.byte)));
    }
}

}  // namespace
}  // namespace zaririrovi::test
