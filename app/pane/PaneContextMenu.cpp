// Building the pane's context menu and carrying out its items.
#include "app/pane/PaneContextMenu.h"

#include <sys/stat.h>

#include <QContextMenuEvent>
#include <QMenu>
#include <QPointer>
#include <filesystem>
#include <map>

#include "OmbryLibrary/library/SavedCommand.h"
#include "TermView/view/TerminalSurfaceView.h"
#include "ai-core/base/UUID.h"
#include "ai-core/base/UnicodeText.h"
#include "app/menu/MenuModel.h"
#include "app/pane/DirectoryStaging.h"
#include "app/pane/PaneView.h"
#include "app/pane/UserActions.h"
#include "app/session/PaneEffects.h"
#include "app/widgets/LiteralTitle.h"
#include "privacy/redaction/Redactor.h"

namespace Ombry {
namespace {

namespace fs = std::filesystem;

// Builds a fresh menu for each click from the terminal session's state at the clicked cell, and
// later runs the chosen item. Building stores what the items will need (the cell, the link, the
// path, the hidden ids, the action environment) in the pane's one PaneContextMenu, and the
// handlers read it from there when triggered. The shell goes on running while the menu is open, so
// several handlers test the session, the last command or the prompt again before acting. Links,
// files and editors are reached through the replaceable functions of `desktop`.
constexpr int rightButtonNumber = 1;

// Null when the pane's surface is missing or is another kind of widget, so callers test the result
// before using it.
TermView::TerminalSurfaceView* terminalView(PaneView& pane) {
    return qobject_cast<TermView::TerminalSurfaceView*>(pane.surface());
}

// The first `count` characters (grapheme clusters) of the text.
std::string firstCharacters(const std::string& text, std::size_t count) {
    // The arithmetic counts both ends of the text as boundaries, so n characters give n + 1 of
    // them. With count 40, up to 41 boundaries mean the text fits; beyond that the cut falls at
    // boundaries[40], never inside a character.
    const auto boundaries = VarekAICore::graphemeBoundaries(text);
    if (boundaries.size() <= count + 1) return text;
    return text.substr(0, boundaries[count]);
}

// The error_code overload does not throw: a missing or unreadable path simply counts as no folder.
bool isFolder(const std::string& path) {
    std::error_code error;
    return fs::is_directory(path, error);
}

// The folder itself, or a file's folder.
std::string folderOf(const std::string& path) {
    // "/src/main.cpp" gives "/src". A path that no longer exists is also treated as a file and
    // gives its parent.
    return isFolder(path) ? path : fs::path(path).parent_path().string();
}

// A file the desktop's handler may run rather than show.
bool isRunnable(const std::string& path) {
    struct stat info {};
    // stat follows symbolic links, so a link is judged by its target. Folders are ruled out here
    // because their execute bits mean search permission, not a program.
    if (::stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return false;
    return (info.st_mode & (S_IXUSR | S_IXGRP | S_IXOTH)) != 0 || path.ends_with(".desktop");
}

// Adds nothing at the top of the menu or after another separator, so a section whose items are all
// hidden leaves no doubled rule. A separator left at the very end is removed by build.
void addSeparatorRule(QMenu& menu) {
    const auto actions = menu.actions();
    if (!actions.isEmpty() && !actions.last()->isSeparator()) menu.addSeparator();
}

QString menuTitle(const char* key) {
    return localizedTitle("Menu", key);
}

}  // namespace

PaneContextMenu::PaneContextMenu(PaneView& pane) : QObject(&pane), pane_(pane) {
    setObjectName(QStringLiteral("PaneContextMenu"));
}

// Finds the state by its object name among the pane's direct children. The constructor sets that
// name and makes the pane the parent, so a second call finds the object the first one made, and
// the pane deletes it.
PaneContextMenu& PaneContextMenu::of(PaneView& pane) {
    if (auto* existing = pane.findChild<PaneContextMenu*>(QStringLiteral("PaneContextMenu"),
                                                          Qt::FindDirectChildrenOnly))
        return *existing;
    return *new PaneContextMenu(pane);
}

bool PaneContextMenu::popUp(PaneView& pane, PaneCell cell, QContextMenuEvent& event) {
    auto* view = terminalView(pane);
    if (!view) return false;
    // A right press that went to the program opens no menu.
    if (event.reason() == QContextMenuEvent::Mouse &&
        view->reportedButtons().contains(rightButtonNumber))
        return false;
    QMenu* menu = of(pane).build(cell, &pane);
    // popup returns at once, so the menu must outlive this call; it deletes itself when closed, or
    // goes with its parent, the pane, if that is destroyed first.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(event.globalPos());
    return true;
}

bool PaneContextMenu::hidden(const char* id) const {
    return hiddenIds_.contains(id);
}

// Called at each build and again when a user action is triggered, so the document is asked for
// anew both times. Effects that are absent or offer no user actions pass a null source.
OmbryLibrary::UserActionsDocument PaneContextMenu::userActions() {
    const auto effects = PaneEffects::of(pane_);
    return UserActions::reload(effects && effects->userActions ? effects->userActions() : nullptr,
                               pane_);
}

// Callers that connect the item themselves pass a null action, and must test the result because a
// hidden id yields no item.
QAction* PaneContextMenu::addItem(QMenu& menu, const char* id, const char* title,
                                  void (PaneContextMenu::*action)(), bool enabled) {
    if (hidden(id)) return nullptr;
    QAction* item = menu.addAction(literalTitle(menuTitle(title)));
    item->setObjectName(QStringLiteral("ombry.") + QString::fromLatin1(id));
    item->setEnabled(enabled);
    if (action) {
        QPointer<PaneContextMenu> self(this);
        connect(item, &QAction::triggered, this, [self, action] {
            if (self) (self->*action)();
        });
    }
    return item;
}

QMenu* PaneContextMenu::build(PaneCell cell, QWidget* parent) {
    auto* menu = new QMenu(parent);
    menu->setObjectName(QStringLiteral("PaneContextMenu.menu"));
    // Stored because the copy-output and fold handlers run after this method has returned and need
    // the clicked cell.
    menuCell_ = cell;
    auto* terminal = pane_.surfaceSession();
    // Without a session the menu stays empty, but is still a valid object for the caller to own.
    if (!terminal) return menu;
    const bool selection = terminal->hasSelection();

    const auto userDocument = userActions();
    // Must be set before the first addItem, which consults it; otherwise this menu would be
    // filtered by the ids of the previous one.
    hiddenIds_ = userDocument.hiddenBuiltins;

    // A link takes precedence: the path under the cell is looked up only when there is none.
    if (const auto link = terminal->link(cell.column, cell.row)) {
        contextLink_ = link->url;
        addItem(*menu, "open-link", "Open Link", &PaneContextMenu::openContextLink);
        addItem(*menu, "copy-link", copyLinkTitle, &PaneContextMenu::copyContextLink);
        addSeparatorRule(*menu);
    } else if (const auto path = pathAt(cell)) {
        appendPathItems(*menu, *path);
        addSeparatorRule(*menu);
    }

    // The items that call the pane directly guard it with a QPointer, which turns null once the
    // pane is being destroyed.
    QPointer<PaneView> pane(&pane_);
    if (QAction* copy = addItem(*menu, "copy", "Copy", nullptr, selection))
        connect(copy, &QAction::triggered, this, [pane] {
            if (pane) pane->copy();
        });
    addItem(*menu, "copy-markdown", "Copy as Markdown", &PaneContextMenu::copyAsMarkdown,
            selection);
    addItem(*menu, "copy-output", "Copy Command Output", &PaneContextMenu::copyCommandOutput,
            terminal->hasCommandOutput(cell.column, cell.row));

    addSeparatorRule(*menu);
    if (QAction* paste = addItem(*menu, "paste", "Paste", nullptr))
        connect(paste, &QAction::triggered, this, [pane] {
            if (pane) pane->paste();
        });
    if (QAction* original = addItem(*menu, "paste-original", "Paste Original", nullptr))
        connect(original, &QAction::triggered, this, [pane] {
            if (pane) pane->pasteOriginal();
        });
    // Without the command editor (the pane's effects have none) the item is not offered.
    const auto effects = PaneEffects::of(pane_);
    if (effects && effects->openCommandEditor)
        if (QAction* edit =
                addItem(*menu, "edit-line", "Edit Command Line…", nullptr, pane_.model().atPrompt))
            connect(edit, &QAction::triggered, this, [pane] {
                if (pane) pane->editCommandLine();
            });

    addSeparatorRule(*menu);
    if (QAction* all = addItem(*menu, "select-all", "Select All", nullptr))
        connect(all, &QAction::triggered, this, [pane] {
            if (pane)
                if (auto* view = terminalView(*pane)) view->selectAll();
        });

    addSeparatorRule(*menu);
    // Three states: no value means the row has nothing to fold, so the item is disabled under its
    // "Fold" title; false offers folding and true offers unfolding.
    const auto folded = terminal->isFolded(cell.row);
    addItem(*menu, "fold", folded.value_or(false) ? "Unfold This Output" : "Fold This Output",
            &PaneContextMenu::foldHere, folded.has_value());
    addItem(*menu, "fold-all", "Fold All Outputs", &PaneContextMenu::foldAllOutputs);
    addItem(*menu, "unfold-all", "Unfold All", &PaneContextMenu::unfoldAllOutputs,
            terminal->canFold());

    // This test only decides whether the item is offered. saveLastCommand reads the last command
    // again and repeats the privacy test.
    if (lastSavableCommand() && effects && effects->saveToLibrary) {
        addSeparatorRule(*menu);
        addItem(*menu, "save-last-command", "Save Last Command to Library…",
                &PaneContextMenu::saveLastCommand);
    }

    auto environment = actionEnvironment(pane_, cell);
    // These pointers refer to userDocument, a local that lives until build returns. They must not
    // be kept in the handlers.
    std::vector<const OmbryLibrary::UserAction*> offered;
    for (const auto& action : userDocument.actions)
        if (action.menu && action.isAvailable(environment)) offered.push_back(&action);
    if (!offered.empty()) {
        addSeparatorRule(*menu);
        // The environment of the click is kept, so that an action's placeholders take their values
        // from the clicked cell and not from wherever the pointer is later.
        contextActionEnvironment_ = environment;
        // The limit applies after filtering, so actions that are unavailable here take up no
        // places: of 50 actions with 20 available, all 20 are shown.
        if (offered.size() > maximumUserActions) offered.resize(maximumUserActions);
        QPointer<PaneContextMenu> self(this);
        for (const auto* action : offered) {
            QAction* item = menu->addAction(literalTitle(QString::fromStdString(action->title)));
            item->setObjectName(QString::fromStdString("user." + action->id));
            item->setData(QString::fromStdString(action->id));
            // The id is copied into the handler because the action it came from is gone by the
            // time the item is triggered.
            connect(item, &QAction::triggered, this, [self, id = action->id] {
                if (self) self->performContextAction(id);
            });
        }
    }

    const auto actions = menu->actions();
    // Drops the rule that a last section without visible items would leave at the bottom.
    if (!actions.isEmpty() && actions.last()->isSeparator()) menu->removeAction(actions.last());
    return menu;
}

std::string PaneContextMenu::homeFolder() {
    const char* home = std::getenv("HOME");
    return home ? home : "";
}

// The pane's current directory and the home folder go with the lookup, so the text under the cell
// can be resolved to a path in the shell's own place.
std::optional<PaneContextMenu::MenuPath> PaneContextMenu::pathAt(PaneCell cell) const {
    auto* terminal = pane_.surfaceSession();
    if (!terminal) return std::nullopt;
    auto found =
        terminal->path(cell.column, cell.row, pane_.session().currentDirectory(), homeFolder());
    if (!found) return std::nullopt;
    return MenuPath{std::move(found->path), found->line, found->column};
}

bool PaneContextMenu::popUpPathItems(PaneView& pane, PaneCell cell, const QPoint& globalPosition) {
    auto* terminal = pane.surfaceSession();
    // Same precedence as in build: a link under the cell keeps the path items from showing.
    if (!terminal || terminal->link(cell.column, cell.row)) return false;
    PaneContextMenu& state = of(pane);
    const auto path = state.pathAt(cell);
    if (!path) return false;
    pane.focusSurface();
    QMenu* menu = state.buildPathItems(cell, *path, &pane);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(globalPosition);
    return true;
}

QMenu* PaneContextMenu::buildPathItems(PaneCell cell, const MenuPath& path, QWidget* parent) {
    auto* menu = new QMenu(parent);
    menu->setObjectName(QStringLiteral("PaneContextMenu.pathMenu"));
    menuCell_ = cell;
    appendPathItems(*menu, path);
    return menu;
}

void PaneContextMenu::appendPathItems(QMenu& menu, const MenuPath& menuPath) {
    menuPath_ = menuPath;
    const std::string& path = menuPath.path;
    const bool folder = isFolder(path);
    QString heading = QString::fromStdString(fs::path(path).filename().string());
    if (heading.isEmpty()) heading = QString::fromStdString(path);
    if (folder) heading += QLatin1Char('/');
    if (menuPath.line) heading += QStringLiteral(":%1").arg(*menuPath.line);
    // A disabled item serves as the heading: it can be read but not chosen.
    menu.addAction(literalTitle(heading))->setEnabled(false);

    QPointer<PaneContextMenu> self(this);
    // Captures by reference because it is used only during this call, while the handler inside
    // copies what it needs. These items bypass addItem, so hidden ids do not affect them and they
    // get no object name.
    const auto add = [&](const QString& title, void (PaneContextMenu::*action)(), bool enabled) {
        QAction* item = menu.addAction(literalTitle(title));
        item->setEnabled(enabled);
        connect(item, &QAction::triggered, this, [self, action] {
            if (self) (self->*action)();
        });
    };
    add(folder ? tr("Open in File Manager") : tr("Open"), &PaneContextMenu::openMenuPath, true);
    if (!folder) {
        const auto editors =
            desktop.installedEditors ? desktop.installedEditors() : std::vector<Editor>{};
        if (!editors.empty()) {
            QMenu* openWith = menu.addMenu(tr("Open With"));
            for (const auto& editor : editors) {
                QAction* item = openWith->addAction(editor.icon, editor.name);
                item->setData(editor.desktopId);
                connect(item, &QAction::triggered, this, [self, id = editor.desktopId] {
                    if (self) self->openMenuPathIn(id);
                });
            }
        }
    }
    add(tr("Reveal in File Manager"), &PaneContextMenu::revealMenuPath, true);
    add(tr("Insert Path at Prompt"), &PaneContextMenu::insertMenuPath, pane_.model().atPrompt);
    const std::string target = folderOf(path);
    auto* terminal = pane_.surfaceSession();
    // The cd item needs an empty command line as well as a prompt: with "git st" already typed it
    // is disabled. If the session reports no line, the prompt alone decides.
    const auto line = terminal ? terminal->promptCommandLine() : std::nullopt;
    add(QStringLiteral("cd to “%1”")
            .arg(QString::fromStdString(fs::path(target).filename().string())),
        &PaneContextMenu::cdMenuPath, pane_.model().atPrompt && (!line || line->empty()));
    add(tr("Copy Path"), &PaneContextMenu::copyMenuPath, true);
}

// ---- Link, copy and fold actions ----

void PaneContextMenu::openContextLink() {
    auto* view = terminalView(pane_);
    if (contextLink_ && view) view->openLink(QString::fromStdString(*contextLink_));
}

void PaneContextMenu::copyContextLink() {
    auto* view = terminalView(pane_);
    if (contextLink_ && view) view->copyToPasteboard(*contextLink_);
}

void PaneContextMenu::copyAsMarkdown() {
    auto* view = terminalView(pane_);
    // A missing view yields no text, so the early return below also guarantees that the view
    // exists when the text is copied.
    const auto text = view ? view->accessibilityReadingText() : std::nullopt;
    if (!text || text->empty()) {
        pane_.beep();
        return;
    }
    view->copyToPasteboard("```sh\n" + *text + "\n```");
}

void PaneContextMenu::copyCommandOutput() {
    auto* terminal = pane_.surfaceSession();
    auto* view = terminalView(pane_);
    // The output is read when the item is triggered, not when the menu was built, so it may be
    // gone by now; the pane then beeps.
    const auto output =
        terminal ? terminal->commandOutput(menuCell_.column, menuCell_.row) : std::nullopt;
    if (!output || !view) {
        pane_.beep();
        return;
    }
    view->copyToPasteboard(*output);
    pane_.showToast(tr(outputCopiedToast));
}

void PaneContextMenu::foldHere() {
    auto* terminal = pane_.surfaceSession();
    auto* view = terminalView(pane_);
    // The fold is toggled only when there is a view to redraw. A row that cannot be toggled any
    // more leads to the beep.
    if (terminal && view && terminal->toggleFold(menuCell_.row)) {
        view->redrawAll();
        return;
    }
    pane_.beep();
}

// Folds change only while the primary screen is shown and the mouse is not reported; the pane
// is redrawn either way.
void PaneContextMenu::changeFolds(void (TermSession::TerminalSurfaceSession::*change)() const) {
    auto* terminal = pane_.surfaceSession();
    auto* view = terminalView(pane_);
    if (!terminal || !view) return;
    if (!terminal->isAlternateScreenActive() && !terminal->isMouseReportingActive())
        (terminal->*change)();
    view->redrawAll();
}

void PaneContextMenu::foldAllOutputs() {
    changeFolds(&TermSession::TerminalSurfaceSession::foldAll);
}

void PaneContextMenu::unfoldAllOutputs() {
    changeFolds(&TermSession::TerminalSurfaceSession::unfoldAll);
}

// ---- Save Last Command ----

bool PaneContextMenu::isPrivateCommand(const std::string& command) const {
    // A leading space is the common shell convention for keeping a command out of the history, and
    // is respected here too. Any one of the three conditions makes the command private.
    return pane_.isPrivate() || command.starts_with(' ') ||
           TermPrivacy::Redactor::containsSecrets(std::string_view(command));
}

std::optional<std::string> PaneContextMenu::lastSavableCommand() const {
    const auto last = pane_.session().lastCommand();
    if (!last || isPrivateCommand(last->command)) return std::nullopt;
    return last->command;
}

void PaneContextMenu::saveLastCommand() {
    // Another command may have finished since the menu was built, so the one saved is the last at
    // this moment, and it must pass the privacy test itself.
    const auto last = pane_.session().lastCommand();
    if (!last) return;
    if (isPrivateCommand(last->command)) {
        pane_.showToast(tr(privateCommandToast));
        return;
    }
    OmbryLibrary::SavedCommand saved;
    saved.id = VarekAICore::UUID::random();
    // Only the title is shortened; the template keeps the whole command.
    saved.title = firstCharacters(last->command, savedTitleCharacters);
    saved.commandTemplate = last->command;
    saved.createdAt = std::chrono::system_clock::now();
    const auto effects = PaneEffects::of(pane_);
    // Absent effects, an absent save function and a refused save all end in the same failure
    // message.
    const bool stored = effects && effects->saveToLibrary && effects->saveToLibrary(saved);
    pane_.showToast(tr(stored ? savedToast : saveFailedToast));
}

// ---- User actions ----

void PaneContextMenu::performContextAction(const std::string& id) {
    if (!contextActionEnvironment_) {
        pane_.beep();
        return;
    }
    const auto actions = userActions().actions;
    // Looked up by id in the newly obtained document, so an action removed while the menu was open
    // beeps instead of running.
    const auto found = std::find_if(actions.begin(), actions.end(),
                                    [&](const auto& action) { return action.id == id; });
    if (found == actions.end()) {
        pane_.beep();
        return;
    }
    // The environment is used up by one run: a second call without a new build in between finds
    // none and beeps. A failed lookup above leaves it in place.
    auto environment = std::move(*contextActionEnvironment_);
    contextActionEnvironment_.reset();
    auto* terminal = pane_.surfaceSession();
    // The prompt may have gone since the click, for example when a program was started. The
    // context is only ever removed here, never added, so an action cannot gain a prompt it was not
    // offered with.
    if (!pane_.model().atPrompt || !terminal || terminal->isAlternateScreenActive())
        environment.contexts.erase(OmbryLibrary::ActionContext::atPrompt);
    UserActions().perform(*found, environment, pane_);
}

// ---- Path actions ----

void PaneContextMenu::openMenuPath() {
    if (!menuPath_) return;
    // The question comes before the desktop is asked to open anything; declining it ends the
    // action.
    if (isRunnable(menuPath_->path) && !desktop.confirmRunnableOpen(pane_, menuPath_->path)) return;
    desktop.openURL(QUrl::fromLocalFile(QString::fromStdString(menuPath_->path)));
}

// Editors that open a file at a line through their URL scheme, by desktop entry.
std::optional<QUrl> PaneContextMenu::editorLineURL(const QString& desktopId, const MenuPath& path) {
    static const std::map<QString, QString> schemes = {
        {QStringLiteral("code.desktop"), "vscode"},
        {QStringLiteral("cursor.desktop"), "cursor"},
        {QStringLiteral("dev.zed.Zed.desktop"), "zed"}};
    const auto scheme = schemes.find(desktopId);
    // Without a line there is nothing for the URL to add, and other editors have no known scheme;
    // the caller then passes the plain path.
    if (!path.line || scheme == schemes.end()) return std::nullopt;
    // The URL path character set: unreserved characters, sub-delimiters, ":", "@" and "/".
    const QByteArray encoded =
        QUrl::toPercentEncoding(QString::fromStdString(path.path), "!$&'()*+,;=:@/");
    const QString text = scheme->second + QStringLiteral("://file") + QString::fromLatin1(encoded) +
                         QStringLiteral(":%1:%2").arg(*path.line).arg(path.column.value_or(1));
    QUrl url(text, QUrl::StrictMode);
    if (!url.isValid()) return std::nullopt;
    return url;
}

// The line and column reach the editor only through the URL. openWithEditor receives just the
// path, so on that route the file opens without them.
void PaneContextMenu::openMenuPathIn(const QString& desktopId) {
    if (!menuPath_) return;
    // Without a handler for the editor's scheme the URL would open nothing: the file goes to the
    // editor alone.
    if (const auto url = editorLineURL(desktopId, *menuPath_);
        url && desktop.schemeHasHandler(url->scheme()))
        return desktop.openURL(*url);
    if (!desktop.openWithEditor) return;
    desktop.openWithEditor(desktopId, QString::fromStdString(menuPath_->path));
}

void PaneContextMenu::revealMenuPath() {
    if (!menuPath_) return;
    if (desktop.revealInFileManager(menuPath_->path)) return;
    // When no file manager answers, the folder itself is opened, without the file being selected.
    desktop.openURL(QUrl::fromLocalFile(QString::fromStdString(folderOf(menuPath_->path))));
}

void PaneContextMenu::insertMenuPath() {
    if (!menuPath_) return;
    // The path is quoted for the shell, and the trailing space lets the next argument be typed
    // straight after it.
    pane_.insertCommandAtPrompt(
        TermSession::TerminalSurfaceSession::quotedPath(menuPath_->path, homeFolder()) + " ");
}

void PaneContextMenu::cdMenuPath() {
    if (!menuPath_) {
        pane_.beep();
        return;
    }
    // For a file this changes to the folder that holds it, matching the folder named in the item's
    // title.
    DirectoryStaging::runChangeDirectory(pane_, folderOf(menuPath_->path));
}

void PaneContextMenu::copyMenuPath() {
    auto* view = terminalView(pane_);
    // Copies the path as it is, without the quoting that insertMenuPath applies.
    if (menuPath_ && view) view->copyToPasteboard(menuPath_->path);
}

}  // namespace Ombry
