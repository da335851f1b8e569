// Key equivalents of the main menu and their one translation to Linux keys. An equivalent is a
// key text and a modifier mask in the menu's own bit layout (Command, Shift, Option, Control,
// Function); every place that shows or matches a menu shortcut goes through linuxModifiers(),
// so the bar, the key bindings and the shortcuts overlay always agree.
//
// Command alone is Ctrl+Shift and Option is Alt. Each modifier set of the bar has exactly one
// Linux combination (table below), none is Ctrl or Alt alone (programs keep those) and none is
// a combination the Debian desktops take by default:
//   Command                      Ctrl+Shift
//   Option+Command               Ctrl+Alt+Shift
//   Shift+Command                Ctrl+Shift+Super
//   Shift+Option+Command         Ctrl+Alt+Shift+Super
//   Control+Command              Ctrl+Alt
//   Control+Option+Command       Ctrl+Alt+Super
//   Control+Shift+Command        Ctrl+Super
//   Control+Shift+Option+Command Alt+Shift+Super
// Without Command each modifier stands for itself (Control is Ctrl, Option is Alt).
#pragma once

#include <QKeySequence>
#include <QList>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace Ombry {

struct MenuModifier {
    static constexpr std::uint32_t shift = 0x20000;
    static constexpr std::uint32_t control = 0x40000;
    static constexpr std::uint32_t option = 0x80000;
    static constexpr std::uint32_t command = 0x100000;
    static constexpr std::uint32_t function = 0x800000;
    // The device-independent part of a mask.
    static constexpr std::uint32_t deviceIndependent = 0xffff0000;
};

// The menu's key characters for keys without text.
struct MenuKey {
    static constexpr char32_t upArrow = 0xF700;
    static constexpr char32_t downArrow = 0xF701;
    static constexpr char32_t leftArrow = 0xF702;
    static constexpr char32_t rightArrow = 0xF703;
    static constexpr char32_t f11Key = 0xF70E;
    static const std::string up, down, left, right, returnKey, f11;
};

struct KeyEquivalent {
    std::string key;  // UTF-8, one character; empty: no shortcut
    std::uint32_t modifiers = 0;
    bool operator==(const KeyEquivalent&) const = default;
};

// An upper-case key implies Shift; "{" and "}" are Shift with "[" and "]".
KeyEquivalent normalizedForKeyboard(const KeyEquivalent& equivalent);
// The Linux modifiers of a menu modifier mask (the table above).
Qt::KeyboardModifiers linuxModifiers(std::uint32_t modifiers);
// The key sequence a Linux keyboard presses for an equivalent; empty for no key.
QKeySequence linuxKeySequence(const KeyEquivalent& equivalent);
// The menu modifier mask a Linux key press holds (the table above read backwards); none for a
// combination the table has no row for (Super without Command).
std::optional<std::uint32_t> menuModifiers(Qt::KeyboardModifiers held);
// Every sequence that presses it: the key sequence, and for a symbol typed with Shift on the
// common layouts ("+", "?") also the form Qt reports once Shift has made the symbol (no Shift).
QList<QKeySequence> linuxKeySequences(const KeyEquivalent& equivalent);
// The keys an action's row answers besides its equivalent's: the Linux desktop's own keys for it
// (Ctrl+PageDown and Ctrl+PageUp for the next and previous tab). They follow no remapping.
QList<QKeySequence> linuxSecondKeys(std::string_view action);
// Their labels, in the words every label uses ("Ctrl+Page Down").
QStringList linuxSecondKeyLabels(std::string_view action);
// The key part of a label: "Up", "Return", "Space", "Backspace", "Tab", "Esc", "F11" or the key
// upper-cased; empty for an empty key.
QString shortcutKeyGlyph(const std::string& key);
// The desktop's text form of a shortcut: "fn " for Function, then Ctrl, Alt, Shift, Super,
// then the key ("Ctrl+Shift+D").
QString shortcutLabel(const std::string& key, std::uint32_t modifiers);

}  // namespace Ombry
