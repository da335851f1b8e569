// From Qt key events to what the engine's key encoder takes: the physical key (as the
// reference-layout key code the engine's table reads), the modifier set, the key's printable
// text and the character the key gives without modifiers.
#pragma once

#include <QKeyEvent>
#include <QString>
#include <cstdint>
#include <optional>

#include "TermSession/session/SessionKeys.h"

namespace TermView::KeyMapping {

// The reference-layout key code of the event's physical key: from the evdev scan code when the
// platform gives one, else from the Qt key; none for keys neither table lists.
std::optional<std::uint16_t> referenceKeyCode(const QKeyEvent& event);
// The engine key of the event; 0 (unidentified) for keys the tables do not list.
std::uint32_t engineKey(const QKeyEvent& event);
// Shift, Control, Alt (option), Meta (command) and Caps Lock as the engine's modifier set.
TermEngine::Modifiers modifiers(const QKeyEvent& event);
// The same from a modifier set alone (pointer events carry no Caps Lock state).
TermEngine::Modifiers modifiers(Qt::KeyboardModifiers held);
// The first character the key gives with no modifiers on the reference layout; 0 for none.
std::uint32_t unshiftedCodepoint(const QKeyEvent& event);
// The scalars above U+001F other than U+007F (and, unless composing, outside the private range
// U+F700...U+F8FF that stands for function keys); none when nothing is kept.
std::optional<QString> printableKeyText(const QString& text, bool composing);
// True while keys go straight to a keyboard layout, with no input method in between.
bool isKeyboardLayoutInputSource();
// Has the platform's compose step read its table now rather than at the first key press it
// sees (a few milliseconds of that key's echo). Call while a view that takes input-method
// events has the focus; it types and cancels nothing.
void loadComposeTable();
// Which Alt key an Alt key event is: true left, false right; none for other keys.
std::optional<bool> altKeySide(const QKeyEvent& event);

}  // namespace TermView::KeyMapping
