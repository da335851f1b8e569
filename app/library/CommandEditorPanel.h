// The command-line editor panel: one shared controller that edits a pane's prompt command line
// in a tool window (shell highlighting, undo), hands it to an external editor through a private
// temporary file whose saves it takes back, and puts the result back at the prompt without ever
// running it. At most one panel is open; opening it for another pane closes the previous one.
//
// Invariants: the text never exceeds maximumBytes; every reset of the external state raises the
// generation, and a file or read result of an older generation is dropped (a late file removed);
// at most one read of the external file runs, with at most one more queued. Main thread only.
#pragma once

#include <QLabel>
#include <QObject>
#include <QPointer>
#include <QPushButton>
#include <QSocketNotifier>
#include <QToolButton>
#include <QWidget>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "OmbryLibrary/editor/CommandFolderWatch.h"
#include "OmbryLibrary/editor/ExternalCommandFile.h"
#include "app/library/CommandLineTextEdit.h"
#include "app/library/ExternalEditors.h"
#include "app/session/WeakPane.h"
#include "app/widgets/TextFindBar.h"

namespace Ombry {

class OpenPanes;
class PaneControls;
class TabbedWindow;

// The panel window: Escape runs onCancel; exactly the Command modifier (Ctrl+Shift here) with
// Return runs onApply.
class EditorPanel final : public QWidget {
    Q_OBJECT
  public:
    explicit EditorPanel(QWidget* parent);
    std::function<void()> onCancel;
    std::function<void()> onApply;

  protected:
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
};

class CommandEditorPanel final : public QObject {
    Q_OBJECT
  public:
    static constexpr std::size_t maximumBytes = OmbryLibrary::ExternalCommandFile::maximumBytes;
    static constexpr int width = 640;
    static constexpr int height = 300;
    static constexpr int topOffset = 70;

    struct Texts {
        static constexpr const char* title = "Edit Command Line";
        static constexpr const char* hint =
            "Never runs · Ctrl+Shift+Return put back at the prompt · Esc cancel · Ctrl+F find";
        static constexpr const char* tooLarge =
            "The external command exceeds the 64 KiB limit. Your editor text has been kept.";
        static constexpr const char* editLimit =
            "Command editing is limited to 64 KiB. Your text was kept.";
        static constexpr const char* preparing = "Preparing a private temporary file…";
        static constexpr const char* alreadyPreparing =
            "An external file is already being prepared.";
        static constexpr const char* plaintext =
            "External app receives this command as plaintext and may keep its own copies.";
        static constexpr const char* openFailed = "The external editor could not be opened: ";
        static constexpr const char* loaded =
            "External save loaded. Put Back inserts without running.";
        static constexpr const char* kept =
            "Your edits were kept. Load External Save… lets you review this choice again.";
        static constexpr const char* conflictMessage = "Both editors have changes";
        static constexpr const char* conflictInformation =
            "Keep your current edits, or replace them with the external save. Neither command "
            "will be run.";
        static constexpr const char* keepMine = "Keep My Edits";
        static constexpr const char* useExternal = "Use External Save";
    };

    // Focus goes back to a pane of the open ones.
    explicit CommandEditorPanel(OpenPanes& panes);
    // An open panel goes with it, and its external file is removed.
    ~CommandEditorPanel() override;
    CommandEditorPanel(const CommandEditorPanel&) = delete;
    CommandEditorPanel& operator=(const CommandEditorPanel&) = delete;

    // Opens the panel for the pane with its command line (the pane view's editCommandLine).
    void show(const std::string& commandLine, PaneControls& pane);
    // Closes the panel and gives focus back to the pane (or the window's focused pane).
    void close();
    // Replaces the pane's command line with the text; closes on success. False when refused.
    bool putBack();
    // Hands the text to an external editor, and reads its saves back.
    void openExternally(const std::string& desktopId);
    void reloadExternally();

    static std::vector<ExternalEditor> externalEditors() { return ExternalEditors::installed(); }
    // CR LF pairs become LF, then trailing line feeds are removed; a lone CR stays.
    static std::string normalized(std::string text);

    // The open panel and its parts; null when closed.
    EditorPanel* panel() const { return panel_; }
    CommandLineTextEdit* textView() const { return textView_; }
    TextFindBar* findBar() const { return findBar_; }
    QPushButton* putBackButton() const { return putBack_; }
    QToolButton* editorButton() const { return editorButton_; }
    QString status() const { return status_ ? status_->text() : QString(); }
    bool hasExternalFile() const { return externalFile_ != nullptr; }
    std::filesystem::path externalFileURL() const;

    // ---- Replaceable for tests ----
    // A modal alert with one OK button.
    std::function<void(const QString& message)> modalAlert;
    // The conflict alert; true when the user chose "Use External Save".
    std::function<bool(QWidget* parent)> conflictAlert;
    // Where the private temporary folders are made.
    std::function<std::filesystem::path()> temporaryParent;

  private:
    void build(const std::string& commandLine, QWidget* window);
    // Hides the open panel and forgets it and its text view; focus is not moved.
    void forgetPanel();
    void setStatus(const QString& text);
    void refuseEdit();
    void highlight();
    void resetExternal();
    // The external file is made (or failed): watch it and open the editor on it.
    void preparedExternally(
        std::int64_t generation, const std::string& text, const std::string& desktopId,
        const std::shared_ptr<std::shared_ptr<OmbryLibrary::ExternalCommandFile>>& made,
        std::exception_ptr error);
    void startWatching();
    void onWatchEvent();
    void scheduleReload();
    void handleRead(std::int64_t generation, const OmbryLibrary::ExternalCommandFile* file,
                    const std::shared_ptr<std::string>& text, std::exception_ptr error);
    void takeExternal(std::int64_t generation, const OmbryLibrary::ExternalCommandFile* file,
                      const std::string& external);
    void load(const std::string& text);
    std::string currentText() const;

    QPointer<EditorPanel> panel_;
    QPointer<CommandLineTextEdit> textView_;
    QPointer<TextFindBar> findBar_;
    QPointer<QLabel> status_;
    QPointer<QPushButton> putBack_;
    QPointer<QToolButton> editorButton_;
    OpenPanes& panes_;
    WeakPane pane_;
    QPointer<TabbedWindow> window_;
    std::shared_ptr<OmbryLibrary::ExternalCommandFile> externalFile_;
    std::unique_ptr<OmbryLibrary::CommandFolderWatch> watch_;
    std::unique_ptr<QSocketNotifier> watchNotifier_;
    std::int64_t externalGeneration_ = 0;
    bool preparingExternal_ = false;
    bool reloadInFlight_ = false;
    bool reloadAgain_ = false;
    std::string lastImportedText_;
    std::optional<std::string> lastConflictText_;
    // What the status said before a read of the external file failed: a later read that
    // succeeds puts it back, so a passing failure (a save still being written) does not stay.
    std::optional<QString> statusBeforeReadFailure_;
};

}  // namespace Ombry
