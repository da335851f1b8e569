// The snippet import: the user picks one command exported by Mirat ("Import Mirat Command…"),
// the file is read off the main thread with a bounded read that refuses anything but a small
// regular file (a FIFO, a device or a symbolic link never blocks or is followed), the decoded
// command is shown for review, and only "Import Command" saves it in the library. Outcomes are
// told in alerts on the terminal window; a result for a window that is gone, no longer key or
// showing a sheet is dropped. Main thread only, except the read.
#pragma once

#include <QObject>
#include <QPointer>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "OmbryLibrary/library/MiratCommandImport.h"
#include "app/library/CommandStoreLoader.h"
#include "app/menu/ActionResponder.h"

namespace Ombry {

class OpenPanes;
class TabbedWindow;

class MiratCommandImportPanel final : public QObject, public ActionResponder {
    Q_OBJECT
  public:
    static constexpr const char* targetName = "MiratCommandImportPanel";
    static constexpr const char* table = "MiratCommandImport";
    // At most this many bytes are read: one more than an export may hold.
    static constexpr std::size_t readLimit = OmbryLibrary::MiratCommandImport::maximumFileBytes + 1;
    struct Texts {
        static constexpr const char* menuTitle = "Import Mirat Command…";
        static constexpr const char* couldNotRead = "Mirat Command Could Not Be Read";
        static constexpr const char* couldNotSave = "Mirat Command Could Not Be Saved";
        static constexpr const char* imported = "Command Imported";
        static constexpr const char* alreadyThere = "Command Already in Library";
        static constexpr const char* reviewMessage = "Review Mirat Command";
        static constexpr const char* reviewInformation =
            "Import saves the command in your library.";
        static constexpr const char* preview = "Mirat command preview";
        static constexpr const char* cancel = "Cancel";
        static constexpr const char* importCommand = "Import Command";
        static constexpr const char* close = "Close";
    };

    // Answers "chooseFile:" once registered under targetName; imports over the key window of the
    // open panes.
    explicit MiratCommandImportPanel(const OpenPanes& panes);

    // Reads and decodes the file. Throws MiratCommandImport::Failure (invalidFile for a path with
    // a NUL, a link, anything not a regular file of at most 16,384 bytes, and the decoder's
    // cases) or std::system_error for a read error.
    static OmbryLibrary::MiratCommandImport readExport(const std::string& path);

    bool busy() const { return busy_; }
    // The menu action: the file chooser as a sheet on the key terminal window, then the flow.
    void chooseFile();
    // The flow after a file was chosen for the window.
    void importFile(TabbedWindow& window, const std::string& path);

    bool respondsTo(std::string_view action) const override { return action == "chooseFile:"; }
    MenuItemState validate(std::string_view action) override;
    void perform(std::string_view action, int tag) override;

    // The file chooser: calls back with the chosen path, or none when cancelled. Replaceable for
    // tests.
    std::function<void(TabbedWindow&, std::function<void(std::optional<std::string>)>)> chooser;
    // The library the commands go into.
    CommandStoreSource commandStore = noCommandStore();

  private:
    void imported(const QPointer<TabbedWindow>& window,
                  const std::shared_ptr<OmbryLibrary::MiratCommandImport>& command,
                  std::exception_ptr error);
    void showResult(TabbedWindow& window, const char* title, const QString& information);
    void review(TabbedWindow& window, const OmbryLibrary::MiratCommandImport& command);

    const OpenPanes& panes_;
    bool busy_ = false;
};

}  // namespace Ombry
