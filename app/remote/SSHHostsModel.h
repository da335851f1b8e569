// The state behind the SSH hosts window: the merged host catalog, the configuration reader's
// warnings, the search text, the selected destination, an editable copy of its profile (the
// draft) with a flag telling whether it was edited, the effective ssh options of the selection,
// and the add field's text. Reads ~/.ssh/config (off the main thread) and the host profile
// store again on every refresh and writes only the store. Main thread only.
//
// Invariants: every setter stores its value and signals only when it differs from the old one;
// `dirty` is set only by draft edits and cleared by loading and saving; a resolve answer is kept
// only while the draft still belongs to the destination it was asked for.
#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "OmbryLibrary/ssh/HostProfile.h"
#include "OmbryLibrary/ssh/RemoteHostCatalog.h"
#include "OmbryLibrary/ssh/SSHConfigHosts.h"
#include "OmbryLibrary/ssh/SSHResolvedConfig.h"

namespace OmbryLibrary {
class HostProfileStore;
}

namespace Ombry {

class SSHHostsModel final : public QObject {
    Q_OBJECT

  public:
    using HostProfile = OmbryLibrary::HostProfile;
    using RemoteHostCatalog = OmbryLibrary::RemoteHostCatalog;
    using SSHResolvedConfig = OmbryLibrary::SSHResolvedConfig;
    // The effective options, or the text of why they could not be read.
    using Resolution = std::variant<SSHResolvedConfig, std::string>;

    // What the model asks of the machine; a test hands in its own.
    struct Services {
        // The home folder whose ~/.ssh/config is read.
        std::function<std::string()> home;
        std::function<OmbryLibrary::HostProfileStore&()> store;
        // The ssh configuration tree of a home folder, each file read with `read` (the
        // services' readConfigurationFile); the completion runs on the main thread.
        std::function<void(const std::string& home, OmbryLibrary::SSHConfigHosts::Read read,
                           std::function<void(OmbryLibrary::SSHConfigHosts::Result)> completion)>
            readConfiguration;
        // One file of the configuration tree.
        OmbryLibrary::SSHConfigHosts::Read readConfigurationFile;
        // ssh -G of a destination; the completion runs on the main thread.
        std::function<void(const std::string& destination, std::optional<std::int64_t> port,
                           std::function<void(Resolution)> completion)>
            resolve;
        std::function<void()> beep;
        // The modal alert of a failed store write.
        std::function<void(const QString& text)> alert;
        // Whether a mosh candidate is an executable file.
        std::function<bool(const std::string&)> isExecutable;
    };
    // The user's home and the application's host profile store; the configuration read and
    // ssh -G on threads of their own; the system's beep and a warning box.
    static Services machineServices();

    explicit SSHHostsModel(Services services = machineServices());

    // What it asks of the machine (a test may change it as it goes).
    Services& services() { return services_; }

    const RemoteHostCatalog& catalog() const { return catalog_; }
    const std::vector<std::string>& configWarnings() const { return configWarnings_; }
    int matchBlocks() const { return matchBlocks_; }
    const std::string& query() const { return query_; }
    const std::optional<std::string>& selection() const { return selection_; }
    const std::optional<HostProfile>& draft() const { return draft_; }
    bool dirty() const { return dirty_; }
    const std::optional<SSHResolvedConfig>& resolved() const { return resolved_; }
    const std::optional<std::string>& resolveError() const { return resolveError_; }
    const std::string& newDestination() const { return newDestination_; }
    bool moshInstalled() const { return moshInstalled_; }

    void setQuery(const std::string& query);
    // Selecting a row; the view answers selectionSet with selectionChanged().
    void setSelection(const std::optional<std::string>& selection);
    void setDraft(const std::optional<HostProfile>& draft);
    void setDirty(bool dirty);
    void setNewDestination(const std::string& text);

    // Reloads the store, rebuilds the catalog, settles the selection and reloads the draft
    // (unsaved edits are dropped), then reads the configuration again: once it arrives the
    // catalog is rebuilt (edits made meanwhile are kept while their host stays listed). One read
    // at a time: a refresh during a read reads again after it.
    void refresh();
    // Loads the draft of the selection, clears dirty and the resolution, starts a resolve.
    void selectionChanged();
    // Beeps without a draft or with validation messages; an alert when the write fails.
    void save();
    // Removes the stored settings of the draft's destination; nothing without a draft.
    void forget();
    // Adds (or only selects) the trimmed add-field destination; beeps for an invalid one.
    void addHost();

    // Applies an edit to a copy of the draft and marks it dirty; nothing without a draft.
    void editDraft(const std::function<void(HostProfile&)>& edit);
    // Whether the store holds a profile for the destination.
    bool isStored(const std::string& destination) const;
    // The add field's text trimmed of spaces and tabs, and whether it may be added.
    static std::string trimmedDestination(const std::string& text);
    bool canAdd() const;

    // The failure text of a resolve: the case name, and for a case with a message the message
    // quoted and escaped in parentheses: failed("no such host").
    static std::string failureText(const std::exception_ptr& error);

  Q_SIGNALS:
    void catalogChanged();
    void configNoteChanged();
    void queryChanged();
    void selectionSet();
    void draftChanged();
    void dirtyChanged();
    void resolutionChanged();
    void newDestinationChanged();

  private:
    // Whether a rebuilt catalog reloads a draft the user edited.
    enum class Edits { drop, keep };

    void startResolve(const HostProfile& profile);
    void readConfiguration();
    void showCatalog(Edits edits);

    Services services_;
    OmbryLibrary::SSHConfigHosts::Result configuration_;
    bool configurationRead_ = false;
    bool configurationReading_ = false;
    bool configurationReadAgain_ = false;
    RemoteHostCatalog catalog_;
    std::vector<std::string> configWarnings_;
    int matchBlocks_ = 0;
    std::string query_;
    std::optional<std::string> selection_;
    std::optional<HostProfile> draft_;
    bool dirty_ = false;
    std::optional<SSHResolvedConfig> resolved_;
    std::optional<std::string> resolveError_;
    std::string newDestination_;
    bool moshInstalled_ = false;
};

}  // namespace Ombry
