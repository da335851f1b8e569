// The action palette: a tool window in which a few typed letters choose a menu command or a user
// action (no prefix, or ">"), a recent folder of the focused pane ("/") or a saved command of the
// library ("!"). Choosing sends exactly what the menu item would send, stages "cd" for a folder,
// or inserts a saved command at the prompt without Return; nothing is ever run by typing. The
// palette is made once and kept; every way out goes through dismiss(). Failures only beep.
// Main thread only.
#pragma once

#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <string>
#include <vector>

#include "OmbryLibrary/config/ActionCatalog.h"
#include "OmbryLibrary/config/UserActionsFile.h"
#include "app/library/CommandStoreLoader.h"
#include "app/menu/MenuTarget.h"
#include "app/palette/MenuActionRegistry.h"

namespace TermMux {
class Workspace;
}

namespace Ombry {

class PaneView;
class TabbedWindow;

class ActionPalette final : public QWidget {
    Q_OBJECT
  public:
    static constexpr int width = 680;
    static constexpr int height = 420;
    static constexpr int topOffset = 70;
    static constexpr int rowHeight = 42;
    static constexpr int recentFolderLimit = 512;
    static constexpr std::size_t folderRowLimit = 20;
    static constexpr std::size_t libraryRowLimit = 50;
    static constexpr const char* targetName = "ActionPalette.Target";

    // It opens over the key window among the workspace's, which outlives it.
    explicit ActionPalette(const TermMux::Workspace& workspace);
    // The menu target whose show: and showDirectories: open the palette, registered under
    // targetName.
    static MenuTarget::Actions menuActions(ActionPalette& palette);

    // Opens for the workspace's current key window with the query.
    void show(const QString& query);
    void refreshRows();
    void performSelected();
    void dismiss(bool restoringFocus);

    QLineEdit* searchField() const { return search_; }
    QListWidget* table() const { return table_; }
    const std::vector<OmbryLibrary::ActionDescriptor>& rows() const { return rows_; }
    // "Category  ›  Title    Shortcut"
    static QString rowLabel(const OmbryLibrary::ActionDescriptor& row);

    // The menu the palette lists (none: only user actions and the library) and the beep;
    // replaceable for tests.
    std::function<const Menu*()> menuBar;
    std::function<void()> beep;
    // The library whose commands it lists and runs.
    CommandStoreSource commandStore = noCommandStore();
    // The user actions file whose palette actions it lists ("My Actions"); null: none.
    OmbryLibrary::UserActionsFile* userActions = nullptr;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

  private:
    std::vector<OmbryLibrary::ActionDescriptor> folderRows(const QString& query) const;
    std::vector<OmbryLibrary::ActionDescriptor> libraryRows(const QString& query) const;
    std::vector<OmbryLibrary::ActionDescriptor> actionRows(const QString& query);
    void moveSelection(int step);
    // The pane the origin window focuses now, when it still is the remembered one.
    PaneView* focusedRememberedPane() const;
    void performUserAction(PaneView& pane, const std::string& id);
    void performLibraryCommand(PaneView& pane, const std::string& id);

    const TermMux::Workspace& workspace_;
    MenuActionRegistry registry_;
    QLineEdit* search_;
    QListWidget* table_;
    std::vector<OmbryLibrary::ActionDescriptor> rows_;
    QPointer<TabbedWindow> origin_;
    QPointer<QWidget> responder_;
    QPointer<PaneView> directoryPane_;
};

}  // namespace Ombry
