// The Files model's file actions: open, preview copies, downloads and uploads through the
// transfer queue, copies into a local folder, the refresh after an upload, and typing into a pane.
#include <sys/stat.h>

#include "OmbryLibrary/files/FilesModel.h"
#include "OmbryLibrary/files/LocalCopy.h"
#include "OmbryLibrary/files/SafeLocalName.h"
#include "OmbryLibrary/process/DescribeError.h"
#include "OmbryLibrary/sftp/RemoteQuote.h"
#include "OmbryLibrary/sftp/TransferNames.h"

namespace OmbryLibrary {
namespace {

bool isFolder(const std::string& path) {
    struct stat status {};
    return path.ends_with('/') || (::lstat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode));
}

}  // namespace

void FilesModel::open(const FileRow& row) {
    if (row.isDirectory) {
        navigate(row.path);
        return;
    }
    switch (location_.kind) {
        case Location::Kind::local:
            if (dependencies_.openFile) dependencies_.openFile(row.path);
            return;
        case Location::Kind::remote:
            previewURL(row, [weak = weak_from_this()](std::optional<std::string> path) {
                const auto model = weak.lock();
                if (model && path && model->dependencies_.openFile)
                    model->dependencies_.openFile(*path);
            });
            return;
        case Location::Kind::unavailable:
            return;
    }
}

void FilesModel::previewURL(const FileRow& row, PreviewReady ready) {
    if (row.isDirectory || location_.kind == Location::Kind::unavailable) {
        ready(std::nullopt);
        return;
    }
    if (location_.kind == Location::Kind::local) {
        ready(row.path);
        return;
    }
    if (!isSafeLocalName(row.name)) {
        ready(std::nullopt);
        return;
    }
    if (row.size && *row.size > previewLimit) {
        error_ = displayedName(row.name) + Texts::tooLargeToPreview;
        changed();
        ready(std::nullopt);
        return;
    }
    downloadPreview(*location_.plan, row, std::move(ready));
}

void FilesModel::downloadPreview(const SSHLaunchPlan& plan, const FileRow& row,
                                 PreviewReady ready) {
    if (!cacheDirectory_) {
        error_ = Texts::noPreviewFolder;
        changed();
        ready(std::nullopt);
        return;
    }
    const std::string destination =
        (*cacheDirectory_ /
         (VarekAICore::UUID::random().text().substr(0, previewPrefixLength) + "-" + row.name))
            .string();
    backend(plan, [weak = weak_from_this(), remotePath = row.path, destination,
                   ready = std::move(ready)](Backend backend, std::exception_ptr error) {
        const auto model = weak.lock();
        if (!model) return ready(std::nullopt);
        auto finish = [weak, destination, ready](std::exception_ptr failure) {
            const auto model = weak.lock();
            if (!model) return ready(std::nullopt);
            if (!failure) return ready(destination);
            std::error_code ignored;
            std::filesystem::remove(destination, ignored);
            model->error_ = describeError(failure);
            model->changed();
            ready(std::nullopt);
        };
        if (!backend) return finish(error);
        runDetached(
            [backend, remotePath, destination, finish, mainQueue = model->dependencies_.mainQueue] {
                std::exception_ptr failure;
                try {
                    backend->client()->download(remotePath, destination, 0, {}, {}, previewLimit);
                } catch (...) {
                    failure = std::current_exception();
                }
                mainQueue([finish, failure] { finish(failure); });
            });
    });
}

TransferQueue::Connect FilesModel::connectClosure(const SSHLaunchPlan& plan) {
    return [weak = weak_from_this(), plan](TransferQueue::Connected connected) {
        const auto model = weak.lock();
        if (!model) {
            connected(nullptr, std::make_exception_ptr(SFTP::Failure::closed()));
            return;
        }
        model->backend(plan, [connected](Backend backend, std::exception_ptr error) {
            connected(backend, error);
        });
    };
}

void FilesModel::download(const std::vector<FileRow>& rows,
                          const std::optional<std::string>& folder) {
    if (location_.kind != Location::Kind::remote) return;
    const SSHLaunchPlan plan = *location_.plan;
    std::vector<FileRow> eligible;
    for (const auto& row : rows)
        if (!row.isDirectory && isSafeLocalName(row.name)) eligible.push_back(row);
    if (eligible.empty()) return;
    auto destination = folder;
    if (!destination && dependencies_.downloadsFolder)
        destination = dependencies_.downloadsFolder();
    if (!destination) {
        error_ = Texts::noDownloadsFolder;
        changed();
        return;
    }
    for (const auto& row : eligible)
        transfers_->enqueue(
            TransferItem(VarekAICore::UUID::random(), TransferItem::Direction::download, row.path,
                         TransferNames::joinPath(*destination, row.name), plan.label, row.size,
                         true),
            connectClosure(plan));
}

void FilesModel::upload(const std::vector<std::string>& paths, const Location& destination) {
    switch (destination.kind) {
        case Location::Kind::remote:
            uploadRemotely(paths, *destination.plan, destination.path);
            return;
        case Location::Kind::local:
            copyLocally(paths, destination.path);
            return;
        case Location::Kind::unavailable:
            return;
    }
}

void FilesModel::uploadRemotely(const std::vector<std::string>& paths, const SSHLaunchPlan& plan,
                                const std::string& folder) {
    for (const auto& path : paths) {
        const std::string name = lastPathComponent(path);
        if (isFolder(path) || !SFTP::isSafeEntryName(name)) continue;
        transfers_->enqueue(
            TransferItem(VarekAICore::UUID::random(), TransferItem::Direction::upload,
                         TransferNames::joinPath(folder, name), path, plan.label, std::nullopt,
                         true),
            connectClosure(plan), [weak = weak_from_this(), plan, folder] {
                if (const auto model = weak.lock()) model->uploadFinished(plan, folder);
            });
    }
}

void FilesModel::copyLocally(const std::vector<std::string>& paths, const std::string& folder) {
    const auto stillShown = [&] {
        return location_.kind == Location::Kind::local && location_.path == folder;
    };
    std::optional<std::string> failure;
    for (const auto& path : paths) {
        try {
            LocalCopy::copyItem(path, folder);
        } catch (const std::exception& error) {
            if (stillShown()) failure = describeError(error);
        }
    }
    if (!stillShown()) return;
    // The reload clears the error; the copy's failure is set after it so that it stays shown.
    reload(false);
    if (failure) {
        error_ = std::move(failure);
        changed();
    }
}

void FilesModel::uploadFinished(const SSHLaunchPlan& plan, const std::string& folder) {
    if (location_.kind != Location::Kind::remote || *location_.plan != plan) return;
    if (location_.path == folder) {
        reload(true);
        return;
    }
    const auto found = backends_.find(plan);
    if (found == backends_.end()) return;
    runDetached([weak = weak_from_this(), backend = found->second, plan, folder,
                 mainQueue = dependencies_.mainQueue] {
        std::optional<std::string> resolved;
        try {
            resolved = backend->client()->realpath(folder);
        } catch (...) {
            return;  // the shown folder stays as it is
        }
        mainQueue([weak, plan, resolved] {
            const auto model = weak.lock();
            if (model && model->location_ == Location::remote(plan, *resolved)) model->reload(true);
        });
    });
}

std::optional<std::string> FilesModel::cdCommand() const {
    if (location_.kind == Location::Kind::unavailable) return std::nullopt;
    return "cd -- " + RemoteQuote::singleQuoted(location_.path);
}

void FilesModel::typeCD(FilesPrompt* pane) {
    const auto command = cdCommand();
    if (!pane || !command || !pane->atPrompt()) {
        if (dependencies_.beep) dependencies_.beep();
        return;
    }
    pane->interruptExpander();
    pane->paste(*command);
    pane->bringToFront();
}

void FilesModel::insertPath(const FileRow& row, FilesPrompt* pane) {
    if (!pane) return;
    pane->interruptExpander();
    pane->paste(RemoteQuote::singleQuoted(row.path));
}

}  // namespace OmbryLibrary
