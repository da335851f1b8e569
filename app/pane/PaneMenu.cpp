// The pane menu, the colour menu and the rename dialog.
#include "app/pane/PaneMenu.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPixmap>
#include <QPointer>
#include <QVBoxLayout>

#include "OmbryLibrary/safety/DisguisingCharacters.h"
#include "app/menu/MainMenu.h"
#include "app/menu/MenuKeys.h"
#include "app/menu/MenuModel.h"
#include "app/pane/PaneTab.h"
#include "app/pane/PaneView.h"
#include "app/session/PaneEffects.h"
#include "app/tabgroup/TabbedWindow.h"
#include "app/tabgroup/WorkspaceWindows.h"
#include "app/widgets/LiteralTitle.h"

namespace Ombry::PaneMenu {
namespace {

using M = MenuModifier;
using OmbryLibrary::LayoutAxis;
using TermMux::SplitDirection;

// Builds menus whose items look their pane up again when chosen, so an item that outlives its pane
// does nothing. The colour and move menus take a PaneMenuTarget, a pair of functions answering
// either one fixed pane or the focused pane of a workspace's key window, so one builder serves
// both cases. Moves and swaps go through the pane's layoutActions, fetched afresh at the click.
// Names and colours are written to the pane's model first, then refreshed and announced.
PaneTab* tabOf(PaneView* pane) {
    return pane ? PaneTab::of(*pane) : nullptr;
}

// A terminal window is a tabbed window whose content is a tab of panes.
PaneTab* tabOf(const TabbedWindow* window) {
    // The cast gives null for other content, which is how such windows are left out of the move
    // list and give following() no pane.
    return window ? dynamic_cast<PaneTab*>(window->contentWidget()) : nullptr;
}

QAction* addItem(QMenu* menu, const QString& title, const KeyEquivalent& key,
                 std::function<void()> action, bool enabled = true) {
    QAction* item = menu->addAction(literalTitle(title));
    if (!key.key.empty()) item->setShortcut(linuxKeySequence(key));
    item->setEnabled(enabled);
    // The menu is the connection's context object, so the handler is dropped when the menu is
    // destroyed.
    QObject::connect(item, &QAction::triggered, menu, std::move(action));
    return item;
}

QIcon colorIcon(PaneColor color) {
    QPixmap image(10, 10);
    // A new QPixmap holds undefined pixels; without this fill the corners around the circle could
    // show them.
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(paneColorValue(color));
    painter.drawEllipse(QRectF(0, 0, 10, 10));
    return QIcon(image);
}

void refresh(PaneView* pane) {
    if (pane->onMetadataChange) pane->onMetadataChange(pane);
}

// What a menu acts on: the pane it was made for while that is in the workspace (a closed pane's
// view may outlive its workspace pane), or the focused pane of the followed workspace's key
// terminal window; and the workspace whose windows it lists.
struct PaneMenuTarget {
    std::function<PaneView*()> pane;
    std::function<const TermMux::Workspace*()> workspace;
};

PaneMenuTarget targetFor(PaneView* pane) {
    return {[weak = QPointer<PaneView>(pane)] {
                return weak && weak->hasModel() ? weak.data() : nullptr;
            },
            [weak = QPointer<PaneView>(pane)]() -> const TermMux::Workspace* {
                // A pane that is in no tab gives no workspace, and the move list then shows its
                // placeholder.
                const PaneTab* tab = weak ? PaneTab::of(*weak) : nullptr;
                return tab ? tab->workspace() : nullptr;
            }};
}

PaneMenuTarget following(const TermMux::Workspace& workspace) {
    // The workspace is held by reference and must outlive each menu built on this target. The pane
    // is looked up on each call, so the answer moves with the focus.
    return {[&workspace] {
                PaneTab* key = tabOf(WorkspaceWindows::keyWindow(workspace));
                return key ? key->focused() : nullptr;
            },
            [&workspace] { return &workspace; }};
}

// One row per terminal window other than the pane's own, or the disabled placeholder.
void addMoveToTabRows(QMenu* menu, const PaneMenuTarget& target) {
    PaneView* pane = target.pane();
    const PaneTab* ownTab = tabOf(pane);
    // Asked once for the whole list. Without a pane layoutActionsOf answers empty actions, so the
    // rows are still listed but disabled.
    const bool canMove = bool(PaneEffects::layoutActionsOf(pane).moveToTab);
    const TermMux::Workspace* workspace = target.workspace();
    bool listed = false;
    for (TabbedWindow* other :
         workspace ? WorkspaceWindows::tabs(*workspace) : QList<TabbedWindow*>()) {
        const PaneTab* otherTab = tabOf(other);
        // Without a pane ownTab is null and every terminal window is listed. The null test matters
        // when ownTab is set: it drops windows that hold no tab of panes.
        if (otherTab == ownTab || otherTab == nullptr) continue;
        QPointer<TabbedWindow> destination(other);
        const QString title = other->title().isEmpty() ? QStringLiteral("Ombry") : other->title();
        QAction* row = addItem(
            menu, title, {},
            [resolve = target.pane, destination] {
                // Pane, window and hook are all checked at the click, since each may have gone
                // after the row was made. The hook is held as a copy, so it stays alive during the
                // call even if the move changes the pane's effects.
                PaneView* chosen = resolve();
                const auto move = PaneEffects::layoutActionsOf(chosen).moveToTab;
                if (chosen && destination && move) move(*chosen, *destination);
            },
            canMove);
        row->setData(QVariant::fromValue<QObject*>(other));
        listed = true;
    }
    if (!listed)
        addItem(
            menu, localizedTitle("Menu", "No Other Tab"), {}, [] {}, false);
}

QMenu* makeColorMenu(const PaneMenuTarget& target, QWidget* parent) {
    auto* menu = new QMenu(localizedTitle("Menu", "Colour"), parent);
    const auto resolve = target.pane;
    QAction* none = addItem(menu, localizedTitle("Menu", "None"), {}, [resolve] {
        if (PaneView* chosen = resolve()) setColor(chosen, std::nullopt);
    });
    // "None" carries an index like the colours do, so validate can find the checked item by
    // comparing one number.
    none->setData(paneColorIndex(std::nullopt));
    menu->addSeparator();
    for (const PaneColor color : allPaneColors) {
        QAction* item =
            addItem(menu, localizedTitle("Menu", paneColorName(color)), {}, [resolve, color] {
                if (PaneView* chosen = resolve()) setColor(chosen, color);
            });
        item->setIcon(colorIcon(color));
        item->setData(paneColorIndex(color));
    }
    // Brings the check mark and the enabled state up to date. Without a pane the index is that of
    // no colour, so "None" is checked while all the items are disabled.
    const auto validate = [menu, resolve] {
        PaneView* shown = resolve();
        const int current = paneColorIndex(shown ? shown->model().color : std::nullopt);
        for (QAction* item : menu->actions()) {
            if (item->isSeparator()) continue;
            item->setEnabled(shown != nullptr);
            item->setCheckable(true);
            item->setChecked(item->data().toInt() == current);
        }
    };
    // Run once now for a caller that reads the menu before it opens, then again at each opening,
    // as the target pane or its colour may have changed.
    validate();
    QObject::connect(menu, &QMenu::aboutToShow, menu, validate);
    return menu;
}

QMenu* makeMoveToTabMenu(const PaneMenuTarget& target, QWidget* parent) {
    auto* menu = new QMenu(localizedTitle("Menu", "Move Pane to Tab"), parent);
    addMoveToTabRows(menu, target);
    QObject::connect(menu, &QMenu::aboutToShow, menu, [menu, target] {
        // clear() deletes the rows, which the menu owns, so the list is rebuilt from the windows
        // of this moment instead of growing at each opening.
        menu->clear();
        addMoveToTabRows(menu, target);
    });
    return menu;
}

// The part of a typed name a pane keeps.
QString keptName(const QString& typed) {
    // Trimming comes before the cut, so leading blanks use up none of the 80. left() counts UTF-16
    // units: an emoji on units 80 and 81 would leave its first half at the end, and the chop then
    // keeps 79 units.
    QString kept = typed.trimmed().left(maximumNameCharacters);
    if (!kept.isEmpty() && kept.back().isHighSurrogate()) kept.chop(1);  // never half a character
    return kept;
}

}  // namespace

// Blocks in exec(), which goes on handling events, so the pane may close meanwhile. The text is
// answered as typed, neither trimmed nor cut; an empty text is an accepted answer, unlike none,
// which means cancelled.
std::optional<QString> askForName(PaneView& pane) {
    QDialog dialog(pane.window());
    dialog.setWindowTitle(QStringLiteral("Rename Pane"));
    auto* layout = new QVBoxLayout(&dialog);
    layout->addWidget(new QLabel(QStringLiteral("Rename Pane"), &dialog));
    layout->addWidget(
        new QLabel(QStringLiteral("Leave empty to use the shell's title or folder."), &dialog));
    // Only the custom name is put in the field. A pane without one opens it empty, and the
    // placeholder then shows the name it goes by now.
    auto* field =
        new QLineEdit(QString::fromStdString(pane.model().customName.value_or("")), &dialog);
    field->setPlaceholderText(pane.displayName());
    field->setFixedSize(260, 24);
    field->setAccessibleName(QStringLiteral("Pane name"));
    layout->addWidget(field);
    // A name that would not show as itself is refused here, where it was typed.
    auto* problem = new QLabel(&dialog);
    // By default QLabel guesses the format from the text; plain text keeps characters that look
    // like markup as they are.
    problem->setTextFormat(Qt::PlainText);
    problem->setWordWrap(true);
    problem->setFixedWidth(260);
    problem->setStyleSheet(QStringLiteral("color: red;"));
    problem->hide();
    layout->addWidget(problem);
    auto* buttons = new QDialogButtonBox(&dialog);
    buttons->addButton(QStringLiteral("Rename"), QDialogButtonBox::AcceptRole);
    buttons->addButton(QStringLiteral("Cancel"), QDialogButtonBox::RejectRole);
    // "Rename" does not close the dialog by itself: a refused name keeps it open, with the reason
    // shown and the focus back in the field.
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, [&dialog, field, problem] {
        if (const auto refused = nameProblem(field->text())) {
            problem->setText(*refused);
            // The layout asks a label's height for the layout's width, not the label's fixed
            // one, and so gave it a line too few: its height is set for its own width.
            problem->setFixedHeight(problem->heightForWidth(problem->width()));
            problem->show();
            dialog.adjustSize();  // the whole sentence, however many lines it wraps to
            field->setFocus();
            return;
        }
        dialog.accept();
    });
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    layout->addWidget(buttons);
    field->setFocus();
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    return field->text();
}

void rename(PaneView* pane, const RenameDialog& dialog) {
    if (!pane) return;
    QPointer<PaneView> weak(pane);
    const auto text = dialog(*pane);
    // The pane may have closed while the dialog was open.
    if (text && weak && weak->hasModel()) renamed(weak, *text);
}

std::optional<QString> nameProblem(const QString& typed) {
    // Judged on the part that would be kept, so a character that the cut at 80 drops cannot refuse
    // the name.
    const auto problem = OmbryLibrary::disguisedNameProblem(keptName(typed).toStdString());
    if (!problem) return std::nullopt;
    return QString::fromStdString(*problem);
}

void renamed(PaneView* pane, const QString& text) {
    // Checked here again because a RenameDialog other than askForName need not have done it. A
    // refusal returns before the model is touched.
    if (const auto refused = nameProblem(text)) {
        pane->showToast(*refused);
        return;
    }
    const QString name = keptName(text);
    // A reference into the model, so the lines below change the pane itself. An empty name is
    // stored as no value, not as an empty string.
    auto& named = pane->model().customName;
    if (name.isEmpty())
        named.reset();
    else
        named = name.toStdString();
    // Refresh and announcement come after the model change, so both read the new name, or after
    // clearing, the one shown in its place.
    refresh(pane);
    pane->announce(QStringLiteral("Pane renamed ") + pane->displayName() + QLatin1Char('.'));
    pane->focusSurface();
}

// The pane must not be null and must have its model; the colour menu's handlers resolve their
// target before calling.
void setColor(PaneView* pane, std::optional<PaneColor> color) {
    pane->model().color = color;
    refresh(pane);
    if (color)
        pane->announce(pane->displayName() + QStringLiteral(" labelled ") +
                       QString::fromLatin1(paneColorName(*color)).toLower() + QLatin1Char('.'));
    else
        pane->announce(pane->displayName() + QStringLiteral(" colour removed."));
}

QMenu* colorMenu(PaneView* pane, QWidget* parent) {
    return makeColorMenu(targetFor(pane), parent);
}

QMenu* colorMenu(const TermMux::Workspace& followed, QWidget* parent) {
    return makeColorMenu(following(followed), parent);
}

QMenu* moveToTabMenu(PaneView* pane, QWidget* parent) {
    return makeMoveToTabMenu(targetFor(pane), parent);
}

QMenu* moveToTabMenu(const TermMux::Workspace& followed, QWidget* parent) {
    return makeMoveToTabMenu(following(followed), parent);
}

// The map holds makers, not menus: each call builds a new menu under the parent given.
std::map<std::string, std::function<QMenu*(QWidget*)>> mainMenuPlacements(
    const TermMux::Workspace& workspace) {
    return {
        {MainMenu::moveToTabIdentifier,
         [&workspace](QWidget* parent) { return moveToTabMenu(workspace, parent); }},
        {MainMenu::paneColourIdentifier,
         [&workspace](QWidget* parent) { return colorMenu(workspace, parent); }},
    };
}

// Enabled states, swap neighbours and the Zoom title are read once, while building. Without a pane
// the same items are built and then disabled at the end.
QMenu* menu(PaneView* pane, QWidget* parent) {
    auto* menu = new QMenu(pane ? pane->displayName() : QString(), parent);
    QPointer<PaneView> weak(pane);
    // Wraps an action that needs both the pane and its tab. The tab is looked up at the click, as
    // the pane may have changed tabs since; a pane that is gone or in no tab makes the item do
    // nothing.
    auto withTab = [weak](auto body) {
        return [weak, body] {
            if (!weak) return;
            if (auto* tab = tabOf(weak)) body(*weak, *tab);
        };
    };
    addItem(menu, QStringLiteral("Split Right"), {"d", M::command},
            withTab([](PaneView& p, PaneTab& tab) {
                // The split acts on the tab's focused pane, so this pane takes the focus first;
                // otherwise a menu opened on another pane would split the wrong one. Zoom below
                // does the same.
                tab.focus(&p, true);
                tab.splitFocusedPane(LayoutAxis::horizontal);
            }));
    addItem(menu, QStringLiteral("Split Down"), {"d", M::command | M::shift},
            withTab([](PaneView& p, PaneTab& tab) {
                tab.focus(&p, true);
                tab.splitFocusedPane(LayoutAxis::vertical);
            }));
    menu->addSeparator();
    addItem(menu, QStringLiteral("Rename…"), {"r", M::command | M::option}, [weak] {
        if (weak) rename(weak);
    });
    menu->addMenu(colorMenu(pane, menu));

    // This copy only decides which items are enabled; the handlers fetch the actions again.
    const auto layout = PaneEffects::layoutActionsOf(pane);
    auto* moveTo = menu->addMenu(QStringLiteral("Move To"));
    addItem(
        moveTo, QStringLiteral("New Tab"), {"t", M::command | M::option},
        [weak] {
            // Fetched before weak is tested, which works because layoutActionsOf takes a null pane
            // and answers empty actions.
            const auto move = PaneEffects::layoutActionsOf(weak).moveToNewTab;
            if (weak && move) move(*weak);
        },
        bool(layout.moveToNewTab));
    addItem(
        moveTo, QStringLiteral("New Window"), {"n", M::command | M::option},
        [weak] {
            const auto move = PaneEffects::layoutActionsOf(weak).moveToNewWindow;
            if (weak && move) move(*weak);
        },
        bool(layout.moveToNewWindow));
    moveTo->addSeparator();
    const std::pair<SplitDirection, const char*> swaps[] = {{SplitDirection::left, "Left"},
                                                            {SplitDirection::right, "Right"},
                                                            {SplitDirection::up, "Up"},
                                                            {SplitDirection::down, "Down"}};
    // Runs parallel to swaps, with index stepping along: the third pass pairs SplitDirection::up
    // with MenuKey::up. A change of order in one needs the same in the other.
    const std::string arrows[] = {MenuKey::left, MenuKey::right, MenuKey::up, MenuKey::down};
    int index = 0;
    for (const auto& [direction, name] : swaps) {
        PaneTab* tab = tabOf(pane);
        // A pane in no tab counts as having a neighbour, so only a missing swap hook disables its
        // items. In a tab, a pane with nothing to its left gets "Swap Left" disabled.
        const bool neighbour = !tab || tab->neighborPane(pane, direction) != nullptr;
        addItem(
            moveTo, QStringLiteral("Swap ") + QLatin1String(name),
            {arrows[index++], M::command | M::option | M::shift},
            [weak, direction = direction] {
                const auto swap = PaneEffects::layoutActionsOf(weak).swap;
                if (weak && swap) swap(*weak, direction);
            },
            bool(layout.swap) && neighbour);
    }
    moveTo->addSeparator();
    addMoveToTabRows(moveTo, targetFor(pane));
    menu->addSeparator();
    PaneTab* tab = tabOf(pane);
    // Without a pane there is no tab either, so an empty zoomed() is never taken as equal to a
    // null pane.
    const bool zoomed = tab && tab->zoomed() == pane;
    addItem(menu, zoomed ? QStringLiteral("Unzoom") : QStringLiteral("Zoom"),
            {MenuKey::returnKey, M::command | M::shift}, withTab([](PaneView& p, PaneTab& t) {
                t.focus(&p, true);
                t.toggleZoom();
            }));
    addItem(menu, QStringLiteral("Close"), {"w", M::command},
            withTab([](PaneView& p, PaneTab& t) { t.closePane(&p); }));
    // Only the top level is walked: a disabled submenu item keeps its submenu from opening, so the
    // items inside need no change.
    if (!pane)
        for (QAction* item : menu->actions()) item->setEnabled(false);
    return menu;
}

}  // namespace Ombry::PaneMenu
