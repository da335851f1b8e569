// The layout overview's input: the search field's keys (selection, Return, Escape, Space, M and
// the tab reorder keys), clicks on cards and the drag of a pane onto another card, tracked with
// an application-wide mouse hook until the button is let go.
#include <QApplication>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <functional>
#include <variant>

#include "app/overview/LayoutOverviewView.h"
#include "app/overview/OverviewTabCard.h"
#include "app/pane/PaneView.h"
#include "app/widgets/AccessibilityAnnouncer.h"
#include "app/window/TerminalWindow.h"

namespace Ombry {
namespace {

// Turns keys, clicks and a pane drag into calls on the overview's selection, move and navigation
// methods. Keys arrive through eventFilter, are sorted by searchKeyOf, may be claimed during
// ShortcutOverride and run on KeyPress; a handler that returns false leaves the key to the search
// field. Clicks set the selected card and pane, and a double click also goes there. A drag runs
// from dragPane, which hooks the application's events, to endDrag, which unhooks them before it
// passes the pane to movePane. A non-null dragHook_ is what marks a drag as running.
constexpr Qt::KeyboardModifiers consideredModifiers =
    Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier;
// The application's Command key is Ctrl+Shift.
constexpr Qt::KeyboardModifiers commandModifiers = Qt::ControlModifier | Qt::ShiftModifier;

struct TabReorder {
    int offset;
};
struct TypedText {
    QString text;
};
using SearchKey = std::variant<std::monostate, LayoutOverviewView::Command, TabReorder, TypedText>;

// What a key in the search field means to the overview, before the field sees it.
SearchKey searchKeyOf(const QKeyEvent& event) {
    // The mask drops flags such as KeypadModifier, so arrows or Enter that carry it still compare
    // equal to the plain keys.
    const Qt::KeyboardModifiers modifiers = event.modifiers() & consideredModifiers;
    using Command = LayoutOverviewView::Command;
    if (modifiers == commandModifiers) {
        if (event.key() == Qt::Key_Left) return TabReorder{-1};
        if (event.key() == Qt::Key_Right) return TabReorder{1};
        return {};
    }
    if (modifiers != Qt::NoModifier && modifiers != Qt::ShiftModifier) return {};
    // Shift with an arrow gives no command, so the field can still extend its text selection.
    // Return and Escape do not test this flag and work with Shift held too.
    const bool plain = modifiers == Qt::NoModifier;
    switch (event.key()) {
        case Qt::Key_Up:
            return plain ? SearchKey{Command::moveUp} : SearchKey{};
        case Qt::Key_Down:
            return plain ? SearchKey{Command::moveDown} : SearchKey{};
        case Qt::Key_Left:
            return plain ? SearchKey{Command::moveLeft} : SearchKey{};
        case Qt::Key_Right:
            return plain ? SearchKey{Command::moveRight} : SearchKey{};
        case Qt::Key_Return:
        case Qt::Key_Enter:
            return Command::insertNewline;
        case Qt::Key_Escape:
            return Command::cancelOperation;
        default:
            // Keys that produce no text, such as Shift pressed alone, mean nothing to the
            // overview.
            return event.text().isEmpty() ? SearchKey{} : SearchKey{TypedText{event.text()}};
    }
}

// An application-wide event hook that lives as long as its owner.
class EventHook final : public QObject {
  public:
    EventHook(QObject* owner, std::function<void(QEvent*)> handler)
        : QObject(owner), handler_(std::move(handler)) {}

  protected:
    // Returning false lets each event go on to its receiver: the hook observes and consumes
    // nothing.
    bool eventFilter(QObject*, QEvent* event) override {
        handler_(event);
        return false;
    }

  private:
    std::function<void(QEvent*)> handler_;
};

}  // namespace

// Returns whether the key was used up. Up and Down pass a whole row as the offset, so with
// gridColumns_ at 3 they pass -3 and 3. Left and Right are used only while the field is empty;
// otherwise they return false and move the text cursor.
bool LayoutOverviewView::handleCommand(Command command) {
    const bool emptyQuery = search_->text().isEmpty();
    switch (command) {
        case Command::moveDown:
            moveSelection(gridColumns_);
            return true;
        case Command::moveUp:
            moveSelection(-gridColumns_);
            return true;
        case Command::moveLeft:
            if (!emptyQuery) return false;
            moveSelection(-1);
            return true;
        case Command::moveRight:
            if (!emptyQuery) return false;
            moveSelection(1);
            return true;
        case Command::insertNewline:
            confirm();
            return true;
        case Command::cancelOperation:
            // Escape undoes one stage at a time. With a move pending and "git" in the field, the
            // first press cancels the move, the second clears the text and the third calls go with
            // nulls.
            if (moving_) {
                moving_ = nullptr;
                updateHelp();
                announce(QStringLiteral("Move cancelled."));
            } else if (emptyQuery) {
                go(nullptr, nullptr);
            } else {
                search_->clear();
            }
            return true;
    }
    return false;
}

// Space and M are commands only while the field is empty. After a first character they are
// ordinary text, so "vim" or a query of two words can be typed.
bool LayoutOverviewView::handleTypedText(const QString& text) {
    if (!search_->text().isEmpty()) return false;
    if (text == QStringLiteral(" ")) {
        arrangeSelected();
        return true;
    }
    if (text == QStringLiteral("m") || text == QStringLiteral("M")) {
        beginMove();
        return true;
    }
    return false;
}

bool LayoutOverviewView::searchKey(QKeyEvent* event) {
    const SearchKey key = searchKeyOf(*event);
    if (const auto* command = std::get_if<Command>(&key)) return handleCommand(*command);
    if (const auto* reorder = std::get_if<TabReorder>(&key)) {
        moveSelectedTab(reorder->offset);
        return true;
    }
    if (const auto* typed = std::get_if<TypedText>(&key)) return handleTypedText(typed->text);
    return false;
}

bool LayoutOverviewView::eventFilter(QObject* watched, QEvent* event) {
    if (watched == parentWidget() && event->type() == QEvent::Resize) {
        setGeometry(parentWidget()->rect());
        return false;
    }
    if (watched != search_) return false;
    if (event->type() == QEvent::ShortcutOverride) {
        // The overview's keys reach the field before any menu shortcut.
        const SearchKey key = searchKeyOf(*static_cast<QKeyEvent*>(event));
        // Accepting ShortcutOverride makes Qt deliver the key as a KeyPress instead of firing a
        // shortcut. The command must not run here as well, or one press would act twice. Typed
        // text is not claimed at this stage.
        if (std::holds_alternative<Command>(key) || std::holds_alternative<TabReorder>(key))
            event->accept();
        return false;
    }
    if (event->type() == QEvent::KeyPress) return searchKey(static_cast<QKeyEvent*>(event));
    return false;
}

void LayoutOverviewView::cardClicked(OverviewTabCard& card, PaneView* pane, int clickCount) {
    const auto found = std::find(cards_.begin(), cards_.end(), &card);
    // A card that is no longer in cards_ leaves the selected index as it was.
    if (found != cards_.end()) selected_ = int(found - cards_.begin());
    // restyleCells compares each cell with selectedPane, so the pane has to be set first.
    card.selectedPane = pane;
    card.restyleCells();
    updateSelectedStates();
    if (clickCount == 2) go(card.tabWindow(), pane);
}

// Takes a point in this view's coordinates. The source card is passed over, so letting go over the
// pane's own tab yields null and moves nothing.
OverviewTabCard* LayoutOverviewView::dropTarget(QPointF at) const {
    for (OverviewTabCard* card : visibleCards())
        if (card != dragSource_ && card->geometry().contains(at.toPoint())) return card;
    return nullptr;
}

void LayoutOverviewView::dragPane(OverviewTabCard& card, PaneView* pane) {
    // Refusing a second drag also keeps the override cursors balanced, since Qt stacks them and
    // endDrag restores just one.
    if (!host_ || dragHook_) return;
    QGuiApplication::setOverrideCursor(Qt::ClosedHandCursor);
    dragSource_ = &card;
    dragged_ = pane;
    dragHook_ = new EventHook(this, [this](QEvent* event) {
        // The hook sees every kind of event in the application, so the type has to be checked
        // before the cast to QMouseEvent.
        if (event->type() != QEvent::MouseMove && event->type() != QEvent::MouseButtonRelease)
            return;
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (event->type() == QEvent::MouseButtonRelease) {
            if (mouse->button() == Qt::LeftButton) endDrag(true, mouse->globalPosition());
            return;
        }
        OverviewTabCard* target = dropTarget(mapFromGlobal(mouse->globalPosition()));
        for (OverviewTabCard* each : cards_) {
            // Only cards whose highlight changes are repainted: going from one card straight to
            // another updates those two.
            if (each->isDropTarget == (each == target)) continue;
            each->isDropTarget = each == target;
            each->update();
        }
    });
    qApp->installEventFilter(dragHook_);
}

void LayoutOverviewView::endDrag(bool drop, QPointF globalPosition) {
    // A repeated call stops here, so the cursor is restored once per drag.
    if (!dragHook_) return;
    // The hook may be running: it goes once control is back in the event loop.
    qApp->removeEventFilter(dragHook_);
    dragHook_->deleteLater();
    dragHook_ = nullptr;
    QGuiApplication::restoreOverrideCursor();
    for (OverviewTabCard* card : cards_) {
        card->isDropTarget = false;
        card->update();
    }
    // The target is looked up while dragSource_ is still set, because dropTarget needs it to leave
    // out the source card. The drag state is then cleared before movePane, so whatever that call
    // sets off finds no drag in progress.
    OverviewTabCard* target = drop ? dropTarget(mapFromGlobal(globalPosition)) : nullptr;
    QPointer<PaneView> pane = dragged_;
    dragSource_ = nullptr;
    dragged_ = nullptr;
    if (target && pane) movePane(pane, *target);
}

}  // namespace Ombry
