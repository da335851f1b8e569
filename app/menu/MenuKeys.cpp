// The translation of menu key equivalents to Linux keys and their labels.
#include "app/menu/MenuKeys.h"

#include <QList>
#include <array>
#include <string_view>

namespace Ombry {

namespace {

using Mask = std::uint32_t;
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
    if (text.isEmpty()) return 0;
    return text.toUcs4().front();
}

int qtKey(char32_t scalar) {
    switch (scalar) {
        case 8:
            return Qt::Key_Backspace;
        case 127:
            return Qt::Key_Delete;
        case 9:
            return Qt::Key_Tab;
        case 13:
            return Qt::Key_Return;
        case 27:
            return Qt::Key_Escape;
        case 32:
            return Qt::Key_Space;
        case MenuKey::upArrow:
            return Qt::Key_Up;
        case MenuKey::downArrow:
            return Qt::Key_Down;
        case MenuKey::leftArrow:
            return Qt::Key_Left;
        case MenuKey::rightArrow:
            return Qt::Key_Right;
        default:
            break;
    }
    // Qt names printable keys by their upper-case character.
    return static_cast<int>(QChar::toUpper(scalar));
}

}  // namespace

const std::string MenuKey::up = "\xEF\x9C\x80";
const std::string MenuKey::down = "\xEF\x9C\x81";
const std::string MenuKey::left = "\xEF\x9C\x82";
const std::string MenuKey::right = "\xEF\x9C\x83";
const std::string MenuKey::returnKey = "\r";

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

QKeySequence linuxKeySequence(const KeyEquivalent& equivalent) {
    if (equivalent.key.empty()) return {};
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
    if (key.size() == 1 && shiftedSymbols.find(key[0]) != std::string_view::npos &&
        combination.keyboardModifiers().testFlag(Qt::ShiftModifier))
        all.append(QKeySequence(QKeyCombination(
            combination.keyboardModifiers() & ~Qt::ShiftModifier, combination.key())));
    return all;
}

QString shortcutKeyGlyph(const std::string& key) {
    const char32_t scalar = firstScalar(key);
    switch (scalar) {
        case 0:
            return {};
        case 8:
        case 127:
            return QStringLiteral("Backspace");
        case 9:
            return QStringLiteral("Tab");
        case 13:
            return QStringLiteral("Return");
        case 27:
            return QStringLiteral("Esc");
        case 32:
            return QStringLiteral("Space");
        case MenuKey::upArrow:
            return QStringLiteral("Up");
        case MenuKey::downArrow:
            return QStringLiteral("Down");
        case MenuKey::leftArrow:
            return QStringLiteral("Left");
        case MenuKey::rightArrow:
            return QStringLiteral("Right");
        default:
            return QString::fromStdString(key).toUpper();
    }
}

QString shortcutLabel(const std::string& key, std::uint32_t modifiers) {
    const auto normal = normalizedForKeyboard({key, modifiers});
    const auto held = linuxModifiers(normal.modifiers);
    QString label;
    if (modifiers & MenuModifier::function) label += QStringLiteral("fn ");
    if (held & kCtrl) label += QStringLiteral("Ctrl+");
    if (held & kAlt) label += QStringLiteral("Alt+");
    if (held & kShift) label += QStringLiteral("Shift+");
    if (held & kSuper) label += QStringLiteral("Super+");
    return label + shortcutKeyGlyph(normal.key);
}

}  // namespace Ombry
