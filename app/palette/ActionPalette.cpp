// The action palette: the window, its three modes, keys, running a row and dismissing.
#include "app/palette/ActionPalette.h"

#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QScreen>
#include <QVBoxLayout>
#include <chrono>

#include "OmbryLibrary/library/CommandStore.h"
#include "OmbryLibrary/library/CommandTemplate.h"
#include "OmbryLibrary/library/FuzzyMatcher.h"
#include "app/menu/MenuDispatcher.h"
#include "app/pane/DirectoryStaging.h"
#include "app/pane/PaneActionEnvironment.h"
#include "app/pane/PaneView.h"
#include "app/pane/UserActions.h"
#include "app/tabgroup/TabGroupWindow.h"
#include "app/tabgroup/WorkspaceWindows.h"
#include "app/tabs/TabContentView.h"
#include "app/widgets/SearchListKeys.h"
#include "app/window/TerminalWindow.h"

namespace Ombry {
namespace {

using OmbryLibrary::ActionDescriptor;
// The prefix tells performSelected() what kind of row it has: "user:" an action from the user's
// file, "library:" a saved command, neither a menu item. Folder rows carry their bare path as id
// and are told apart by the query instead.
constexpr std::string_view userPrefix = "user:";
constexpr std::string_view libraryPrefix = "library:";

QString localized(const char* english) {
    return QCoreApplication::translate("Menu", english);
}

// The query after the mode's prefix, without surrounding spaces and tabs.
QString trimmedHorizontally(QString text) {
    // Other white space, such as a line break, stays. A query of blanks alone ends up empty, which
    // the isEmpty() checks allow for, as front() and back() need a character.
    const auto blank = [](QChar c) { return c == QLatin1Char(' ') || c == QLatin1Char('\t'); };
    while (!text.isEmpty() && blank(text.front())) text.remove(0, 1);
    while (!text.isEmpty() && blank(text.back())) text.chop(1);
    return text;
}

// A null window, a window that is not a terminal window and one without content all give null, so
// callers need a single check.
PaneView* focusedPaneOf(TabbedWindow* window) {
    auto* terminal = qobject_cast<TerminalWindow*>(window);
    return terminal && terminal->content() ? terminal->content()->focused() : nullptr;
}

}  // namespace

MenuTarget::Actions ActionPalette::menuActions(ActionPalette& palette) {
    // The handlers hold the palette by reference, so it must outlive the menu target made from
    // them. A "/" as the query opens it in folder mode.
    return {{"show:", [&palette](int) { palette.show(QString()); }},
            {"showDirectories:", [&palette](int) { palette.show(QStringLiteral("/")); }}};
}

// Built without a parent: show() lends the palette to the key window as its parent, and dismiss()
// takes it back.
ActionPalette::ActionPalette(const TermMux::Workspace& workspace)
    : QWidget(nullptr, Qt::Tool), workspace_(workspace) {
    beep = [] { QApplication::beep(); };
    setWindowTitle(localized("Command Palette"));
    resize(width, height);
    search_ = new QLineEdit(this);
    search_->setPlaceholderText(localized("Search actions · / directories · ! library commands"));
    search_->setAccessibleName(localized("Search Ombry actions"));
    // The filter sees keys before the field does, so the list can be moved through and run while
    // the cursor stays in the query.
    search_->installEventFilter(this);
    connect(search_, &QLineEdit::textChanged, this, [this] { refreshRows(); });
    table_ = new QListWidget(this);
    table_->setAccessibleName(localized("Ombry actions"));
    // Holds because refreshRows() gives every row the same height.
    table_->setUniformItemSizes(true);
    // A click on a row selects it without taking the keyboard away from the search field.
    table_->setFocusPolicy(Qt::NoFocus);
    connect(table_, &QListWidget::itemDoubleClicked, this, [this] { performSelected(); });
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 14, 0, 0);
    layout->setSpacing(12);
    auto* searchRow = new QHBoxLayout;
    searchRow->setContentsMargins(16, 0, 16, 0);
    searchRow->addWidget(search_);
    layout->addLayout(searchRow);
    layout->addWidget(table_, 1);
}

QString ActionPalette::rowLabel(const ActionDescriptor& row) {
    QString label = QString::fromStdString(row.category) + QStringLiteral("  \u203a  ") +
                    QString::fromStdString(row.title);
    if (!row.shortcut.empty())
        label += QStringLiteral("    ") + QString::fromStdString(row.shortcut);
    return label;
}

void ActionPalette::show(const QString& query) {
    const Menu* bar = menuBar ? menuBar() : nullptr;
    if (!bar) return;
    // Window, focused widget and pane are noted before the palette activates itself and takes the
    // focus. They are what performSelected() acts on and where dismiss() returns to.
    origin_ = WorkspaceWindows::keyWindow(workspace_);
    responder_ = QApplication::focusWidget();
    registry_.refill(*bar);
    directoryPane_ = focusedPaneOf(origin_);
    {
        // Setting the text would fire textChanged only when it differs from the old one. With the
        // signal blocked, the call to refreshRows() below is the one refresh in either case, and
        // it must follow the registry and pane updates it reads from.
        const QSignalBlocker quiet(search_);
        search_->setText(query);
    }
    refreshRows();
    QWidget* originWidget = origin_ && origin_->tabGroup() ? origin_->tabGroup() : nullptr;
    if (originWidget) {
        // Over the window while shown, never its child once it closes: the palette has one
        // owner, the application's root.
        setParent(originWidget, Qt::Tool);
        // Lets eventFilter() notice the window closing or being deleted, so the palette detaches
        // before its parent would delete it as a child.
        originWidget->installEventFilter(this);
        const QRect frame = originWidget->frameGeometry();
        // Centred across the window, near its top. A frame from x = 100 and 1200 wide has its
        // centre at 699, so the palette's left edge lands at 699 - 340 = 359.
        move(frame.center().x() - width / 2, frame.top() + topOffset);
    } else if (QScreen* screen = QGuiApplication::primaryScreen()) {
        setParent(nullptr, Qt::Tool);
        move(screen->availableGeometry().center() - QPoint(width / 2, height / 2));
    }
    // Needed even if the palette was visible before, since setParent() hides a widget.
    QWidget::show();
    raise();
    activateWindow();
    search_->setFocus();
}

// The score serves only as a yes-or-no filter, so matches keep the order recent() gives them. Up
// to 512 folders are looked through for at most 20 rows, which lets an older folder still turn up
// under a narrower query. No pane, or one whose recording is not allowed, gives no rows.
std::vector<ActionDescriptor> ActionPalette::folderRows(const QString& query) const {
    std::vector<ActionDescriptor> rows;
    PaneView* pane = directoryPane_;
    if (!pane || !DirectoryStaging::recordingAllowed(*pane)) return rows;
    const OmbryLibrary::FuzzyMatcher::Query matcher(query.toStdString());
    const auto recent = pane->model().directoryHistory.recent(
        OmbryLibrary::DirectoryHistory::Clock::now(), recentFolderLimit);
    const std::string category = localized("Directory").toStdString();
    for (const auto& folder : recent) {
        if (rows.size() == folderRowLimit) break;
        if (!matcher.score(folder.path)) continue;
        // The path is both id and title, and the shortcut stays empty.
        rows.push_back({folder.path, folder.path, category, {}});
    }
    return rows;
}

std::vector<ActionDescriptor> ActionPalette::libraryRows(const QString& query) const {
    std::vector<ActionDescriptor> rows;
    const auto store = commandStore();
    if (!store) return rows;
    const std::string category = localized("Library").toStdString();
    const std::string fields = localized("fields…").toStdString();
    for (const auto& command : store->search(query.toStdString())) {
        if (rows.size() == libraryRowLimit) break;
        // A command with fields shows "fields…" where other rows show a shortcut, announcing that
        // choosing it opens the commands instead of inserting text.
        const bool hasFields =
            !OmbryLibrary::CommandTemplate::fields(command.commandTemplate).empty();
        rows.push_back({std::string(libraryPrefix) + command.id.text(), command.title, category,
                        hasFields ? fields : std::string()});
    }
    return rows;
}

// The user's file is reloaded on each call, hence on each change of the query, so edits to it show
// up while the palette is open. Without a remembered pane there is no environment to test the
// actions against, and only menu entries are listed.
std::vector<ActionDescriptor> ActionPalette::actionRows(const QString& query) {
    std::vector<ActionDescriptor> entries;
    if (PaneView* pane = directoryPane_) {
        const auto environment = actionEnvironment(*pane);
        const auto actions = UserActions::reload(userActions, *pane);
        const std::string category = localized("My Actions").toStdString();
        for (const auto& action : actions.actions)
            if (action.palette && action.isAvailable(environment))
                entries.push_back(
                    {std::string(userPrefix) + action.id, action.title, category, {}});
    }
    entries.insert(entries.end(), registry_.catalog.actions.begin(),
                   registry_.catalog.actions.end());
    // User actions and menu entries go through one catalogue, so a single query is matched against
    // both.
    return OmbryLibrary::ActionCatalog(entries).matching(query.toStdString());
}

// The first character picks the mode and is cut off before matching: "/ src " searches folders for
// "src", and ">copy" searches actions for "copy". Text without a prefix is passed on as typed,
// blanks included.
void ActionPalette::refreshRows() {
    const QString text = search_->text();
    if (text.startsWith(QLatin1Char('/')))
        rows_ = folderRows(trimmedHorizontally(text.mid(1)));
    else if (text.startsWith(QLatin1Char('!')))
        rows_ = libraryRows(trimmedHorizontally(text.mid(1)));
    else
        rows_ =
            actionRows(text.startsWith(QLatin1Char('>')) ? trimmedHorizontally(text.mid(1)) : text);
    // Row n of the table must always stand for rows_[n], because performSelected() uses the
    // table's current row as an index. Both are therefore replaced together.
    table_->clear();
    for (const auto& row : rows_) {
        // Passing the table to the constructor appends the item and gives the table ownership of
        // it.
        auto* item = new QListWidgetItem(rowLabel(row), table_);
        item->setSizeHint(QSize(0, rowHeight));
        item->setData(
            Qt::AccessibleTextRole,
            QString::fromStdString(row.category + ", " + row.title + ", " + row.shortcut));
    }
    // Return can then run the best-placed row at once. With no rows the current row stays -1,
    // which performSelected() answers with a beep.
    if (!rows_.empty()) table_->setCurrentRow(0);
}

void ActionPalette::moveSelection(int step) {
    if (rows_.empty()) return;
    // The selection stops at the ends instead of wrapping: with three rows, a step of 1 from row 2
    // gives clamp(3, 0, 2) = 2. The check above for no rows is required, as clamp() needs an upper
    // bound not below the lower one.
    const int row = std::clamp(table_->currentRow() + step, 0, int(rows_.size()) - 1);
    table_->setCurrentRow(row);
    table_->scrollToItem(table_->item(row));
}

// Serves two watched objects: the search field, for its keys, and the origin window while it is
// the parent. The window's event is only observed and passed on, so its closing goes ahead; focus
// is not given back to a window that is going away.
bool ActionPalette::eventFilter(QObject* watched, QEvent* event) {
    if (watched != search_ && watched == parent() &&
        (event->type() == QEvent::Close || event->type() == QEvent::DeferredDelete))
        dismiss(false);
    if (watched == search_ && event->type() == QEvent::KeyPress &&
        handleSearchListKey(*static_cast<QKeyEvent*>(event),
                            {[this](int step) { moveSelection(step); },
                             [this] { performSelected(); }, [this] { dismiss(true); }}))
        return true;
    return QWidget::eventFilter(watched, event);
}

// Covers keys that reach the palette itself, for example when the search field does not have the
// focus.
void ActionPalette::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) {
        dismiss(true);
    } else if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        performSelected();
    } else {
        QWidget::keyPressEvent(event);
    }
}

void ActionPalette::closeEvent(QCloseEvent* event) {
    // Refusing the close keeps the widget for the next show(); dismiss() hides it instead.
    event->ignore();
    dismiss(true);
}

PaneView* ActionPalette::focusedRememberedPane() const {
    PaneView* pane = directoryPane_;
    // Testing the pane first matters: if it has been destroyed and the window focuses none, two
    // nulls would otherwise compare as equal.
    return pane && focusedPaneOf(origin_) == pane ? pane : nullptr;
}

void ActionPalette::performSelected() {
    const int index = table_->currentRow();
    if (index < 0 || index >= int(rows_.size())) {
        beep();
        return;
    }
    // A copy, because dismiss() clears rows_ before the id is used.
    const std::string id = rows_[std::size_t(index)].id;
    // The window may have been destroyed or hidden since show(). There is then nothing to return
    // the focus to, hence dismiss(false).
    if (!origin_ || !origin_->isVisible()) {
        dismiss(false);
        beep();
        return;
    }
    if (search_->text().startsWith(QLatin1Char('/'))) {
        if (!focusedRememberedPane()) {
            dismiss(false);
            beep();
            return;
        }
        QPointer<PaneView> pane = directoryPane_.data();
        dismiss(true);
        if (pane && focusedPaneOf(origin_) == pane)
            DirectoryStaging::stageRecentFolder(*pane, id);
        else
            beep();
        return;
    }
    const bool user = id.starts_with(userPrefix);
    const bool library = id.starts_with(libraryPrefix);
    if (!user && !library) {
        // Read before dismiss() clears origin_. Dismissing comes before sending so that the focus
        // is back in the origin window when the menu action goes out.
        TabGroupWindow* context = origin_->tabGroup();
        dismiss(true);
        // Only an unknown id beeps here. perform() also returns false for an item that is not
        // valid now, and the dispatcher has already beeped for that.
        if (!registry_.knows(id))
            beep();
        else
            registry_.perform(id, context);
        return;
    }
    // Taken before dismiss() forgets window and pane. The guarded pointer covers a pane that is
    // destroyed while focus moves back, which the second check catches.
    QPointer<PaneView> pane = focusedRememberedPane();
    if (!pane) {
        dismiss(false);
        beep();
        return;
    }
    dismiss(true);
    if (!pane) return;
    if (user)
        performUserAction(*pane, id.substr(userPrefix.size()));
    else
        performLibraryCommand(*pane, id.substr(libraryPrefix.size()));
}

void ActionPalette::performUserAction(PaneView& pane, const std::string& id) {
    // Looked up afresh by id, so an action edited since it was listed runs in its current form and
    // one that has been removed beeps.
    const auto actions = UserActions::reload(userActions, pane).actions;
    const auto found = std::find_if(actions.begin(), actions.end(),
                                    [&](const auto& action) { return action.id == id; });
    if (found == actions.end()) {
        beep();
        return;
    }
    UserActions().perform(*found, actionEnvironment(pane), pane);
}

void ActionPalette::performLibraryCommand(PaneView& pane, const std::string& id) {
    const auto uuid = VarekAICore::UUID::parse(id);
    const auto store = commandStore();
    if (!uuid || !store) {
        beep();
        return;
    }
    const auto commands = store->commands();
    const auto found = std::find_if(commands.begin(), commands.end(),
                                    [&](const auto& command) { return command.id == *uuid; });
    if (found == commands.end()) {
        beep();
        return;
    }
    // Fields need values from the user, so the command is handed to the menu's "showCommands:"
    // action and nothing is inserted. Past this point the template has no fields, which is why it
    // can be rendered with no values.
    if (!OmbryLibrary::CommandTemplate::fields(found->commandTemplate).empty()) {
        MenuDispatcher::shared().send("showCommands:", 0);
        return;
    }
    store->recordUse(found->id);
    // Inserted at the prompt without Return; a refusal shows the pane's own alert, never types.
    pane.insertCommandAtPrompt(found->renderedCommand({}));
}

// Copies the targets, then clears all state before hiding, so whatever runs during the focus
// change finds no stale row or pane. A second call is harmless: there is no parent to leave and no
// origin to return to.
void ActionPalette::dismiss(bool restoringFocus) {
    QPointer<TabbedWindow> origin = origin_;
    QPointer<QWidget> responder = responder_;
    origin_ = nullptr;
    responder_ = nullptr;
    directoryPane_ = nullptr;
    rows_.clear();
    table_->clear();
    hide();
    if (auto* window = parentWidget()) {
        window->removeEventFilter(this);
        setParent(nullptr, Qt::Tool);
    }
    if (!restoringFocus || !origin) return;
    // The window comes to the front first, then the widget that had the focus in it, if it still
    // exists.
    origin->makeKeyAndOrderFront();
    if (responder) responder->setFocus();
}

}  // namespace Ombry
