// The command-line editor panel's external-editor round trip: the private temporary file, its
// inotify watch delivered through a socket notifier, reads off the main thread under a
// generation counter, and the conflict between local edits and an external save.
#include <QCoreApplication>
#include <QSocketNotifier>
#include <utility>

#include "OmbryLibrary/editor/CommandFolderWatch.h"
#include "app/history/HistoryPrivacyAlerts.h"
#include "app/library/CommandEditorPanel.h"
#include "app/library/CommandLineTextEdit.h"
#include "common/PrivateFolder.h"
#include "common/RuntimeFolder.h"

namespace Ombry {
namespace {

using HistoryPrivacyAlerts::offMainThread;
using OmbryLibrary::CommandFolderWatch;
using OmbryLibrary::ExternalCommandFile;

QString localized(const char* english) {
    return QCoreApplication::translate("CommandEditor", english);
}

// Rethrowing is how the message is reached. A failure not derived from std::exception gives a null
// string. Rethrowing a null pointer is undefined, so both callers test the error first.
QString describe(std::exception_ptr error) {
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& failure) {
        return QString::fromUtf8(failure.what());
    } catch (...) {
        return {};
    }
}

std::filesystem::path privateTemporaryParent() {
    const auto folder = OmbryCommon::RuntimeFolder::path();
    OmbryCommon::makePrivateFolders(folder);
    return folder;
}

}  // namespace

std::filesystem::path CommandEditorPanel::externalFileURL() const {
    return externalFile_ ? externalFile_->fileURL() : std::filesystem::path();
}

// Raising the generation comes first: a preparation or read still running carries the old number,
// and its completion then discards the result. reloadInFlight_ stays as it is, because the
// outstanding read still reports to handleRead, which clears it.
void CommandEditorPanel::resetExternal() {
    ++externalGeneration_;
    // The notifier listens on the watch's descriptor, so it goes before the watch does.
    watchNotifier_.reset();
    watch_.reset();
    reloadAgain_ = false;
    lastConflictText_.reset();
    statusBeforeReadFailure_.reset();
    // The move empties externalFile_ before the removal, so the panel has already let go of the
    // file when a failure shows its alert.
    if (auto file = std::move(externalFile_)) {
        try {
            file->remove();
        } catch (const std::exception& failure) {
            modalAlert(QString::fromUtf8(failure.what()));
        }
    }
}

void CommandEditorPanel::openExternally(const std::string& desktopId) {
    if (!textView_) return;
    if (preparingExternal_) {
        setStatus(localized(Texts::alreadyPreparing));
        return;
    }
    resetExternal();
    preparingExternal_ = true;
    // Read after resetExternal has raised it; taken earlier, the number would make this very
    // preparation look stale.
    const std::int64_t generation = externalGeneration_;
    const std::string text = currentText();
    setStatus(localized(Texts::preparing));
    const auto parent = temporaryParent ? temporaryParent() : privateTemporaryParent();
    offMainThread<std::shared_ptr<ExternalCommandFile>>(
        [text, parent] { return std::make_shared<ExternalCommandFile>(text, parent); },
        [self = QPointer<CommandEditorPanel>(this), generation, text, desktopId](
            std::shared_ptr<std::shared_ptr<ExternalCommandFile>> made, std::exception_ptr error) {
            if (!self) {  // the panel went while the file was made
                try {
                    // No panel is left to own the file or show an error, so it is removed here and
                    // a failure is dropped.
                    if (made) (*made)->remove();
                } catch (const std::exception&) {
                }
                return;
            }
            self->preparedExternally(generation, text, desktopId, made, error);
        });
}

void CommandEditorPanel::preparedExternally(
    std::int64_t generation, const std::string& text, const std::string& desktopId,
    const std::shared_ptr<std::shared_ptr<ExternalCommandFile>>& made, std::exception_ptr error) {
    preparingExternal_ = false;
    if (error) {
        if (generation == externalGeneration_) setStatus(describe(error));
        return;
    }
    auto file = *made;
    // A reset ran or the view went while the file was made. The file was never adopted, so no
    // later reset would remove it.
    if (generation != externalGeneration_ || !textView_) {
        try {
            file->remove();
        } catch (const std::exception& failure) {
            setStatus(QString::fromUtf8(failure.what()));
        }
        return;
    }
    externalFile_ = file;
    lastImportedText_ = text;
    try {
        // The watch starts before the editor does, so an immediate save is noticed. If the watch
        // fails, no editor is launched.
        startWatching();
    } catch (const std::exception& failure) {
        setStatus(QString::fromUtf8(failure.what()));
        return;
    }
    setStatus(localized(Texts::plaintext));
    const auto refused =
        ExternalEditors::open(desktopId, QString::fromStdString(file->fileURL().string()));
    if (refused && externalFile_ == file)
        setStatus(localized(Texts::openFailed) + *refused);
}

void CommandEditorPanel::startWatching() {
    watchNotifier_.reset();
    watch_ = std::make_unique<CommandFolderWatch>(*externalFile_);
    watchNotifier_ = std::make_unique<QSocketNotifier>(watch_->descriptor(), QSocketNotifier::Read);
    QObject::connect(watchNotifier_.get(), &QSocketNotifier::activated, this,
                     [this] { onWatchEvent(); });
}

void CommandEditorPanel::onWatchEvent() {
    if (!watch_) return;
    // Draining consumes the pending events; left unread, they would make the notifier fire again
    // at once.
    if (watch_->drain() == CommandFolderWatch::Change::none) return;
    scheduleReload();
}

void CommandEditorPanel::reloadExternally() {
    // Forgetting the last conflict lets an explicit reload ask again about an external text
    // already declined.
    lastConflictText_.reset();
    scheduleReload();
}

void CommandEditorPanel::scheduleReload() {
    if (!externalFile_) return;
    // One read runs at a time. Three events during a read merely set reloadAgain_ and lead to a
    // single follow-up read.
    if (reloadInFlight_) {
        reloadAgain_ = true;
        return;
    }
    reloadInFlight_ = true;
    const std::int64_t generation = externalGeneration_;
    // The shared copy keeps the file object alive through the read even after a reset. Its address
    // therefore cannot be reused meanwhile, which keeps the pointer comparison in handleRead
    // meaningful.
    std::shared_ptr<ExternalCommandFile> file = externalFile_;
    offMainThread<std::string>(
        [file] { return file->read(); },
        [self = QPointer<CommandEditorPanel>(this), generation, file](
            std::shared_ptr<std::string> text, std::exception_ptr error) {
            if (self) self->handleRead(generation, file.get(), text, error);
        });
}

void CommandEditorPanel::handleRead(std::int64_t generation, const ExternalCommandFile* file,
                                    const std::shared_ptr<std::string>& text,
                                    std::exception_ptr error) {
    if (generation == externalGeneration_ && file == externalFile_.get()) {
        if (error) {
            // Saved on the first failure alone. With status A, two failed reads and then a good
            // one, A comes back rather than the first error message.
            if (!statusBeforeReadFailure_) statusBeforeReadFailure_ = status();
            setStatus(describe(error));
        } else if (textView_) {
            if (auto before = std::exchange(statusBeforeReadFailure_, std::nullopt))
                setStatus(*before);
            const std::string external = normalized(*text);
            if (external != lastImportedText_) takeExternal(generation, file, external);
        }
    }
    // Cleared for stale reads too, otherwise scheduleReload would only queue from then on. It
    // comes after takeExternal so that events during the conflict question wait in reloadAgain_
    // instead of starting another read.
    reloadInFlight_ = false;
    if (reloadAgain_) {
        reloadAgain_ = false;
        scheduleReload();
    }
}

void CommandEditorPanel::takeExternal(std::int64_t generation, const ExternalCommandFile* file,
                                      const std::string& external) {
    // With last import "ls", local "ls" and external "ls -l", the external text loads. With local
    // "ls -a" both sides differ from the import and from each other, and the question is asked.
    const std::string local = currentText();
    if (local == lastImportedText_ || local == external) {
        load(external);
        return;
    }
    // Both sides changed: ask once for each external text.
    if (lastConflictText_ == external) return;
    lastConflictText_ = external;
    QPointer<CommandLineTextEdit> view = textView_;
    const bool useExternal = conflictAlert(panel_);
    // The answer may come after a reset, a new view or more typing, so it counts only if nothing
    // moved; otherwise the local text stays.
    if (useExternal && generation == externalGeneration_ && file == externalFile_.get() && view &&
        view == textView_ && currentText() == local)
        load(external);
    else
        setStatus(localized(Texts::kept));
}

void CommandEditorPanel::load(const std::string& text) {
    textView_->setPlainText(QString::fromStdString(text));
    lastImportedText_ = text;
    lastConflictText_.reset();
    highlight();
    setStatus(localized(Texts::loaded));
}

}  // namespace Ombry
