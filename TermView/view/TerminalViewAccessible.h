// What assistive technologies see of a terminal view: one read-only, multi-line text area named
// "Terminal" whose text is the visible viewport. Every answer comes from the view's accessibility
// operations (the text of the last rendered frame); setting the selection sets the view's
// reading range, and the text cannot be edited.
#pragma once

#include <QAccessibleWidget>

#include "TermView/view/TerminalSurfaceView.h"

namespace TermView {

class TerminalViewAccessible final : public QAccessibleWidget, public QAccessibleTextInterface {
  public:
    explicit TerminalViewAccessible(TerminalSurfaceView* view);

    // Registers the factory that gives every terminal view this interface (once per process).
    static void install();

    void* interface_cast(QAccessible::InterfaceType type) override;
    QString text(QAccessible::Text kind) const override;
    QAccessible::State state() const override;

    void selection(int selectionIndex, int* startOffset, int* endOffset) const override;
    int selectionCount() const override;
    void addSelection(int startOffset, int endOffset) override;
    void removeSelection(int selectionIndex) override;
    void setSelection(int selectionIndex, int startOffset, int endOffset) override;
    int cursorPosition() const override;
    void setCursorPosition(int position) override;
    QString text(int startOffset, int endOffset) const override;
    int characterCount() const override;
    QRect characterRect(int offset) const override;
    int offsetAtPoint(const QPoint& point) const override;
    void scrollToSubstring(int startIndex, int endIndex) override;
    QString attributes(int offset, int* startOffset, int* endOffset) const override;

  private:
    TerminalSurfaceView& view() const;
};

}  // namespace TermView
