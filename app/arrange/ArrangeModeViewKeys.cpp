// Arrange mode's keys, its undo and redo keys, the action bar with its banner, and the pane moves
// out of the tab.
#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QToolButton>

#include "app/arrange/ArrangeModeView.h"
#include "app/arrange/LayoutGlass.h"
#include "app/menu/ActionResponder.h"
#include "app/pane/PaneMenu.h"
#include "app/pane/PaneView.h"
#include "app/session/PaneEffects.h"
#include "app/tabgroup/TabbedWindow.h"
#include "app/tabs/TabContentView.h"
#include "app/tabs/TabWindow.h"

using TermMux::SplitDirection;

namespace Ombry {
namespace {

using OmbryLibrary::LayoutTemplate;

// Turns keys and bar buttons into layout changes on the tab, and offers the same grabs and moves
// as accessibility actions. A key passes event() first, which handles Tab and claims the undo
// shortcuts, then keyPressEvent(), which tries handleUndoKeys() before the arrows and letters. Bar
// buttons call the same methods as the keys, so both routes behave alike. The routes share tab_,
// selected_ and grabbed_, and they check the pointers before use because the tab or pane may be
// gone. grabRevision_ ties each accessibility action to the state it was offered for.
constexpr Qt::KeyboardModifiers consideredModifiers =
    Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier;
// The application's Command key is Ctrl+Shift; Shift-Command adds Super.
constexpr Qt::KeyboardModifiers undoModifiers = Qt::ControlModifier | Qt::ShiftModifier;
constexpr Qt::KeyboardModifiers redoModifiers = undoModifiers | Qt::MetaModifier;

// An empty result means the key is no arrow, which lets keyPressEvent() go on to its switch.
std::optional<SplitDirection> arrowDirection(int key) {
    switch (key) {
        case Qt::Key_Left:
            return SplitDirection::left;
        case Qt::Key_Right:
            return SplitDirection::right;
        case Qt::Key_Up:
            return SplitDirection::up;
        case Qt::Key_Down:
            return SplitDirection::down;
        default:
            return std::nullopt;
    }
}

// The words complete the spoken sentence in keyPressEvent(): left gives "Divider moved to the
// left."
const char* dividerWords(SplitDirection direction) {
    switch (direction) {
        case SplitDirection::left:
            return "to the left";
        case SplitDirection::right:
            return "to the right";
        case SplitDirection::up:
            return "above";
        case SplitDirection::down:
            return "below";
    }
    // Reached only by a value outside the four enumerators.
    return "";
}

}  // namespace

QFrame* ArrangeModeView::makeBanner() {
    auto* label = new QLabel(QString::fromUtf8(hint));
    QFont font = label->font();
    font.setPointSizeF(12);
    font.setWeight(QFont::Medium);
    label->setFont(font);
    label->setStyleSheet(QStringLiteral("color: white;"));
    return glassPanel(this, 15, label, {16, 7, 16, 7});
}

QFrame* ArrangeModeView::makeBar() {
    auto* row = new QWidget;
    auto* layout = new QHBoxLayout(row);
    layout->setSpacing(6);
    layout->setContentsMargins(0, 0, 0, 0);
    // Passing this as the connection's context ends the connection when the view is destroyed, so
    // an action can't run on a dead view.
    auto addButton = [&](const QString& title, const QString& help, std::function<void()> act) {
        auto* button = new QToolButton(row);
        button->setText(title);
        button->setToolTip(help);
        button->setAccessibleName(help);
        // Without a focus policy a click leaves the keyboard focus where it was, so arrange mode's
        // keys go on working after a button is used.
        button->setFocusPolicy(Qt::NoFocus);
        connect(button, &QToolButton::clicked, this, std::move(act));
        layout->addWidget(button);
        return button;
    };
    for (LayoutTemplate layoutTemplate : OmbryLibrary::allLayoutTemplates) {
        // The number is captured by value and looked up again on the click, so a button takes the
        // same path as the digit keys.
        const int number = OmbryLibrary::layoutTemplateNumber(layoutTemplate);
        const auto title = OmbryLibrary::layoutTemplateTitle(layoutTemplate);
        addButton(QString::number(number),
                  QString::fromUtf8(title.data(), qsizetype(title.size())) + QStringLiteral(" (") +
                      QString::number(number) + QLatin1Char(')'),
                  [this, number] { applyTemplateNumber(number); });
    }
    addButton(QStringLiteral("Equalize"), QStringLiteral("Equalize (E)"), [this] { equalize(); });
    addButton(QStringLiteral("To Tab"), QStringLiteral("Selected pane to a new tab (T)"),
              [this] { toNewTab(); });
    addButton(QStringLiteral("To Window"), QStringLiteral("Selected pane to a new window (N)"),
              [this] { toNewWindow(); });
    addButton(QStringLiteral("Save…"), QStringLiteral("Save this layout"),
              [this] { saveLayout(); });
    addButton(QStringLiteral("Done"), QStringLiteral("Done: keep the changes (Return)"),
              [this] { finish(true); });
    QFrame* panel = glassPanel(this, 20, row, {12, 8, 12, 8});
    // The role is set before anything asks for the panel's accessibility interface.
    panel->setProperty("ombryToolbar", true);
    panel->setAccessibleName(QStringLiteral("Arrange actions"));
    return panel;
}

// A number that matches no template applies nothing, though afterChange() still runs.
void ArrangeModeView::applyTemplateNumber(int number) {
    if (!tab_) return;
    for (LayoutTemplate layoutTemplate : OmbryLibrary::allLayoutTemplates)
        if (OmbryLibrary::layoutTemplateNumber(layoutTemplate) == number)
            tab_->applyTemplate(layoutTemplate);
    afterChange();
}

void ArrangeModeView::equalize() {
    if (!tab_) return;
    tab_->rearranger().equalizePanes(QStringLiteral("Panes equalized."));
    afterChange();
}

// The moves are the window layer's, which also serve the pane menu's Move To items.
void ArrangeModeView::toNewTab() {
    TabbedWindow* window = tab_ ? windowShowing(*tab_) : nullptr;
    // The action is copied into a local before the checks, and an empty one means that no such
    // move is on offer for this pane.
    const auto move = PaneEffects::layoutActionsOf(selected_).moveToNewTab;
    // Pane, window and action are all needed; with one missing the request ends silently, without
    // a beep or a call to afterChange().
    if (!selected_ || !window || !move) return;
    move(*selected_);
    // The window was looked up before the move, so this brings forward the one that showed the tab
    // at that time.
    window->makeKeyAndOrderFront();
    afterChange();
}

void ArrangeModeView::toNewWindow() {
    TabbedWindow* window = tab_ ? windowShowing(*tab_) : nullptr;
    const auto move = PaneEffects::layoutActionsOf(selected_).moveToNewWindow;
    if (!selected_ || !window || !move) return;
    move(*selected_);
    // Brings forward the window this tab was shown in, not the one the pane went to.
    window->makeKeyAndOrderFront();
    afterChange();
}

// The window's own Save Current Layout command.
void ArrangeModeView::saveLayout() {
    // The cast gives null both for a tab without a window and for a window that takes no actions,
    // so in either case nothing happens.
    if (auto* window = tab_ ? dynamic_cast<ActionResponder*>(windowShowing(*tab_)) : nullptr)
        window->perform("saveCurrentLayout:", 0);
}

// True means the key is used up, even when there was nothing to undo. False lets keyPressEvent()
// treat it as any other key, so a plain Z ends in that method's beep.
bool ArrangeModeView::handleUndoKeys(QKeyEvent* event) {
    if (!tab_ || event->key() != Qt::Key_Z) return false;
    // Masking drops flags such as the keypad one. The comparisons below are exact, since redo
    // contains all of undo's modifiers and a test for contained bits would take redo for undo.
    const auto modifiers = event->modifiers() & consideredModifiers;
    if (modifiers == undoModifiers) {
        // Undo never goes below the layout at entry: the steps since entry are counted by the
        // history's depth, which keeps counting once its undo stack is full.
        if (tab_->layoutHistory().depth() <= entryDepth_ ||
            tab_->layoutHistory().undoStack().empty()) {
            // With an entryDepth_ of 3, a depth of 3 stops here, while a depth of 4 with a
            // non-empty stack goes on to undo.
            QApplication::beep();
            return true;
        }
        tab_->layoutChanges().undo();
    } else if (modifiers == redoModifiers) {
        tab_->layoutChanges().redo();
    } else {
        return false;
    }
    // A grab remembers a history depth for putBack(), and that depth belongs to the layout before
    // this step, so the grab is dropped. Raising the revision makes accessibility actions handed
    // out earlier return false.
    grabbed_.reset();
    ++grabRevision_;
    afterChange();
    return true;
}

bool ArrangeModeView::event(QEvent* event) {
    // The undo keys are taken before any menu shortcut sees them.
    if (event->type() == QEvent::ShortcutOverride) {
        auto* key = static_cast<QKeyEvent*>(event);
        const auto modifiers = key->modifiers() & consideredModifiers;
        if (key->key() == Qt::Key_Z && (modifiers == undoModifiers || modifiers == redoModifiers)) {
            // Accepting does not undo anything yet: Qt then delivers the key as an ordinary
            // KeyPress, which reaches handleUndoKeys().
            event->accept();
            return true;
        }
    }
    if (event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        // Tab is caught here because QWidget::event() would use it for moving the focus before
        // keyPressEvent() saw it.
        if (key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab) {
            if (!tab_ || !selected_) return true;
            // Only Tab without Shift goes forward; Backtab, and Tab with Shift, go backward. The
            // result is ignored and the key counts as handled either way.
            focusNextPrevChild(key->key() == Qt::Key_Tab &&
                               !(key->modifiers() & Qt::ShiftModifier));
            return true;
        }
    }
    return QWidget::event(event);
}

void ArrangeModeView::keyPressEvent(QKeyEvent* event) {
    // Accepted up front so that keys unknown to this mode, or pressed with no pane selected, don't
    // travel on to the parent widget.
    event->accept();
    if (!tab_ || !selected_) return;
    if (handleUndoKeys(event)) return;
    PaneView* pane = selected_;
    const auto modifiers = event->modifiers() & consideredModifiers;
    if (auto direction = arrowDirection(event->key())) {
        if (modifiers == Qt::NoModifier || modifiers == Qt::ShiftModifier) {
            // With a pane grabbed, arrows move it and Shift is passed on as the second argument.
            // Without a grab, Shift makes no difference and the arrow moves the selection.
            if (grabbed_) {
                moveGrabbed(*direction, modifiers == Qt::ShiftModifier);
            } else if (PaneView* neighbour = tab_->neighborPane(pane, *direction)) {
                select(neighbour, true);
            } else {
                QApplication::beep();
            }
        } else if (modifiers == Qt::AltModifier) {
            tab_->rearranger().moveDivider(pane, *direction,
                              QStringLiteral("Divider moved ") +
                                  QString::fromLatin1(dividerWords(*direction)) + QLatin1Char('.'));
            afterChange();
        } else {
            // Takes back the accept made at the top, so an arrow with other modifiers, such as
            // Ctrl+Left, can reach the parent.
            event->ignore();
            QWidget::keyPressEvent(event);
        }
        return;
    }
    switch (event->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
            return finish(true);
        case Qt::Key_Space:
            return toggleGrab();
        case Qt::Key_Escape:
            // While a pane is grabbed, Escape concerns that grab alone; cancelling the whole
            // arrangement takes an Escape with nothing grabbed.
            if (grabbed_) return putBack(grabbed_->pane, grabbed_->depth);
            return finish(false);
        case Qt::Key_1:
        case Qt::Key_2:
        case Qt::Key_3:
        case Qt::Key_4:
            // Qt's digit key codes are consecutive, so Key_3 minus Key_0 gives 3.
            return applyTemplateNumber(event->key() - Qt::Key_0);
        case Qt::Key_E:
            return equalize();
        case Qt::Key_T:
            return toNewTab();
        case Qt::Key_N:
            return toNewWindow();
        case Qt::Key_R:
            return PaneMenu::rename(pane);
        default:
            QApplication::beep();
    }
}

// The list depends on the grab: with none, a pane offers to be grabbed; with one, the grabbed pane
// offers moves, drop and put back, and other panes offer nothing.
AccessibilityActions ArrangeModeView::customActions(PaneView* pane) {
    AccessibilityActions actions;
    if (!isLive() || !isPaneOfTab(pane)) return actions;
    // Copied by value into each handler, which compares it with the view's current revision when
    // it is invoked.
    const long long revision = grabRevision_;
    QPointer<ArrangeModeView> self(this);
    QPointer<PaneView> weakPane(pane);
    // Every handler first checks that nothing changed since the list was read.
    auto guarded = [self, weakPane,
                    revision](std::function<bool(ArrangeModeView&, PaneView*)> body) {
        return [self, weakPane, revision, body = std::move(body)]() -> bool {
            // An assistive tool may invoke an action long after reading it, so view and pane are
            // held weakly. The null checks come first because the later tests use both.
            if (!self || !weakPane || !self->isLive() || !self->isPaneOfTab(weakPane) ||
                self->grabRevision_ != revision)
                return false;
            return body(*self, weakPane);
        };
    };
    const std::size_t count = tab_->panes().size();
    auto name = [](const char* english) { return QCoreApplication::translate("Arrange", english); };
    if (!grabbed_) {
        // A lone pane has nowhere to go, so no grab is offered.
        if (count < 2) return actions;
        actions.push_back({name("Grab pane"), guarded([](ArrangeModeView& view, PaneView* p) {
                               // The count is tested again because panes may have closed since the
                               // list was built, and toggleGrab() works on the selection, so the
                               // pane must be selected first.
                               if (view.tab_->panes().size() < 2 || !view.select(p, false))
                                   return false;
                               view.toggleGrab();
                               return true;
                           })});
        return actions;
    }
    if (grabbed_->pane != pane) return actions;
    static const struct {
        SplitDirection direction;
        const char* swap;
        const char* place;
    } moves[] = {
        {SplitDirection::left, "Swap with pane to the left",
         "Place to the left of neighboring pane"},
        {SplitDirection::right, "Swap with pane to the right",
         "Place to the right of neighboring pane"},
        {SplitDirection::up, "Swap with pane above", "Place above neighboring pane"},
        {SplitDirection::down, "Swap with pane below", "Place below neighboring pane"},
    };
    for (const auto& move : moves) {
        PaneView* neighbour = tab_->neighborPane(pane, move.direction);
        // A direction without a neighbour adds no actions. A grabbed pane with neighbours to the
        // left and below gets four moves plus drop and put back, six in all.
        if (!neighbour) continue;
        QPointer<PaneView> weakNeighbour(neighbour);
        for (const bool place : {false, true}) {
            actions.push_back({name(place ? move.place : move.swap),
                               guarded([weakNeighbour, direction = move.direction, place](
                                           ArrangeModeView& view, PaneView* p) {
                                   // The action was announced for one particular neighbour, so it
                                   // fails if another pane now lies in that direction.
                                   if (!weakNeighbour ||
                                       view.tab_->neighborPane(p, direction) != weakNeighbour)
                                       return false;
                                   // The flag is the one Shift sets for the arrow keys: false
                                   // swaps, true places.
                                   view.moveGrabbed(direction, place);
                                   return true;
                               })});
        }
    }
    actions.push_back({name("Drop pane"), guarded([](ArrangeModeView& view, PaneView*) {
                           view.toggleGrab();
                           return true;
                       })});
    actions.push_back({name("Put pane back"), guarded([](ArrangeModeView& view, PaneView*) {
                           // grabbed_ is an optional, so it is tested before its pane and depth
                           // are read.
                           if (!view.grabbed_) return false;
                           view.putBack(view.grabbed_->pane, view.grabbed_->depth);
                           return true;
                       })});
    return actions;
}

}  // namespace Ombry
