/*
 * Runs an import as a chain of steps over one window: choose a file, read and decode it off the
 * main thread, show the command in a review sheet, save it when the acting button is clicked, then
 * tell the outcome. busy_ covers just the read, from importFile to imported; while a sheet is
 * open, it is the window's attached sheet that bars a second run there. Between steps the window
 * and the panel are held through QPointer, so a step that finds either of them gone does nothing.
 */
#include "app/library/MiratCommandImportPanel.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QFileDialog>
#include <array>
#include <cerrno>
#include <system_error>

#include "OmbryLibrary/library/CommandStore.h"
#include "app/history/HistoryPrivacyAlerts.h"
#include "app/library/PromptSheets.h"
#include "app/session/OpenPanes.h"
#include "app/tabgroup/TabbedWindow.h"
#include "common/OwnedDescriptor.h"

namespace Ombry {
namespace {

using OmbryLibrary::MiratCommandImport;
using Failure = MiratCommandImport::Failure;

// The English text is itself the lookup key in the panel's table, so changing a string in Texts
// also changes which translation is found.
QString importText(const char* english) {
    return QCoreApplication::translate(MiratCommandImportPanel::table, english);
}

// The window still takes a result: it exists, is key and shows no sheet.
bool takesResult(TabbedWindow* window) {
    return window && window->isKeyWindow() && !window->attachedSheet();
}

}  // namespace

MiratCommandImportPanel::MiratCommandImportPanel(const OpenPanes& panes) : panes_(panes) {
    chooser = [](TabbedWindow& window, std::function<void(std::optional<std::string>)> done) {
        auto* dialog = new QFileDialog(window.contentWidget(), importText(Texts::menuTitle));
        dialog->setFileMode(QFileDialog::ExistingFile);
        dialog->setNameFilter(QStringLiteral("JSON (*.json)"));
        // Connected before showAsSheet connects its own handler, so done runs while the chooser is
        // still the window's sheet. importFile therefore must not refuse a window because it has a
        // sheet.
        QObject::connect(dialog, &QFileDialog::finished, dialog, [dialog, done](int result) {
            const auto files = dialog->selectedFiles();
            if (result == QDialog::Accepted && files.size() == 1)
                done(files.front().toStdString());
            else
                done(std::nullopt);
        });
        PromptSheets::showAsSheet(window, dialog);
    };
}

MiratCommandImport MiratCommandImportPanel::readExport(const std::string& path) {
    // c_str() would end at an embedded NUL and open a different, shorter path than the one given.
    if (path.empty() || path.find('\0') != std::string::npos)
        throw Failure(Failure::Case::invalidFile);
    // O_NOFOLLOW fails on a symbolic link in the last path component. O_NONBLOCK lets the open of
    // a FIFO without a writer return at once, so the S_ISREG test below gets to refuse it.
    const OmbryCommon::OwnedDescriptor file{
        ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC)};
    if (file.get() < 0) throw Failure(Failure::Case::invalidFile);
    struct stat status {};
    // The checks use the open descriptor, not the path, so they describe the same file that is
    // read even if the path is replaced meanwhile.
    if (::fstat(file.get(), &status) != 0 || !S_ISREG(status.st_mode) ||
        std::size_t(status.st_size) > MiratCommandImport::maximumFileBytes)
        throw Failure(Failure::Case::invalidFile);
    std::string bytes;
    std::array<char, 4096> chunk{};
    // With a maximum of 16,384 the limit is 16,385: a file of exactly the maximum ends with a read
    // of 0 bytes, while one that has grown yields the extra byte and fails the size check after
    // the loop.
    while (bytes.size() < readLimit) {
        const ssize_t got =
            ::read(file.get(), chunk.data(), std::min(chunk.size(), readLimit - bytes.size()));
        if (got < 0 && errno == EINTR) continue;
        // Not a Failure, so imported shows the alert's title without an explanation.
        if (got < 0) throw std::system_error(errno, std::generic_category());
        if (got == 0) break;
        bytes.append(chunk.data(), std::size_t(got));
    }
    // Grown since its status was read: refused without decoding.
    if (bytes.size() > MiratCommandImport::maximumFileBytes)
        throw Failure(Failure::Case::invalidFile);
    return MiratCommandImport(bytes);
}

MenuItemState MiratCommandImportPanel::validate(std::string_view) {
    TabbedWindow* window = panes_.keyWindow();
    return {!busy_ && window && !window->attachedSheet(), std::nullopt, std::nullopt};
}

void MiratCommandImportPanel::perform(std::string_view, int) {
    chooseFile();
}

void MiratCommandImportPanel::chooseFile() {
    TabbedWindow* window = panes_.keyWindow();
    // Repeats the conditions of validate, because perform comes here without asking it.
    if (busy_ || !window || window->attachedSheet()) return;
    QPointer<TabbedWindow> weak = window;
    chooser(*window, [self = QPointer<MiratCommandImportPanel>(this),
                      weak](std::optional<std::string> path) {
        if (self && path && weak) self->importFile(*weak, *path);
    });
}

void MiratCommandImportPanel::importFile(TabbedWindow& window, const std::string& path) {
    // Two windows can each have a chooser open, since busy_ is not set until here; a file chosen
    // during another read is dropped.
    if (busy_) return;
    busy_ = true;
    QPointer<TabbedWindow> weak = &window;
    HistoryPrivacyAlerts::offMainThread<MiratCommandImport>(
        [path] { return readExport(path); },
        [self = QPointer<MiratCommandImportPanel>(this), weak](
            std::shared_ptr<MiratCommandImport> command, std::exception_ptr error) {
            if (self) self->imported(weak, command, error);
        });
}

void MiratCommandImportPanel::imported(const QPointer<TabbedWindow>& weak,
                                       const std::shared_ptr<MiratCommandImport>& command,
                                       std::exception_ptr error) {
    // Cleared before the early return, or a dropped result would leave the menu item disabled for
    // good.
    busy_ = false;
    TabbedWindow* window = weak;
    if (!takesResult(window)) return;
    if (!error) {
        review(*window, *command);
        return;
    }
    QString information;
    try {
        std::rethrow_exception(error);
    } catch (const Failure& failure) {
        // The failure's what() serves as the translation key; other exceptions leave the
        // information empty.
        information = importText(failure.what());
    } catch (...) {
    }
    showResult(*window, Texts::couldNotRead, information);
}

void MiratCommandImportPanel::review(TabbedWindow& window, const MiratCommandImport& command) {
    const auto sheet = PromptSheets::makeReviewAlert(
        importText(Texts::reviewMessage), importText(Texts::reviewInformation),
        QString::fromStdString(command.title + "\n\n" + command.commandTemplate),
        importText(Texts::preview), importText(Texts::cancel), importText(Texts::importCommand));
    QPointer<TabbedWindow> weak = &window;
    // The command is captured by value: the handler runs after review has returned and the
    // caller's object may be gone.
    QObject::connect(sheet.alert, &QMessageBox::finished, this, [this, weak, command, sheet] {
        if (sheet.alert->clickedButton() != sheet.act || !weak) return;
        // Stays the answer when there is no store or when opening or saving throws; importCommand
        // returning false means the command was already there.
        const char* title = Texts::couldNotSave;
        try {
            const auto store = commandStore();
            if (store)
                title = store->importCommand(command) ? Texts::imported : Texts::alreadyThere;
        } catch (...) {
        }
        // After this sheet has finished, so the window shows none.
        QPointer<TabbedWindow> again = weak;
        // This handler runs before the one showAsSheet connects below, so the review is still
        // attached and showResult would return without an alert. The queued call comes after the
        // detaching, and looks again in case another sheet was attached.
        QMetaObject::invokeMethod(
            this,
            [this, again, title] {
                if (again && !again->attachedSheet()) showResult(*again, title, QString());
            },
            Qt::QueuedConnection);
    });
    PromptSheets::showAsSheet(window, sheet.alert);
}

void MiratCommandImportPanel::showResult(TabbedWindow& window, const char* title,
                                         const QString& information) {
    if (window.attachedSheet()) return;
    PromptSheets::showAsSheet(window,
                              PromptSheets::makeInformationAlert(importText(title), information,
                                                                 importText(Texts::close)));
}

}  // namespace Ombry
