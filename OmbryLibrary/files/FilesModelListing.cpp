// The Files model's listings: reload with its token, the local listing and git status off the
// main thread, the remote listing over the plan's backend with its git status, and the one
// backend per launch plan.
#include <thread>

#include "OmbryLibrary/files/FilesModel.h"
#include "OmbryLibrary/process/DescribeError.h"
#include "OmbryLibrary/sftp/TransferNames.h"

namespace OmbryLibrary {
void FilesModel::runDetached(std::function<void()> work) {
    std::thread(std::move(work)).detach();
}

void FilesModel::reload(bool keepingContents) {
    const auto token = VarekAICore::UUID::random();
    loadToken_ = token;
    error_.reset();
    if (!keepingContents) {
        badges_.clear();
        selection_.clear();
        rows_.clear();
    }
    loading_ = false;
    switch (location_.kind) {
        case Location::Kind::local:
            loading_ = true;
            listLocal(location_.path, token);
            break;
        case Location::Kind::remote:
            loading_ = true;
            listRemote(*location_.plan, location_.path, token, keepingContents);
            break;
        case Location::Kind::unavailable:
            rows_.clear();
            error_ = location_.message;
            break;
    }
    changed();
}

void FilesModel::listLocal(const std::string& path, const VarekAICore::UUID& token) {
    runDetached([weak = weak_from_this(), path, token, git = dependencies_.git,
                 mainQueue = dependencies_.mainQueue] {
        std::vector<FileRow> rows;
        std::optional<std::string> failure;
        try {
            rows = listLocalDirectory(path);
        } catch (const std::exception& error) {
            failure = describeError(error);
        }
        auto repository = GitStatusBadges::local(path, git);
        mainQueue([weak, path, token, rows = std::move(rows), failure = std::move(failure),
                   repository = std::move(repository)]() mutable {
            const auto model = weak.lock();
            if (!model || model->loadToken_ != token) return;
            model->loading_ = false;
            if (failure) {
                model->rows_.clear();
                model->error_ = std::move(failure);
            } else {
                model->rows_ = std::move(rows);
            }
            if (repository)
                model->badges_ =
                    GitStatusBadges::badges(path, repository->root, repository->statuses);
            model->changed();
        });
    });
}

void FilesModel::listRemote(const SSHLaunchPlan& plan, const std::string& path,
                            const VarekAICore::UUID& token, bool keepingContents) {
    backend(plan, [weak = weak_from_this(), plan, path, token, keepingContents](
                      Backend backend, std::exception_ptr error) {
        const auto model = weak.lock();
        if (!model) return;
        if (!backend) {
            model->failRemote(error, token, keepingContents);
            return;
        }
        runDetached([weak, plan, path, token, keepingContents, backend,
                     mainQueue = model->dependencies_.mainQueue] {
            std::string resolved;
            std::vector<FileRow> rows;
            std::exception_ptr failure;
            try {
                resolved = backend->client()->realpath(path);
                for (const auto& entry : backend->client()->listDirectory(resolved))
                    rows.push_back({entry.name, TransferNames::joinPath(resolved, entry.name),
                                    entry.attributes.isDirectory(),
                                    entry.attributes.isSymbolicLink(), entry.attributes.size});
                sortRows(rows);
            } catch (...) {
                failure = std::current_exception();
            }
            mainQueue([weak, plan, resolved, rows = std::move(rows), failure, backend, token,
                       keepingContents]() mutable {
                const auto model = weak.lock();
                if (!model) return;
                if (failure)
                    model->failRemote(failure, token, keepingContents);
                else
                    model->applyRemote(plan, resolved, std::move(rows), backend, token,
                                       keepingContents);
            });
        });
    });
}

void FilesModel::failRemote(std::exception_ptr error, const VarekAICore::UUID& token,
                            bool keepingContents) {
    if (loadToken_ != token) return;
    loading_ = false;
    if (!keepingContents) rows_.clear();
    error_ = describeError(error);
    changed();
}

void FilesModel::applyRemote(const SSHLaunchPlan& plan, const std::string& resolved,
                             std::vector<FileRow> rows, const Backend& backend,
                             const VarekAICore::UUID& token, bool keepingContents) {
    if (loadToken_ != token) return;
    if (location_.kind == Location::Kind::remote && location_.path != resolved)
        location_ = Location::remote(plan, resolved);
    rows_ = std::move(rows);
    if (keepingContents) {
        std::set<std::string> kept;
        for (const auto& row : rows_)
            if (selection_.contains(row.path)) kept.insert(row.path);
        selection_ = std::move(kept);
    }
    loading_ = false;
    changed();

    const auto runner = backend->runRemote();
    if (!runner) {
        badges_.clear();
        changed();
        return;
    }
    runDetached(
        [weak = weak_from_this(), runner, resolved, token, mainQueue = dependencies_.mainQueue] {
            std::optional<GitStatusBadges::Repository> repository;
            try {
                const auto output =
                    runner(GitStatusBadges::remoteCommand(resolved), remoteGitOutputLimit);
                if (output)
                    repository = GitStatusBadges::parseRemoteOutput(std::span(
                        reinterpret_cast<const std::uint8_t*>(output->data()), output->size()));
            } catch (...) {
                // No runner: no badges.
            }
            mainQueue([weak, resolved, token, repository = std::move(repository)] {
                const auto model = weak.lock();
                if (!model || model->loadToken_ != token) return;
                model->badges_ = repository ? GitStatusBadges::badges(resolved, repository->root,
                                                                      repository->statuses)
                                            : GitStatusBadges::BadgeMap{};
                model->changed();
            });
        });
}

void FilesModel::backend(const SSHLaunchPlan& plan, BackendReady ready) {
    if (const auto found = backends_.find(plan);
        found != backends_.end() && !found->second->client()->isClosed()) {
        ready(found->second, nullptr);
        return;
    }
    runDetached([weak = weak_from_this(), plan, ready = std::move(ready), epoch = backendEpoch_,
                 connect = dependencies_.connect, mainQueue = dependencies_.mainQueue] {
        Backend made;
        std::exception_ptr error;
        try {
            made = std::make_shared<SFTPTransferBackend>(connect(plan));
        } catch (...) {
            error = std::current_exception();
        }
        mainQueue([weak, plan, ready, made, error, epoch] {
            const auto model = weak.lock();
            if (!model || model->backendEpoch_ != epoch) {
                if (made) made->client()->close();
                if (model) ready(nullptr, std::make_exception_ptr(SFTP::Failure::closed()));
                return;
            }
            if (!made) {
                ready(nullptr, error);
                return;
            }
            auto& stored = model->backends_[plan];
            if (stored && !stored->client()->isClosed()) {
                made->client()->close();
                ready(stored, nullptr);
                return;
            }
            stored = made;
            ready(made, nullptr);
        });
    });
}

}  // namespace OmbryLibrary
