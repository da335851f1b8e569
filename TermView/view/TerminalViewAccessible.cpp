/*
 * Answers accessibility queries about a terminal view by translating between Qt's int offsets,
 * given as start and end, and the view's TextRange, which holds a location and a length. install()
 * registers a factory with Qt, which then builds the interface for a terminal widget on request.
 * No text or position is stored here, so text queries go to the view afresh.
 */
#include "TermView/view/TerminalViewAccessible.h"

#include <mutex>

namespace TermView {
namespace {

using TermRender::TextRange;

// Returning null for other objects lets Qt go on to its other factories.
QAccessibleInterface* terminalViewFactory(const QString&, QObject* object) {
    auto* view = qobject_cast<TerminalSurfaceView*>(object);
    return view ? new TerminalViewAccessible(view) : nullptr;
}

// Qt's text interface works in int, so notFound and an index beyond INT32_MAX both become -1:
// 3000000000 gives -1, not a wrapped number.
int offsetOf(std::int64_t index) {
    return index == TextRange::notFound || index > INT32_MAX ? -1 : static_cast<int>(index);
}

}  // namespace

TerminalViewAccessible::TerminalViewAccessible(TerminalSurfaceView* view)
    : QAccessibleWidget(view, QAccessible::EditableText) {}

void TerminalViewAccessible::install() {
    static std::once_flag installed;
    std::call_once(installed, [] { QAccessible::installFactory(terminalViewFactory); });
}

TerminalSurfaceView& TerminalViewAccessible::view() const {
    // The cast holds because the constructor accepts only a TerminalSurfaceView.
    return *static_cast<TerminalSurfaceView*>(widget());
}

void* TerminalViewAccessible::interface_cast(QAccessible::InterfaceType type) {
    // The result travels as void*, so the conversion must happen here: the text interface is a
    // second base, and its address can differ from this.
    if (type == QAccessible::TextInterface) return static_cast<QAccessibleTextInterface*>(this);
    return QAccessibleWidget::interface_cast(type);
}

QString TerminalViewAccessible::text(QAccessible::Text kind) const {
    switch (kind) {
        case QAccessible::Name:
            return TerminalSurfaceView::tr("Terminal");
        case QAccessible::Help:
            return view().accessibilityHelp();
        case QAccessible::Value: {
            view().requestAccessibilityText();
            return QString::fromStdU16String(view().accessibilityText().text);
        }
        default:
            return QAccessibleWidget::text(kind);
    }
}

QAccessible::State TerminalViewAccessible::state() const {
    QAccessible::State state = QAccessibleWidget::state();
    // The role is EditableText, so this flag is what tells a screen reader that the text cannot be
    // changed.
    state.readOnly = true;
    state.multiLine = true;
    state.selectableText = true;
    return state;
}

void TerminalViewAccessible::selection(int selectionIndex, int* startOffset, int* endOffset) const {
    *startOffset = *endOffset = 0;
    const auto& reading = view().accessibilityReadingRange();
    if (selectionIndex != 0 || !reading || reading->length == 0) return;
    *startOffset = offsetOf(reading->location);
    *endOffset = offsetOf(reading->end());
}

int TerminalViewAccessible::selectionCount() const {
    const auto range = view().accessibilitySelectedTextRange();
    return range.length > 0 ? 1 : 0;
}

void TerminalViewAccessible::addSelection(int startOffset, int endOffset) {
    setSelection(0, startOffset, endOffset);
}

void TerminalViewAccessible::removeSelection(int) {}

void TerminalViewAccessible::setSelection(int selectionIndex, int startOffset, int endOffset) {
    if (selectionIndex != 0 || endOffset < startOffset) return;
    // Turns the end offset into a length: 3 to 8 becomes location 3, length 5. A reversed pair has
    // already been turned away, as its length would be negative.
    view().setAccessibilitySelectedTextRange(TextRange{startOffset, endOffset - startOffset});
}

int TerminalViewAccessible::cursorPosition() const {
    view().requestAccessibilityText();
    return offsetOf(view().accessibilityText().insertionPoint);
}

void TerminalViewAccessible::setCursorPosition(int position) {
    view().setAccessibilitySelectedTextRange(TextRange{position, 0});
}

QString TerminalViewAccessible::text(int startOffset, int endOffset) const {
    if (endOffset < startOffset) return {};
    const auto text =
        view().accessibilityStringForRange(TextRange{startOffset, endOffset - startOffset});
    return text ? QString::fromStdU16String(*text) : QString();
}

int TerminalViewAccessible::characterCount() const {
    return offsetOf(view().accessibilityNumberOfCharacters());
}

QRect TerminalViewAccessible::characterRect(int offset) const {
    const TextRange character = view().accessibilityRangeForIndex(offset);
    // Without a character range at the offset, the frame is asked for an empty range there.
    return view().accessibilityFrameForRange(character.length > 0 ? character
                                                                  : TextRange{offset, 0});
}

int TerminalViewAccessible::offsetAtPoint(const QPoint& point) const {
    return offsetOf(view().accessibilityRangeForPosition(point).location);
}

// The viewport is always what is on screen; there is nothing to scroll to.
void TerminalViewAccessible::scrollToSubstring(int, int) {}

// An empty run at offset with an empty string reports no text attributes.
QString TerminalViewAccessible::attributes(int offset, int* startOffset, int* endOffset) const {
    *startOffset = *endOffset = offset;
    return {};
}

}  // namespace TermView
