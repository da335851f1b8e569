// The pane's right-click menu, built anew for every click from what lies under the pointer (a
// link, a file path, a selection, a command block) and the shell's state: the built-in items
// less those hidden by `[context_menu] hide` in actions.toml, the path items, and the user's
// own menu actions. Each built-in item's object name is "ombry.<id>", a user action's
// "user.<id>". The state the actions use (the clicked cell, the link, the path, the action
// environment) lives in one PaneContextMenu per pane, a child of the pane, so a pane that is
// gone takes its menu and actions with it. Main thread only.
#pragma once

#include <QIcon>
#include <QObject>
#include <QString>
#include <QUrl>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "OmbryLibrary/config/ActionEnvironment.h"
#include "OmbryLibrary/config/UserActionsDocument.h"
#include "app/pane/PaneActionEnvironment.h"

namespace TermSession {
class TerminalSurfaceSession;
}

class QAction;
class QContextMenuEvent;
class QMenu;

namespace Ombry {

class PaneView;

class PaneContextMenu final : public QObject {
    Q_OBJECT
  public:
    // User actions shown at most.
    static constexpr std::size_t maximumUserActions = 30;
    // Characters of a saved command's title.
    static constexpr std::size_t savedTitleCharacters = 40;
    static constexpr int editorIconSize = 16;

    static constexpr const char* copyLinkTitle = "Copy Link";
    static constexpr const char* outputCopiedToast = "Copied the output of this command";
    static constexpr const char* privateCommandToast =
        "This command contains private data. Save a template with a secret field instead.";
    static constexpr const char* saveFailedToast =
        "The command could not be saved. Your library has been retained.";
    static constexpr const char* savedToast = "Saved to the library · Ctrl+Shift+P";

    // An installed editor offered by "Open With".
    struct Editor {
        QString name;
        QString desktopId;
        QIcon icon;
    };

    // The pane's menu state, made on first use.
    static PaneContextMenu& of(PaneView& pane);
    // Pops the menu up for a right click that did not go to the program; false leaves the
    // event to the terminal view.
    static bool popUp(PaneView& pane, PaneCell cell, QContextMenuEvent& event);
    // A command-click: pops up the path items alone when a path and no link lies under the
    // cell; false leaves the click to the terminal view.
    static bool popUpPathItems(PaneView& pane, PaneCell cell, const QPoint& globalPosition);

    // The menu for the clicked cell; the caller owns it.
    QMenu* build(PaneCell cell, QWidget* parent);
    // A path under a cell, with the line and column it names.
    struct MenuPath {
        std::string path;
        std::optional<std::int64_t> line;
        std::optional<std::int64_t> column;
    };
    // Stores the path for the path actions and adds its items.
    void appendPathItems(QMenu& menu, const MenuPath& path);
    // The menu of the path items alone; the caller owns it.
    QMenu* buildPathItems(PaneCell cell, const MenuPath& path, QWidget* parent);
    // The home folder paths are resolved and shortened against.
    static std::string homeFolder();
    // The editor URL that opens the path at its line, for the editors that take one.
    static std::optional<QUrl> editorLineURL(const QString& desktopId, const MenuPath& path);

    // ---- The menu's actions ----
    void openContextLink();
    void copyContextLink();
    void copyAsMarkdown();
    void copyCommandOutput();
    void foldHere();
    void foldAllOutputs();
    void unfoldAllOutputs();
    void saveLastCommand();
    void performContextAction(const std::string& id);
    void openMenuPath();
    void openMenuPathIn(const QString& desktopId);
    void revealMenuPath();
    void insertMenuPath();
    void cdMenuPath();
    void copyMenuPath();

    std::optional<std::string> menuPath() const {
        return menuPath_ ? std::optional(menuPath_->path) : std::nullopt;
    }

    // What the link and path items ask of the desktop (PaneContextMenuDesktop.cpp).
    struct Desktop {
        // Opens a URL with the desktop's handler.
        std::function<void(const QUrl&)> openURL;
        // Asks before opening a file the desktop may run (an executable or a .desktop file).
        std::function<bool(PaneView&, const std::string& path)> confirmRunnableOpen;
        // Shows the path selected in a file manager; false when none answered.
        std::function<bool(const std::string& path)> revealInFileManager;
        // The installed editors of the fixed list, and opening a file (or a URL) with one.
        std::function<std::vector<Editor>()> installedEditors;
        std::function<bool(const QString& desktopId, const QString& path)> openWithEditor;
        // Whether the desktop can open URLs of a scheme; a line URL is used only then.
        std::function<bool(const QString& scheme)> schemeHasHandler;

        // The desktop's own: its URL handlers, a modal question, the installed editors and the
        // file manager.
        static Desktop system();
        // Shows the file selected in the file manager over the session bus; false when none
        // answered.
        static bool showInFileManager(const std::string& path);
    };
    // The menu's desktop, the system's unless a test puts its own.
    Desktop desktop = Desktop::system();

  private:
    explicit PaneContextMenu(PaneView& pane);
    // Adds an item unless its id is hidden; answers it (null when hidden).
    QAction* addItem(QMenu& menu, const char* id, const char* title,
                     void (PaneContextMenu::*action)(), bool enabled = true);
    bool hidden(const char* id) const;
    // The user actions of the pane's effects (none without), a reload warning as a toast.
    OmbryLibrary::UserActionsDocument userActions();
    void changeFolds(void (TermSession::TerminalSurfaceSession::*change)() const);
    // The last command's text when it may be saved (public pane, no leading space, no secret).
    std::optional<std::string> lastSavableCommand() const;
    bool isPrivateCommand(const std::string& command) const;
    // The path under the cell when no link is there.
    std::optional<MenuPath> pathAt(PaneCell cell) const;

    PaneView& pane_;
    PaneCell menuCell_;
    std::optional<std::string> contextLink_;
    std::optional<MenuPath> menuPath_;
    std::optional<OmbryLibrary::ActionEnvironment> contextActionEnvironment_;
    std::set<std::string> hiddenIds_;
};

}  // namespace Ombry
