// The Files model's state: the pane's location, following, navigation, the preview folder,
// the transfer queue's mirror and closing.
#include "OmbryLibrary/files/FilesModel.h"

#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include "OmbryLibrary/sftp/TransferItem.h"
#include "common/PrivateFolder.h"
#include "common/RuntimeFolder.h"

namespace OmbryLibrary {

// The model has to be owned by a shared_ptr, because post relies on weak_from_this; without such
// an owner, posted work would be dropped.
std::shared_ptr<FilesModel> FilesModel::make(Dependencies dependencies, Backends backends) {
    return std::make_shared<FilesModel>(std::move(dependencies), std::move(backends));
}

// Members are initialised in the order the class declares them, so dependencies_ is ready when the
// queue and the preview folder are made from it.
FilesModel::FilesModel(Dependencies dependencies, Backends backends)
    : dependencies_(std::move(dependencies)),
      transfers_(TransferQueue::make(dependencies_.mainQueue)),
      backends_(std::move(backends)),
      cacheDirectory_(makeCacheDirectory(dependencies_.cacheParent)) {
    // The callback holds a bare this, which stays valid only because the destructor clears it. The
    // items are copied before observers are told, so they see the queue's current state.
    transfers_->setOnChange([this] {
        transferItems_ = transfers_->items();
        changed();
    });
}

FilesModel::~FilesModel() {
    // The queue is shared and may outlive the model, so its callback must not be left pointing
    // here.
    transfers_->setOnChange({});
}

void FilesModel::changed() {
    if (observer_) observer_();
}

void FilesModel::post(std::function<void(FilesModel&)> work) {
    // The weak pointer is locked when the work runs: a model destroyed by then is skipped, and
    // waiting work does not keep it alive.
    dependencies_.mainQueue([weak = weak_from_this(), work = std::move(work)] {
        if (const auto model = weak.lock()) work(*model);
    });
}

std::optional<std::filesystem::path> FilesModel::makeCacheDirectory(
    const std::filesystem::path& given) {
    std::filesystem::path parent = given;
    if (parent.empty()) {
        parent = OmbryCommon::RuntimeFolder::path();
        // If the runtime folder cannot be made or is not private, the system's temporary folder
        // serves as parent instead.
        if (OmbryCommon::makePrivateFolders(parent) != 0 || !OmbryCommon::isPrivateFolder(parent)) {
            std::error_code ignored;
            parent = std::filesystem::temp_directory_path(ignored);
        }
    }
    std::string pattern = (parent / (std::string(cacheFolderPrefix) + "XXXXXX")).string();
    // mkdtemp replaces the X characters in place, so afterwards pattern holds the real path.
    if (!::mkdtemp(pattern.data())) return std::nullopt;
    // mkdtemp makes a new folder of ours with mode 0700; check that this is what is there.
    if (!OmbryCommon::isPrivateFolder(pattern)) return std::nullopt;
    return std::filesystem::path(pattern);
}

void FilesModel::setSelection(std::set<std::string> selection) {
    // Setting the same value again returns early, which spares the observer a needless refresh.
    if (selection == selection_) return;
    selection_ = std::move(selection);
    changed();
}

void FilesModel::setFollowPane(bool follow) {
    if (follow == followPane_) return;
    followPane_ = follow;
    changed();
}

void FilesModel::setShowHidden(bool show) {
    if (show == showHidden_) return;
    showHidden_ = show;
    changed();
}

std::vector<FileRow> FilesModel::visibleRows() const {
    if (showHidden_) return rows_;
    std::vector<FileRow> visible;
    for (const auto& row : rows_)
        if (!row.name.starts_with('.')) visible.push_back(row);
    return visible;
}

std::string FilesModel::title() const {
    switch (location_.kind) {
        case Location::Kind::local: {
            const auto& home = dependencies_.home;
            const auto& path = location_.path;
            // The added slash keeps siblings apart: with home "/home/u", "/home/u/src" becomes
            // "~/src" but "/home/user2" stays whole.
            if (!home.empty() && (path == home || path.starts_with(home + "/")))
                return "~" + path.substr(home.size());
            return path;
        }
        case Location::Kind::remote:
            return location_.plan->label + ":" + location_.path;
        case Location::Kind::unavailable:
            return Texts::title;
    }
    return Texts::title;
}

// The order of the tests matters: a launch plan wins, then a remote pane without one, then a typed
// ssh host. Only a pane with none of these is local, so a remote directory is not listed as a
// local one.
FilesModel::Location FilesModel::location(const FilesPane& pane) {
    if (pane.remote && pane.remote->plan) {
        if (pane.remote->plan->transport == SSHLaunchPlan::Transport::mosh)
            return Location::unavailable(Texts::mosh);
        return Location::remote(*pane.remote->plan, pane.trackerPath.value_or("."));
    }
    if (pane.remote) return Location::unavailable(Texts::noPlan);
    if (pane.trackerHost)
        return Location::unavailable(Texts::typedSSHBefore + *pane.trackerHost +
                                     Texts::typedSSHAfter);
    return Location::local(pane.reportedDirectory.value_or(pane.launchDirectory));
}

void FilesModel::follow(const std::optional<FilesPane>& pane) {
    if (!pane || !followPane_) return;
    auto next = location(*pane);
    // A pane that reports the same place again does not start another listing.
    if (next == location_) return;
    location_ = std::move(next);
    reload(false);
}

void FilesModel::navigate(const std::string& path) {
    switch (location_.kind) {
        case Location::Kind::unavailable:
            return;
        case Location::Kind::local:
            location_ = Location::local(path);
            break;
        case Location::Kind::remote:
            // The plan is copied into the new location before the old one is overwritten, so the
            // connection details carry over to the new folder.
            location_ = Location::remote(*location_.plan, path);
            break;
    }
    // Following is switched off, or the next follow() could pull the view back to the pane's
    // folder.
    followPane_ = false;
    reload(false);
}

void FilesModel::openEnclosingFolder() {
    if (location_.kind == Location::Kind::unavailable) return;
    std::string parent = deletingLastPathComponent(location_.path);
    // An empty parent becomes the root, so navigate never receives an empty path from here.
    if (parent.empty()) parent = "/";
    navigate(parent);
}

void FilesModel::close() {
    location_ = Location::unavailable(Texts::openTab);
    // A listing still running holds the old token, so its results are dropped when it ends.
    loadToken_ = VarekAICore::UUID::random();
    ++backendEpoch_;
    if (cacheDirectory_) {
        std::error_code ignored;
        // Errors while removing the preview folder are ignored, so they cannot stop the clients
        // below from being closed.
        std::filesystem::remove_all(*cacheDirectory_, ignored);
    }
    // Each client is closed explicitly because others may share the backend, and clearing the map
    // would only drop this model's reference.
    for (const auto& [plan, backend] : backends_) backend->client()->close();
    backends_.clear();
    changed();
}

}  // namespace OmbryLibrary
