// The state behind the Files panel: which folder is shown (on this machine, on an SSH host, or
// nothing with a notice), its rows and git badges, the selection, the last error and whether a
// listing is under way. It follows the focused pane, lists local folders off the main thread and
// remote folders over SFTP, keeps one open backend per launch plan for listings and transfers,
// and owns the panel's transfer queue for its whole life.
//
// Main thread only. Every reload and close issues a new load token; a listing applies its
// results only while its token is still current, so older listings run to their end and are
// dropped. Invariants: at most one backend per plan is kept (a surplus connection is closed);
// transferItems() mirrors the queue's items after every change of the queue.
#pragma once

#include <exception>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "OmbryLibrary/files/FileRow.h"
#include "OmbryLibrary/files/FilesPane.h"
#include "OmbryLibrary/files/FilesPrompt.h"
#include "OmbryLibrary/git/GitStatusBadges.h"
#include "OmbryLibrary/sftp/SFTPTransferBackend.h"
#include "OmbryLibrary/sftp/TransferQueue.h"
#include "OmbryLibrary/ssh/SSHLaunchPlan.h"
#include "ai-core/base/UUID.h"

namespace OmbryLibrary {

class FilesModel final : public std::enable_shared_from_this<FilesModel> {
  public:
    struct Texts {
        static constexpr const char* openTab = "Open a terminal tab.";
        static constexpr const char* mosh =
            "Mosh connections cannot carry SFTP. Open the host over SSH to browse its files.";
        static constexpr const char* noPlan =
            "Open this host from SSH Hosts (Ctrl+Shift+H) to browse its files.";
        static constexpr const char* typedSSHBefore = "This pane is on ";
        static constexpr const char* typedSSHAfter =
            " through a typed ssh. Open the host from SSH Hosts (Ctrl+Shift+H) to browse its "
            "files over the same connection.";
        static constexpr const char* title = "Files";
        static constexpr const char* tooLargeToPreview = " is too large to preview.";
        static constexpr const char* noDownloadsFolder = "There is no Downloads folder to save to.";
        static constexpr const char* noPreviewFolder =
            "The folder for preview copies could not be made.";
    };
    // Remote files larger than this are never copied for a preview (200 MiB).
    static constexpr std::uint64_t previewLimit = 209'715'200;
    // The random characters that start each preview copy's name.
    static constexpr std::size_t previewPrefixLength = 8;
    // The preview copies' folder: a private folder with this prefix and random characters.
    static constexpr const char* cacheFolderPrefix = "ombry-files-";
    // Output of the remote git status command kept before it counts as no result.
    static constexpr std::size_t remoteGitOutputLimit =
        GitStatusBadges::maximumRootBytes + GitStatusBadges::maximumStatusBytes;

    struct Location {
        enum class Kind { local, remote, unavailable };
        Kind kind = Kind::unavailable;
        std::optional<SSHLaunchPlan> plan;  // remote only
        std::string path;                   // local and remote; "." until a remote listing
        std::string message;                // unavailable only

        static Location local(std::string path) { return {Kind::local, {}, std::move(path), {}}; }
        static Location remote(SSHLaunchPlan plan, std::string path) {
            return {Kind::remote, std::move(plan), std::move(path), {}};
        }
        static Location unavailable(std::string message) {
            return {Kind::unavailable, {}, {}, std::move(message)};
        }
        bool operator==(const Location&) const = default;
    };

    using Backend = std::shared_ptr<SFTPTransferBackend>;
    using Backends = std::unordered_map<SSHLaunchPlan, Backend>;
    // Runs work on the main thread, later.
    using MainQueue = std::function<void(std::function<void()>)>;
    // Receives the backend or the error, on the main thread.
    using BackendReady = std::function<void(Backend, std::exception_ptr)>;

    struct Dependencies {
        MainQueue mainQueue;
        // Starts the ssh child and the SFTP handshake for a plan; blocks, off the main thread.
        std::function<SFTPTransferBackend(const SSHLaunchPlan&)> connect =
            [](const SSHLaunchPlan& plan) { return SFTPTransferBackend::connect(plan); };
        GitStatusBadges::LocalRun git;
        std::string home;  // abbreviated to "~" in the title
        // Where the preview folder is made: empty for the runtime folder, else the temporary one.
        std::filesystem::path cacheParent;
        // Opens a local file with its default application.
        std::function<void(const std::string& path)> openFile;
        // The system beep.
        std::function<void()> beep;
        // The user's Downloads folder, made when missing; none when there is none.
        std::function<std::optional<std::string>()> downloadsFolder;
    };
    // Receives a preview copy's local path, or none, on the main thread.
    using PreviewReady = std::function<void(std::optional<std::string>)>;

    static std::shared_ptr<FilesModel> make(Dependencies dependencies, Backends backends = {});
    FilesModel(Dependencies dependencies, Backends backends);
    ~FilesModel();
    FilesModel(const FilesModel&) = delete;
    FilesModel& operator=(const FilesModel&) = delete;

    // Called after every change the views must show.
    void setObserver(std::function<void()> observer) { observer_ = std::move(observer); }

    const Location& location() const { return location_; }
    const std::vector<FileRow>& rows() const { return rows_; }
    const GitStatusBadges::BadgeMap& badges() const { return badges_; }
    const std::set<std::string>& selection() const { return selection_; }
    void setSelection(std::set<std::string> selection);
    const std::optional<std::string>& error() const { return error_; }
    bool loading() const { return loading_; }
    bool followPane() const { return followPane_; }
    void setFollowPane(bool follow);
    bool showHidden() const { return showHidden_; }
    void setShowHidden(bool show);
    TransferQueue& transfers() { return *transfers_; }
    const std::vector<TransferItem>& transferItems() const { return transferItems_; }
    const Backends& backends() const { return backends_; }
    // The private folder of preview copies; none when it could not be made safely (previews
    // then fail with an error).
    const std::optional<std::filesystem::path>& cacheDirectory() const { return cacheDirectory_; }

    // rows() without names beginning with "." unless showHidden().
    std::vector<FileRow> visibleRows() const;
    // "~/src" for a local folder, "label:path" for a remote one, "Files" otherwise.
    std::string title() const;

    // The location of a pane, from what the application describes of it.
    static Location location(const FilesPane& pane);
    // Moves to the pane's location and lists it, when following and the location differs.
    void follow(const std::optional<FilesPane>& pane);
    // Starts a new listing of location(); keepingContents leaves the old rows up meanwhile.
    void reload(bool keepingContents);
    // Another folder of the same kind; stops following. Nothing while unavailable.
    void navigate(const std::string& path);
    void openEnclosingFolder();
    // The open backend of the plan, connecting one when there is none; ready is called on the
    // main thread (at once when a backend is open).
    void backend(const SSHLaunchPlan& plan, BackendReady ready);
    // Ends browsing: notice location, running listings dropped, preview folder removed, every
    // client closed. The transfer queue is left as it is.
    void close();

    // ---- File actions ----
    // A folder is entered; a file is opened with its default application (a remote one through
    // a preview copy).
    void open(const FileRow& row);
    // A local file holding the entry's contents: the file itself when local, a fresh private
    // copy of a remote one within previewLimit. Failures set error(); ready gets none.
    void previewURL(const FileRow& row, PreviewReady ready);
    // Queues a download of each file row with a safe name into the folder (none: Downloads).
    // Nothing unless the location is remote.
    void download(const std::vector<FileRow>& rows,
                  const std::optional<std::string>& folder = std::nullopt);
    // Remote destination: queues an upload of each plain file with a safe name. Local: copies
    // each item now, under a keep-both name when the name is taken; never into itself.
    void upload(const std::vector<std::string>& paths, const Location& destination);
    // After an upload into folder on plan: refreshes the shown folder when it is that folder.
    void uploadFinished(const SSHLaunchPlan& plan, const std::string& folder);
    // Types "cd -- '<folder>'" at the pane's prompt (no Return); beeps when it cannot.
    void typeCD(FilesPrompt* pane);
    // "cd -- " and the shown folder quoted for a shell; none while unavailable.
    std::optional<std::string> cdCommand() const;
    // Pastes the entry's path, quoted for a shell, at the pane's cursor; nothing without a pane.
    static void insertPath(const FileRow& row, FilesPrompt* pane);

  private:
    void changed();
    // Runs work on a thread of its own.
    static void runDetached(std::function<void()> work);
    void post(std::function<void(FilesModel&)> work);
    void listLocal(const std::string& path, const VarekAICore::UUID& token);
    void listRemote(const SSHLaunchPlan& plan, const std::string& path,
                    const VarekAICore::UUID& token, bool keepingContents);
    void applyRemote(const SSHLaunchPlan& plan, const std::string& resolved,
                     std::vector<FileRow> rows, const Backend& backend,
                     const VarekAICore::UUID& token, bool keepingContents);
    void failRemote(std::exception_ptr error, const VarekAICore::UUID& token, bool keepingContents);
    TransferQueue::Connect connectClosure(const SSHLaunchPlan& plan);
    void downloadPreview(const SSHLaunchPlan& plan, const FileRow& row, PreviewReady ready);
    void copyLocally(const std::vector<std::string>& paths, const std::string& folder);
    void uploadRemotely(const std::vector<std::string>& paths, const SSHLaunchPlan& plan,
                        const std::string& folder);
    static std::optional<std::filesystem::path> makeCacheDirectory(
        const std::filesystem::path& parent);

    Dependencies dependencies_;
    std::function<void()> observer_;
    Location location_ = Location::unavailable(Texts::openTab);
    std::vector<FileRow> rows_;
    GitStatusBadges::BadgeMap badges_;
    std::set<std::string> selection_;
    std::optional<std::string> error_;
    bool loading_ = false;
    bool followPane_ = true;
    bool showHidden_ = false;
    std::shared_ptr<TransferQueue> transfers_;
    std::vector<TransferItem> transferItems_;
    Backends backends_;
    VarekAICore::UUID loadToken_ = VarekAICore::UUID::random();
    // Advanced by close(): a connection that completes afterwards is closed, not kept.
    std::uint64_t backendEpoch_ = 0;
    std::optional<std::filesystem::path> cacheDirectory_;
};

}  // namespace OmbryLibrary
