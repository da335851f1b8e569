/*
 * Translates a Qt key event by physical position first and by Qt key second. The native scan code
 * goes through evdevKeys to a reference-layout code, which engineKey hands to the engine's table
 * and unshiftedCodepoint looks up in the two Qt tables. Events without a listed scan code are
 * matched on their Qt key instead, with the keypad modifier choosing the table. Modifier bits,
 * printable text and the side of an Alt key are derived separately from the same event. Two
 * further functions deal with the platform's input context rather than with single events.
 */
#include "TermView/keyboard/KeyMapping.h"

#include <QtGui/private/qguiapplication_p.h>
#include <qpa/qplatforminputcontext.h>
#include <qpa/qplatformintegration.h>

#include <cstdlib>
#include <string_view>
#include <unordered_map>

namespace TermView::KeyMapping {
namespace {

// A Qt key, its reference-layout key code and the character it gives unmodified (0: none).
struct QtKeyEntry {
    // Entries may share a code, but then they must also share the unshifted character, because
    // unshiftedCodepoint takes the first entry with a matching code.
    int qtKey;
    std::uint16_t code;
    std::uint32_t unshifted;
};

// A shifted symbol repeats its base key's data: Key_1 and Key_Exclam both give code 18 and '1', so
// the lookup by Qt key works whether or not Shift changed the key. Code 0 is the letter A, not a
// missing value.
constexpr QtKeyEntry qtKeys[] = {
    // Letters.
    {Qt::Key_A, 0, 'a'},
    {Qt::Key_B, 11, 'b'},
    {Qt::Key_C, 8, 'c'},
    {Qt::Key_D, 2, 'd'},
    {Qt::Key_E, 14, 'e'},
    {Qt::Key_F, 3, 'f'},
    {Qt::Key_G, 5, 'g'},
    {Qt::Key_H, 4, 'h'},
    {Qt::Key_I, 34, 'i'},
    {Qt::Key_J, 38, 'j'},
    {Qt::Key_K, 40, 'k'},
    {Qt::Key_L, 37, 'l'},
    {Qt::Key_M, 46, 'm'},
    {Qt::Key_N, 45, 'n'},
    {Qt::Key_O, 31, 'o'},
    {Qt::Key_P, 35, 'p'},
    {Qt::Key_Q, 12, 'q'},
    {Qt::Key_R, 15, 'r'},
    {Qt::Key_S, 1, 's'},
    {Qt::Key_T, 17, 't'},
    {Qt::Key_U, 32, 'u'},
    {Qt::Key_V, 9, 'v'},
    {Qt::Key_W, 13, 'w'},
    {Qt::Key_X, 7, 'x'},
    {Qt::Key_Y, 16, 'y'},
    {Qt::Key_Z, 6, 'z'},
    // Digits and their shifted symbols on the reference layout.
    {Qt::Key_1, 18, '1'},
    {Qt::Key_2, 19, '2'},
    {Qt::Key_3, 20, '3'},
    {Qt::Key_4, 21, '4'},
    {Qt::Key_5, 23, '5'},
    {Qt::Key_6, 22, '6'},
    {Qt::Key_7, 26, '7'},
    {Qt::Key_8, 28, '8'},
    {Qt::Key_9, 25, '9'},
    {Qt::Key_0, 29, '0'},
    {Qt::Key_Exclam, 18, '1'},
    {Qt::Key_At, 19, '2'},
    {Qt::Key_NumberSign, 20, '3'},
    {Qt::Key_Dollar, 21, '4'},
    {Qt::Key_Percent, 23, '5'},
    {Qt::Key_AsciiCircum, 22, '6'},
    {Qt::Key_Ampersand, 26, '7'},
    {Qt::Key_Asterisk, 28, '8'},
    {Qt::Key_ParenLeft, 25, '9'},
    {Qt::Key_ParenRight, 29, '0'},
    // Punctuation and its shifted forms.
    {Qt::Key_Minus, 27, '-'},
    {Qt::Key_Underscore, 27, '-'},
    {Qt::Key_Equal, 24, '='},
    {Qt::Key_Plus, 24, '='},
    {Qt::Key_BracketLeft, 33, '['},
    {Qt::Key_BraceLeft, 33, '['},
    {Qt::Key_BracketRight, 30, ']'},
    {Qt::Key_BraceRight, 30, ']'},
    {Qt::Key_Backslash, 42, '\\'},
    {Qt::Key_Bar, 42, '\\'},
    {Qt::Key_Semicolon, 41, ';'},
    {Qt::Key_Colon, 41, ';'},
    {Qt::Key_Apostrophe, 39, '\''},
    {Qt::Key_QuoteDbl, 39, '\''},
    {Qt::Key_Comma, 43, ','},
    {Qt::Key_Less, 43, ','},
    {Qt::Key_Period, 47, '.'},
    {Qt::Key_Greater, 47, '.'},
    {Qt::Key_Slash, 44, '/'},
    {Qt::Key_Question, 44, '/'},
    {Qt::Key_QuoteLeft, 50, '`'},
    {Qt::Key_AsciiTilde, 50, '`'},
    {Qt::Key_Space, 49, ' '},
    // Editing and navigation.
    {Qt::Key_Return, 36, '\r'},
    {Qt::Key_Tab, 48, '\t'},
    {Qt::Key_Backtab, 48, '\t'},
    {Qt::Key_Backspace, 51, 0x7f},
    {Qt::Key_Escape, 53, 0x1b},
    {Qt::Key_Delete, 117, 0},
    {Qt::Key_Home, 115, 0},
    {Qt::Key_End, 119, 0},
    {Qt::Key_PageUp, 116, 0},
    {Qt::Key_PageDown, 121, 0},
    {Qt::Key_Insert, 114, 0},
    {Qt::Key_Help, 114, 0},
    {Qt::Key_Left, 123, 0},
    {Qt::Key_Right, 124, 0},
    {Qt::Key_Down, 125, 0},
    {Qt::Key_Up, 126, 0},
    {Qt::Key_Enter, 76, '\r'},
    {Qt::Key_Clear, 71, 0},
    // Function keys.
    {Qt::Key_F1, 122, 0},
    {Qt::Key_F2, 120, 0},
    {Qt::Key_F3, 99, 0},
    {Qt::Key_F4, 118, 0},
    {Qt::Key_F5, 96, 0},
    {Qt::Key_F6, 97, 0},
    {Qt::Key_F7, 98, 0},
    {Qt::Key_F8, 100, 0},
    {Qt::Key_F9, 101, 0},
    {Qt::Key_F10, 109, 0},
    {Qt::Key_F11, 103, 0},
    {Qt::Key_F12, 111, 0},
    {Qt::Key_F13, 105, 0},
    {Qt::Key_F14, 107, 0},
    {Qt::Key_F15, 113, 0},
    {Qt::Key_F16, 106, 0},
    {Qt::Key_F17, 64, 0},
    {Qt::Key_F18, 79, 0},
    {Qt::Key_F19, 80, 0},
    {Qt::Key_F20, 90, 0},
    // Modifier keys (left side).
    {Qt::Key_Shift, 56, 0},
    {Qt::Key_Control, 59, 0},
    {Qt::Key_Alt, 58, 0},
    {Qt::Key_Meta, 55, 0},
    {Qt::Key_CapsLock, 57, 0},
};

// Keypad keys, told apart by Qt's keypad modifier.
constexpr QtKeyEntry keypadKeys[] = {
    {Qt::Key_0, 82, '0'},     {Qt::Key_1, 83, '1'},      {Qt::Key_2, 84, '2'},
    {Qt::Key_3, 85, '3'},     {Qt::Key_4, 86, '4'},      {Qt::Key_5, 87, '5'},
    {Qt::Key_6, 88, '6'},     {Qt::Key_7, 89, '7'},      {Qt::Key_8, 91, '8'},
    {Qt::Key_9, 92, '9'},     {Qt::Key_Period, 65, '.'}, {Qt::Key_Asterisk, 67, '*'},
    {Qt::Key_Plus, 69, '+'},  {Qt::Key_Slash, 75, '/'},  {Qt::Key_Enter, 76, '\r'},
    {Qt::Key_Minus, 78, '-'}, {Qt::Key_Equal, 81, '='},  {Qt::Key_Clear, 71, 0},
};

// Linux evdev key numbers and their reference-layout key codes.
constexpr std::pair<std::uint16_t, std::uint16_t> evdevKeys[] = {
    {1, 53},    {2, 18},    {3, 19},    {4, 20},    {5, 21},    {6, 23},    {7, 22},    {8, 26},
    {9, 28},    {10, 25},   {11, 29},   {12, 27},   {13, 24},   {14, 51},   {15, 48},   {16, 12},
    {17, 13},   {18, 14},   {19, 15},   {20, 17},   {21, 16},   {22, 32},   {23, 34},   {24, 31},
    {25, 35},   {26, 33},   {27, 30},   {28, 36},   {29, 59},   {30, 0},    {31, 1},    {32, 2},
    {33, 3},    {34, 5},    {35, 4},    {36, 38},   {37, 40},   {38, 37},   {39, 41},   {40, 39},
    {41, 50},   {42, 56},   {43, 42},   {44, 6},    {45, 7},    {46, 8},    {47, 9},    {48, 11},
    {49, 45},   {50, 46},   {51, 43},   {52, 47},   {53, 44},   {54, 60},   {55, 67},   {56, 58},
    {57, 49},   {58, 57},   {59, 122},  {60, 120},  {61, 99},   {62, 118},  {63, 96},   {64, 97},
    {65, 98},   {66, 100},  {67, 101},  {68, 109},  {71, 89},   {72, 91},   {73, 92},   {74, 78},
    {75, 86},   {76, 87},   {77, 88},   {78, 69},   {79, 83},   {80, 84},   {81, 85},   {82, 82},
    {83, 65},   {87, 103},  {88, 111},  {96, 76},   {97, 62},   {98, 75},   {100, 61},  {102, 115},
    {103, 126}, {104, 116}, {105, 123}, {106, 124}, {107, 119}, {108, 125}, {109, 121}, {110, 114},
    {111, 117}, {117, 81},  {125, 55},  {126, 54},  {183, 105}, {184, 107}, {185, 113}, {186, 106},
    {187, 64},  {188, 79},  {189, 80},  {190, 90},
};

// X11 key codes are evdev numbers plus 8.
constexpr std::uint32_t xkbKeycodeOffset = 8;
// These two are compared with the event's native virtual key, which holds the keysym on X11 and
// Wayland.
constexpr std::uint32_t altLeftKeysym = 0xffe9;
constexpr std::uint32_t altRightKeysym = 0xffea;
constexpr std::uint32_t x11LockMask = 0x2;

// A keypad event missing from keypadKeys falls through to the main table. Key_5 gives 87 with the
// keypad modifier and 23 without it, while Key_Home gives 115 either way. The returned pointer
// refers to a constant table and stays valid.
const QtKeyEntry* findQtKey(const QKeyEvent& event) {
    const bool keypad = event.modifiers().testFlag(Qt::KeypadModifier);
    if (keypad) {
        for (const auto& entry : keypadKeys) {
            if (entry.qtKey == event.key()) return &entry;
        }
    }
    for (const auto& entry : qtKeys) {
        if (entry.qtKey == event.key()) return &entry;
    }
    return nullptr;
}

std::optional<std::uint16_t> codeFromScanCode(std::uint32_t scanCode) {
    // Built once, on the first call, from the constant pairs.
    static const std::unordered_map<std::uint16_t, std::uint16_t> table(std::begin(evdevKeys),
                                                                        std::end(evdevKeys));
    // Guards the unsigned subtraction below and covers 0, the value of an event without a native
    // scan code.
    if (scanCode < xkbKeycodeOffset) return std::nullopt;
    // Scan code 38 minus 8 is evdev key 30, which maps to code 0, the letter A position.
    const auto found = table.find(static_cast<std::uint16_t>(scanCode - xkbKeycodeOffset));
    if (found == table.end()) return std::nullopt;
    return found->second;
}

}  // namespace

std::optional<std::uint16_t> referenceKeyCode(const QKeyEvent& event) {
    // Tests whether the optional holds a value, not whether the code is nonzero, so code 0 is
    // returned like the others. The scan code goes first because it names the position whatever
    // the layout prints there.
    if (const auto code = codeFromScanCode(event.nativeScanCode())) return code;
    if (const auto* entry = findQtKey(event)) return entry->code;
    return std::nullopt;
}

std::uint32_t engineKey(const QKeyEvent& event) {
    const auto code = referenceKeyCode(event);
    return code ? TermEngine::MacKeyCode::tesseltKey(*code)
                : TermEngine::TesseltKeyRaw::unidentified;
}

// Flags without a counterpart here, such as the keypad flag, are dropped.
TermEngine::Modifiers modifiers(Qt::KeyboardModifiers held) {
    using TermEngine::Modifiers;
    std::uint16_t bits = 0;
    if (held.testFlag(Qt::ShiftModifier)) bits |= Modifiers::shift;
    if (held.testFlag(Qt::ControlModifier)) bits |= Modifiers::control;
    if (held.testFlag(Qt::AltModifier)) bits |= Modifiers::option;
    if (held.testFlag(Qt::MetaModifier)) bits |= Modifiers::command;
    return Modifiers::fromRaw(bits);
}

TermEngine::Modifiers modifiers(const QKeyEvent& event) {
    auto mods = modifiers(event.modifiers());
    // Qt's modifier flags have no Caps Lock bit, so it is read from the native modifier state.
    if ((event.nativeModifiers() & x11LockMask) != 0)
        mods.rawValue |= TermEngine::Modifiers::capsLock;
    return mods;
}

std::uint32_t unshiftedCodepoint(const QKeyEvent& event) {
    // Follows the position, not the active layout: on a French layout the key that types "a" has
    // scan code 24, evdev key 16 and code 12, and so gives 'q'.
    if (const auto code = codeFromScanCode(event.nativeScanCode())) {
        for (const auto& entry : qtKeys) {
            if (entry.code == *code) return entry.unshifted;
        }
        for (const auto& entry : keypadKeys) {
            if (entry.code == *code) return entry.unshifted;
        }
    }
    // Reached without a mapped scan code, and also for codes in neither Qt table: the right-hand
    // modifiers 54, 60, 61 and 62, whose Qt keys then give 0.
    const auto* entry = findQtKey(event);
    return entry ? entry->unshifted : 0;
}

std::optional<QString> printableKeyText(const QString& text, bool composing) {
    QString kept;
    // Walking code points rather than UTF-16 units keeps a surrogate pair together as one scalar.
    for (const char32_t scalar : text.toUcs4()) {
        if (scalar <= 0x1f || scalar == 0x7f) continue;
        if (!composing && scalar >= 0xf700 && scalar <= 0xf8ff) continue;
        kept += QString::fromUcs4(&scalar, 1);
    }
    // Text made up of control characters, such as the single U+0003 of Ctrl+C, ends here as none,
    // so a caller can tell it from printable text.
    if (kept.isEmpty()) return std::nullopt;
    return kept;
}

// Judges by the QT_IM_MODULE environment variable alone: unset, empty or "compose" gives true, and
// another name, such as "ibus", gives false.
bool isKeyboardLayoutInputSource() {
    const char* module = std::getenv("QT_IM_MODULE");
    if (module == nullptr) return true;
    const std::string_view name(module);
    return name.empty() || name == "compose";
}

// Relies on Qt's private platform interface, which carries no compatibility promise between Qt
// versions, so check it when Qt is upgraded. Without a platform integration or input context it
// does nothing.
void loadComposeTable() {
    QPlatformIntegration* integration = QGuiApplicationPrivate::platformIntegration();
    QPlatformInputContext* context = integration ? integration->inputContext() : nullptr;
    if (!context) return;
    // The compose context reads its table when it is first handed a key press. A modifier's
    // keysym leaves its state as it was, and the event goes nowhere else.
    constexpr quint32 shiftLeftKeysym = 0xffe1;
    // The last three arguments are the native scan code, virtual key and modifiers; the keysym
    // goes in the virtual key, and the event carries no text.
    const QKeyEvent press(QEvent::KeyPress, Qt::Key_Shift, Qt::NoModifier, 0, shiftLeftKeysym, 0);
    context->filterEvent(&press);
}

std::optional<bool> altKeySide(const QKeyEvent& event) {
    // Key_AltGr is a separate Qt key, so an event reported that way gives none.
    if (event.key() != Qt::Key_Alt) return std::nullopt;
    if (event.nativeVirtualKey() == altRightKeysym) return false;
    if (event.nativeVirtualKey() == altLeftKeysym) return true;
    // Used when the keysym is neither Alt: scan code 108 is evdev key 100, code 61, the right Alt.
    // With no mapped code either, the answer defaults to left.
    if (const auto code = codeFromScanCode(event.nativeScanCode())) return *code != 61;
    return true;
}

}  // namespace TermView::KeyMapping
