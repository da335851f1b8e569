// The translation of menu key equivalents to Linux keys and their labels.
#include "app/menu/MenuKeys.h"

#include <QList>
#include <array>
#include <string_view>

namespace Ombry {

namespace {

using Mask = std::uint32_t;
// Maps a menu key equivalent to Qt key sequences and to the label shown for it, and maps held keys
// back to menu modifiers. Sequences and labels both pass through normalizedForKeyboard and then
// linuxModifiers, so a label names the keys that trigger the item. One table of Command
// combinations serves both directions and has to stay free of duplicates on either side.
constexpr Mask cmd = MenuModifier::command;
constexpr Mask shift = MenuModifier::shift;
constexpr Mask opt = MenuModifier::option;
constexpr Mask ctrl = MenuModifier::control;

struct CommandCombination {
    Mask menu;  // always holds Command
    Qt::KeyboardModifiers linux;
};

constexpr Qt::KeyboardModifier kCtrl = Qt::ControlModifier;
constexpr Qt::KeyboardModifier kShift = Qt::ShiftModifier;
constexpr Qt::KeyboardModifier kAlt = Qt::AltModifier;
constexpr Qt::KeyboardModifier kSuper = Qt::MetaModifier;

// Covers all eight sets of Shift, Option and Control that can accompany Command, each with its own
// Linux keys. A missing row would make linuxModifiers drop Command silently; two rows with equal
// Linux keys would make menuModifiers return the first for both.
const std::array<CommandCombination, 8>& commandCombinations() {
    static const std::array<CommandCombination, 8> table{{
        {cmd, kCtrl | kShift},
        {cmd | opt, kCtrl | kAlt | kShift},
        {cmd | shift, kCtrl | kShift | kSuper},
        {cmd | shift | opt, kCtrl | kAlt | kShift | kSuper},
        {cmd | ctrl, kCtrl | kAlt},
        {cmd | ctrl | opt, kCtrl | kAlt | kSuper},
        {cmd | ctrl | shift, kCtrl | kSuper},
        {cmd | ctrl | shift | opt, kAlt | kShift | kSuper},
    }};
    return table;
}

// The first code point of a UTF-8 text; 0 for an empty one.
char32_t firstScalar(const std::string& key) {
    const QString text = QString::fromStdString(key);
    // front() needs a non-empty list. Converting to UCS-4 keeps a character outside the 16-bit
    // range whole instead of yielding half a surrogate pair.
    if (text.isEmpty()) return 0;
    return text.toUcs4().front();
}

// Keys without a printable character: the menu's character, Qt's key and the label's name.
struct NamedKey {
    char32_t scalar;
    Qt::Key key;
    const char* glyph;
};

constexpr std::array<NamedKey, 11> namedKeys{{
    {8, Qt::Key_Backspace, "Backspace"},
    {127, Qt::Key_Delete, "Backspace"},
    {9, Qt::Key_Tab, "Tab"},
    {13, Qt::Key_Return, "Return"},
    {27, Qt::Key_Escape, "Esc"},
    {32, Qt::Key_Space, "Space"},
    {MenuKey::upArrow, Qt::Key_Up, "Up"},
    {MenuKey::downArrow, Qt::Key_Down, "Down"},
    {MenuKey::leftArrow, Qt::Key_Left, "Left"},
    {MenuKey::rightArrow, Qt::Key_Right, "Right"},
    {MenuKey::f11Key, Qt::Key_F11, "F11"},
}};

const NamedKey* namedKey(char32_t scalar) {
    for (const auto& named : namedKeys)
        if (named.scalar == scalar) return &named;
    return nullptr;
}

int qtKey(char32_t scalar) {
    // Named keys come first because their scalars are not Qt key codes. For the rest, 'd' (100)
    // becomes 'D' (68), which is Qt::Key_D.
    if (const auto* named = namedKey(scalar)) return named->key;
    // Qt names printable keys by their upper-case character.
    return static_cast<int>(QChar::toUpper(scalar));
}

}  // namespace

// UTF-8, because firstScalar decodes keys as such; each must decode to the scalar that namedKeys
// lists, or it would be treated as a printable character.
const std::string MenuKey::up = "\xEF\x9C\x80";
const std::string MenuKey::down = "\xEF\x9C\x81";
const std::string MenuKey::left = "\xEF\x9C\x82";
const std::string MenuKey::right = "\xEF\x9C\x83";
const std::string MenuKey::returnKey = "\r";
const std::string MenuKey::f11 = "\xEF\x9C\x8E";

// Writes a shifted character as its base key plus Shift: "D" becomes "d" with Shift, "{" becomes
// "[" with Shift. Other modifiers are kept, and a second pass changes nothing.
KeyEquivalent normalizedForKeyboard(const KeyEquivalent& equivalent) {
    KeyEquivalent result = equivalent;
    const QString text = QString::fromStdString(equivalent.key);
    if (text.size() == 1 && text != text.toLower()) {
        result.modifiers |= MenuModifier::shift;
        result.key = text.toLower().toStdString();
    }
    if (equivalent.key == "{" || equivalent.key == "}") {
        result.modifiers |= MenuModifier::shift;
        result.key = std::string(1, equivalent.key == "{" ? '[' : ']');
    }
    return result;
}

Qt::KeyboardModifiers linuxModifiers(std::uint32_t modifiers) {
    // Other bits, such as the function modifier, must go first, since the table is compared for
    // equality.
    const Mask relevant = modifiers & (cmd | shift | opt | ctrl);
    if (relevant & cmd) {
        for (const auto& combination : commandCombinations())
            if (combination.menu == relevant) return combination.linux;
    }
    Qt::KeyboardModifiers result;
    if (relevant & ctrl) result |= kCtrl;
    if (relevant & opt) result |= kAlt;
    if (relevant & shift) result |= kShift;
    return result;
}

std::optional<std::uint32_t> menuModifiers(Qt::KeyboardModifiers held) {
    const Qt::KeyboardModifiers relevant = held & (kCtrl | kShift | kAlt | kSuper);
    // The table is searched first because some menu masks share Linux keys: Ctrl+Shift is read as
    // Command, not as Control with Shift. Five rows also contain Super, so Super is refused only
    // after no row matches, as with Super alone or Alt+Super.
    for (const auto& combination : commandCombinations())
        if (combination.linux == relevant) return combination.menu;
    if (relevant & kSuper) return std::nullopt;
    Mask mask = 0;
    if (relevant & kCtrl) mask |= ctrl;
    if (relevant & kAlt) mask |= opt;
    if (relevant & kShift) mask |= shift;
    return mask;
}

QKeySequence linuxKeySequence(const KeyEquivalent& equivalent) {
    if (equivalent.key.empty()) return {};
    // Normalising comes before the modifiers are translated, since an added Shift selects another
    // row: Command with "d" gives Ctrl+Shift+D, but with "D" it gives Ctrl+Shift+Super+D.
    const auto normal = normalizedForKeyboard(equivalent);
    return QKeySequence(QKeyCombination(linuxModifiers(normal.modifiers),
                                        static_cast<Qt::Key>(qtKey(firstScalar(normal.key)))));
}

QList<QKeySequence> linuxKeySequences(const KeyEquivalent& equivalent) {
    static constexpr std::string_view shiftedSymbols = "~!@#$%^&*()_+|:\"<>?";
    const QKeySequence keys = linuxKeySequence(equivalent);
    if (keys.isEmpty()) return {};
    QList<QKeySequence> all{keys};
    const QKeyCombination combination = keys[0];
    const auto key = normalizedForKeyboard(equivalent).key;
    // These symbols can already imply Shift, so Command with "+" yields Ctrl+Shift++ and also
    // Ctrl++. Letters get no second form, which would claim plain Ctrl+D for Command with "d".
    // Braces are absent from the list because normalising has turned them into brackets.
    if (key.size() == 1 && shiftedSymbols.find(key[0]) != std::string_view::npos &&
        combination.keyboardModifiers().testFlag(Qt::ShiftModifier))
        all.append(QKeySequence(QKeyCombination(
            combination.keyboardModifiers() & ~Qt::ShiftModifier, combination.key())));
    return all;
}

// Matches the whole action name, colon included. These keys do not depend on the item's key
// equivalent, so a remap leaves them as they are.
QList<QKeySequence> linuxSecondKeys(std::string_view action) {
    if (action == "selectNextTab:") return {QKeySequence(Qt::CTRL | Qt::Key_PageDown)};
    if (action == "selectPreviousTab:") return {QKeySequence(Qt::CTRL | Qt::Key_PageUp)};
    return {};
}

QStringList linuxSecondKeyLabels(std::string_view action) {
    QStringList labels;
    // Qt's portable names, in the words the labels use.
    for (const auto& keys : linuxSecondKeys(action))
        labels << keys.toString(QKeySequence::PortableText)
                      .replace(QStringLiteral("PgDown"), QStringLiteral("Page Down"))
                      .replace(QStringLiteral("PgUp"), QStringLiteral("Page Up"));
    return labels;
}

QString shortcutKeyGlyph(const std::string& key) {
    const char32_t scalar = firstScalar(key);
    if (scalar == 0) return {};
    // Looked up before upper-casing, otherwise Space or Tab would show as blank text.
    if (const auto* named = namedKey(scalar)) return QString::fromLatin1(named->glyph);
    return QString::fromStdString(key).toUpper();
}

QString shortcutLabel(const std::string& key, std::uint32_t modifiers) {
    const auto normal = normalizedForKeyboard({key, modifiers});
    const auto held = linuxModifiers(normal.modifiers);
    QString label;
    // Tested on the caller's modifiers because linuxModifiers discards this bit. An empty key
    // would leave a label ending in "+", so callers check for one first, as rowText does.
    if (modifiers & MenuModifier::function) label += QStringLiteral("fn ");
    if (held & kCtrl) label += QStringLiteral("Ctrl+");
    if (held & kAlt) label += QStringLiteral("Alt+");
    if (held & kShift) label += QStringLiteral("Shift+");
    if (held & kSuper) label += QStringLiteral("Super+");
    return label + shortcutKeyGlyph(normal.key);
}

}  // namespace Ombry
