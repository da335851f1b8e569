// The application's text editor windows: the open ones in opening order, keyed by the path
// exactly as given (one window per path, at most maximumWindows at once), and what they share:
// the presenters their questions and alerts go through, the clock their recovery schedulers wait
// on, and the draft recovery browser's run. The composition root owns the application's; a test
// makes its own with scripted presenters and a manual clock. Each window is handed it when made
// and leaves it when it closes; going, it deletes the windows it still keeps (their draft work is
// flushed first: flushPendingRecovery), and a closed window still waiting to be deleted no longer
// reaches it. Everything runs on the GUI thread.
#pragma once

#include <QObject>
#include <QString>
#include <chrono>
#include <cstddef>
#include <exception>
#include <memory>
#include <vector>

#include "OmbryLibrary/editor/EditRequest.h"
#include "OmbryLibrary/editor/EditorDraft.h"
#include "OmbryLibrary/editor/EditorDraftStore.h"
#include "app/editor/EditorDialogs.h"
#include "app/editor/EditorRecoveryDialogs.h"
#include "app/editor/EditorServer.h"
#include "app/editor/EditorWindowServices.h"

namespace Ombry {

class EditorRecoveryClock;
class EditorRecoveryService;
class TextEditorWindow;

class EditorWindows final : public QObject {
  public:
    static constexpr std::size_t maximumWindows = 16;
    static constexpr std::chrono::seconds flushDeadline{5};

    // The standard presenters (message boxes) for any not given; the clock of the windows'
    // recovery schedulers (null: each recovery service's own), which must outlive the windows.
    explicit EditorWindows(std::unique_ptr<EditorDialogs> dialogs = nullptr,
                           std::unique_ptr<EditorRecoveryDialogs> recoveryDialogs = nullptr,
                           EditorRecoveryClock* recoveryClock = nullptr);
    ~EditorWindows() override;
    EditorWindows(const EditorWindows&) = delete;
    EditorWindows& operator=(const EditorWindows&) = delete;

    // Opens (or brings forward) the window of the request's path; the reply is called once. A
    // commit message is spell checked with the services' checker (none: not spell checked), and
    // the draft is recovered through their recovery service (none: no recovery).
    void open(const EditRequest& request, const EditorServer::Reply& reply,
              const EditorWindowServices& services = {});
    // The open window of a path, or null.
    TextEditorWindow* find(const QString& path) const;
    std::size_t openCount() const { return windows_.size(); }
    // The open windows in opening order.
    const std::vector<TextEditorWindow*>& windows() const { return windows_; }
    // Asks about every edited window before quitting; false when the user cancelled or a save
    // failed. The windows stay open either way.
    bool prepareForQuit();
    // Ends every window at termination: saved when it ever saved, else discarded.
    void closeAllForTermination();
    // At shut-down (TextEditorRecovery.cpp): stops queuing draft work and waits, at most flushDeadline, for the draft
    // store operations already scheduled on the service to end, so none is cut off midway.
    void flushPendingRecovery(EditorRecoveryService& service);

    // The recovery browser ("Recover Editor Drafts…", EditorRecoveryBrowser.cpp) over the
    // services' recovery; the windows it opens are handed the services. Does nothing while a
    // run is in progress or without a recovery service.
    void showRecoveryBrowser(const EditorWindowServices& services);
    bool recoveryBrowserRunning() const { return browserRunning_; }
    // Opens a window for a draft: in place on an unchanged, writable, unopened original, else
    // into a new file the user picks. Never writes a file. Throws the store's or document's
    // failure.
    void openRecovered(const OmbryLibrary::EditorDraft& draft,
                       const EditorWindowServices& services);

    EditorDialogs& dialogs() const { return *dialogs_; }
    EditorRecoveryDialogs& recoveryDialogs() const { return *recoveryDialogs_; }
    // Null: each recovery service's own.
    EditorRecoveryClock* recoveryClock() const { return recoveryClock_; }

  private:
    friend class TextEditorWindow;
    void add(TextEditorWindow* window) { windows_.push_back(window); }
    void remove(TextEditorWindow* window);
    // The open window of a draft, or null.
    TextEditorWindow* windowOfDraft(const OmbryLibrary::EditorDraft& draft) const;
    // Removes every enabled window's draft before quitting; false when the user cancels.
    bool removeDraftsForQuit();
    // The browser's steps (EditorRecoveryBrowser.cpp); each ends the run where it stops.
    void browse(const OmbryLibrary::EditorDraftStore::Inventory& inventory,
                const std::exception_ptr& failure, const EditorWindowServices& services);
    void discard(EditorRecoveryService& service, const OmbryLibrary::EditorDraft& draft);
    void endBrowserRun() { browserRunning_ = false; }

    std::unique_ptr<EditorDialogs> dialogs_;
    std::unique_ptr<EditorRecoveryDialogs> recoveryDialogs_;
    EditorRecoveryClock* recoveryClock_;
    std::vector<TextEditorWindow*> windows_;
    bool browserRunning_ = false;
};

}  // namespace Ombry
