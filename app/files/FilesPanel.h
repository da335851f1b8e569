// The Files panel: one per application, a tool window beside the terminal windows that shows
// the folder of the focused pane (following it once a second while open), with the file actions,
// the transfers list, the in-app preview window and the upload chooser. Each opening has its own
// FilesModel; closing the window closes the model (its SFTP clients and preview copies) and
// drops it. The Remote menu's "Files" item toggles it. Main thread only.
#pragma once

#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QTimer>
#include <functional>
#include <memory>
#include <vector>

#include "OmbryLibrary/files/FilesModel.h"
#include "app/files/FilesDesktop.h"
#include "app/files/FilesPreviewWindow.h"
#include "app/files/FilesWindow.h"
#include "app/menu/ActionResponder.h"

namespace OmbryDefaults {
class UserDefaults;
}

namespace Ombry {

class FilesView;
class PaneView;
class TerminalWindow;
class TerminalWindowPanes;

class FilesPanel final : public QObject, public ActionResponder {
    Q_OBJECT
  public:
    static constexpr const char* targetName = "FilesPanel.Target";
    static constexpr const char* toggleAction = "toggleFiles:";
    static constexpr const char* frameAutosaveName = "OmbryFiles";
    static constexpr int followIntervalMilliseconds = 1000;
    // Rows one preview request prepares at most.
    static constexpr std::size_t quickLookLimit = 20;
    static constexpr int initialWidth = 340;
    static constexpr int initialHeight = 520;
    // Gap between a terminal window's right edge and the panel at first placement.
    static constexpr int placementGap = 8;
    // Kept free at the screen's right and bottom edges for the window manager's frame, which is
    // not known before the panel is shown.
    static constexpr int frameAllowance = 24;

    // What the panel takes from elsewhere; replaceable for tests.
    struct Hooks {
        // The focused pane of the current terminal window (empty: the application's).
        std::function<PaneView*()> focusedPane;
        // The upload chooser: shows a window-modal file chooser and calls back with the chosen
        // files (not on cancel); answers the chooser while it is open.
        std::function<QWidget*(QWidget* parent, const QString& title, const QString& message,
                               std::function<void(QStringList)> chosen)>
            chooseFiles;
        // Adjusts each new model's dependencies (a test's SFTP server, say).
        std::function<void(OmbryLibrary::FilesModel::Dependencies&)> adjustModel;
        // Where the window frame is saved (empty: the user's defaults).
        std::shared_ptr<OmbryDefaults::UserDefaults> defaults;
        // What the panel, its views and its preview window ask of the desktop, at the time they
        // ask.
        FilesDesktop desktop = FilesDesktop::system();
    };

    // Answers "toggleFiles:" once registered under targetName; follows the windows of the open
    // panes, which outlive it.
    explicit FilesPanel(const TerminalWindowPanes& windows) : windows_(windows) {}
    // An open panel closes with it.
    ~FilesPanel() override;
    FilesPanel(const FilesPanel&) = delete;
    FilesPanel& operator=(const FilesPanel&) = delete;
    Hooks& hooks() { return hooks_; }

    // Orders the panel front, building it first when it is closed.
    void show();
    // Closes a visible panel, shows one that is not.
    void toggle();
    bool isVisible() const;
    void syncWithFocusedPane();
    PaneView* focusedPane() const;
    // The key window when it is a terminal window, else the frontmost terminal window.
    TerminalWindow* currentTerminalWindow() const;
    // Previews up to quickLookLimit rows in the preview window.
    void quickLook(std::vector<OmbryLibrary::FileRow> rows);
    void chooseUpload();

    FilesWindow* window() const { return window_; }
    FilesView* view() const { return view_; }
    const std::shared_ptr<OmbryLibrary::FilesModel>& model() const { return model_; }
    QTimer* followTimer() const { return timer_; }
    FilesPreviewWindow* previewWindow() const { return preview_; }

    // ActionResponder: "toggleFiles:", checked while the panel is visible.
    bool respondsTo(std::string_view action) const override;
    MenuItemState validate(std::string_view action) override;
    void perform(std::string_view action, int tag) override;

  private:
    struct QuickLookRequest {
        std::vector<OmbryLibrary::FileRow> rows;
        std::size_t next = 0;
        std::vector<std::string> paths;
        std::weak_ptr<OmbryLibrary::FilesModel> model;
    };

    void quickLookStep(const std::shared_ptr<QuickLookRequest>& request);
    void build();
    void place();
    void windowClosed();
    std::shared_ptr<OmbryLibrary::FilesModel> makeModel();
    // Calls into hooks_.desktop as it is when called; nothing once the panel is gone.
    FilesDesktop desktopCalls();

    const TerminalWindowPanes& windows_;
    Hooks hooks_;
    QPointer<FilesWindow> window_;
    FilesView* view_ = nullptr;
    std::shared_ptr<OmbryLibrary::FilesModel> model_;
    QPointer<QTimer> timer_;
    QPointer<FilesPreviewWindow> preview_;
    QPointer<QWidget> chooser_;
};

}  // namespace Ombry
