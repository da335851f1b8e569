/*
 * Merges the hosts of the ssh configuration with the stored profiles and lets one of them be
 * edited as a draft. A refresh rebuilds the catalog from the store and the last configuration
 * read, then starts another read whose answer rebuilds it again. Loading a draft always goes
 * through selectionChanged(), which copies the selected row and asks ssh for its effective
 * options. Slow work runs on detached threads and is handed back through the main event loop, so
 * the model's fields need no lock. Save, forget and add write the store first and refresh
 * afterwards.
 */
#include "app/remote/SSHHostsModel.h"

#include <QApplication>
#include <QMessageBox>
#include <thread>
#include <utility>

#include "OmbryLibrary/process/DescribeError.h"
#include "OmbryLibrary/process/ProcessRunner.h"
#include "OmbryLibrary/ssh/HostProfileStore.h"
#include "OmbryLibrary/ssh/SSHConfigHosts.h"
#include "OmbryLibrary/ssh/SSHDestination.h"
#include "OmbryLibrary/ssh/SSHLaunchPlan.h"
#include "OmbryLibrary/ssh/SSHResolver.h"
#include "OmbryLibrary/ssh/UserHome.h"

namespace Ombry {

namespace {

using OmbryLibrary::HostProfileStore;
using OmbryLibrary::SSHConfigHosts;
using OmbryLibrary::SSHResolver;

// ssh -G on a thread of its own; the answer comes back on the main thread.
void resolveOffMainThread(const std::string& destination, std::optional<std::int64_t> port,
                          std::function<void(SSHHostsModel::Resolution)> completion) {
    // The destination and port are captured by value because the detached thread can outlive the
    // caller's arguments.
    std::thread([destination, port, completion = std::move(completion)]() mutable {
        SSHHostsModel::Resolution resolution;
        try {
            // An exception leaving the thread's function would end the process, so every failure
            // becomes the text alternative of the result.
            resolution = SSHResolver::shared().resolveBlocking(destination, port);
        } catch (...) {
            resolution = SSHHostsModel::failureText(std::current_exception());
        }
        // Queuing on the application object makes the completion run on the main thread, where the
        // model can check whether it still exists.
        QMetaObject::invokeMethod(
            qApp, [completion = std::move(completion), resolution] { completion(resolution); },
            Qt::QueuedConnection);
    }).detach();
}

// The configuration's files may be many, large or on a slow network file system: they are read
// on a thread of their own, and the result comes back on the main thread.
void readConfigurationOffMainThread(const std::string& home, SSHConfigHosts::Read read,
                                    std::function<void(SSHConfigHosts::Result)> completion) {
    std::thread([home, read = std::move(read), completion = std::move(completion)]() mutable {
        auto configuration = SSHConfigHosts::load(std::nullopt, home, read);
        QMetaObject::invokeMethod(
            qApp,
            [completion = std::move(completion), configuration = std::move(configuration)]() mutable {
                completion(std::move(configuration));
            },
            Qt::QueuedConnection);
    }).detach();
}

// Blocks its caller but runs a nested event loop, so queued resolve and configuration answers can
// still arrive while the box is open.
void showAlert(const QString& text) {
    QMessageBox box(QMessageBox::Warning, text, text, QMessageBox::Ok,
                    QApplication::activeWindow());
    // Error text may contain characters that look like markup; plain text shows them literally.
    box.setTextFormat(Qt::PlainText);
    box.exec();
}

// A message as a quoted literal: quote and backslash escaped, line ends and tabs spelled out.
std::string quoted(const std::string& message) {
    // Escaping works byte by byte: a"b followed by a tab becomes "a\"b\t" with the outer quotes
    // included. Bytes outside the five cases pass unchanged, so UTF-8 text stays intact.
    std::string text = "\"";
    for (const char c : message) {
        switch (c) {
            case '"':
                text += "\\\"";
                break;
            case '\\':
                text += "\\\\";
                break;
            case '\n':
                text += "\\n";
                break;
            case '\r':
                text += "\\r";
                break;
            case '\t':
                text += "\\t";
                break;
            default:
                text += c;
        }
    }
    return text + "\"";
}

bool isSpaceOrTab(char c) {
    return c == ' ' || c == '\t';
}

}  // namespace

// The values are matched to the members of Services by position, so their order must follow the
// struct. The store's lambda spells out its reference return type, since a deduced one would
// return a copy.
SSHHostsModel::Services SSHHostsModel::machineServices() {
    return {
        [] { return OmbryLibrary::userHome(); },
        []() -> HostProfileStore& { return HostProfileStore::shared(); },
        readConfigurationOffMainThread,
        SSHConfigHosts::readFile,
        resolveOffMainThread,
        [] { QApplication::beep(); },
        showAlert,
        OmbryLibrary::SSHLaunchPlan::isExecutableFile,
    };
}

// moshInstalled_ is worked out once from services_, which is declared before it and therefore
// already set. Replacing isExecutable later through services() does not change the answer.
SSHHostsModel::SSHHostsModel(Services services)
    : services_(std::move(services)),
      moshInstalled_(
          OmbryLibrary::SSHLaunchPlan::moshExecutable(services_.isExecutable).has_value()) {}

// Rethrows the stored exception to sort it by type, so the pointer must not be null. Types without
// a case of their own fall through to describeError().
std::string SSHHostsModel::failureText(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const SSHResolver::Failure& failure) {
        if (failure.failureCase() == OmbryLibrary::SSHResolverFailureCase::invalidDestination)
            return "invalidDestination";
        return "failed(" + quoted(failure.text()) + ")";
    } catch (const OmbryLibrary::ProcessRunner::Failure& failure) {
        return "cannotStart(" + quoted(failure.payload()) + ")";
    } catch (...) {
        return OmbryLibrary::describeError(std::current_exception());
    }
}

// As in the other setters, the comparison comes before the assignment and the signal after it, so
// a slot reads the new value.
void SSHHostsModel::setQuery(const std::string& query) {
    const bool changed = query != query_;
    query_ = query;
    if (changed) Q_EMIT queryChanged();
}

// Changes only the destination; draft and resolution stay those of the old selection until
// selectionChanged() runs. Setting the same value sends no signal, so code that needs a reload
// must call selectionChanged() itself.
void SSHHostsModel::setSelection(const std::optional<std::string>& selection) {
    const bool changed = selection != selection_;
    selection_ = selection;
    if (changed) Q_EMIT selectionSet();
}

void SSHHostsModel::setDraft(const std::optional<HostProfile>& draft) {
    const bool changed = draft != draft_;
    draft_ = draft;
    if (changed) Q_EMIT draftChanged();
}

void SSHHostsModel::setDirty(bool dirty) {
    const bool changed = dirty != dirty_;
    dirty_ = dirty;
    if (changed) Q_EMIT dirtyChanged();
}

void SSHHostsModel::setNewDestination(const std::string& text) {
    const bool changed = text != newDestination_;
    newDestination_ = text;
    if (changed) Q_EMIT newDestinationChanged();
}

void SSHHostsModel::refresh() {
    services_.store().reload();
    // The configuration read last stands until the new one arrives; before the first, nothing
    // is listed, so the selection settles on the whole list.
    if (configurationRead_) showCatalog(Edits::drop);
    readConfiguration();
}

// Requests made during a read collapse into one flag: three refreshes while a read is running
// cause one further read, not three.
void SSHHostsModel::readConfiguration() {
    if (configurationReading_) {
        configurationReadAgain_ = true;
        return;
    }
    // Set before the service is called, so a service that completes inside the call also leaves
    // the flag correct.
    configurationReading_ = true;
    QPointer<SSHHostsModel> model(this);
    auto read = [model](SSHConfigHosts::Result configuration) {
        if (!model) return;
        model->configurationReading_ = false;
        // Taken before the flag is set. The first answer loads the draft afresh; later ones spare
        // the user's edits.
        const bool first = !model->configurationRead_;
        model->configurationRead_ = true;
        model->configuration_ = std::move(configuration);
        model->showCatalog(first ? Edits::drop : Edits::keep);
        // The flag is cleared before the next read starts, and configurationReading_ is already
        // false here, so the call is not turned away as a read in progress.
        if (std::exchange(model->configurationReadAgain_, false)) model->readConfiguration();
    };
    services_.readConfiguration(services_.home(), services_.readConfigurationFile, std::move(read));
}

void SSHHostsModel::showCatalog(Edits edits) {
    RemoteHostCatalog catalog(configuration_.entries, services_.store().allProfiles());
    // An equal catalog is not replaced, so a refresh that finds nothing new does not signal the
    // list to rebuild.
    if (!(catalog == catalog_)) {
        catalog_ = std::move(catalog);
        Q_EMIT catalogChanged();
    }
    if (configuration_.warnings != configWarnings_ || configuration_.matchBlocks != matchBlocks_) {
        configWarnings_ = configuration_.warnings;
        matchBlocks_ = configuration_.matchBlocks;
        Q_EMIT configNoteChanged();
    }
    const auto& rows = catalog_.rows();
    const auto listed = std::find_if(rows.begin(), rows.end(), [&](const auto& row) {
        return selection_ && row.destination == *selection_;
    });
    // A selection that is no longer listed moves to the most recent host, else the first row, else
    // none. Its unsaved edits go with it, even with Edits::keep.
    if (listed == rows.end()) {
        if (const auto recent = catalog_.recent(1); !recent.empty())
            setSelection(recent.front().destination);
        else if (!rows.empty())
            setSelection(rows.front().destination);
        else
            setSelection(std::nullopt);
    } else if (edits == Edits::keep && (dirty_ || draft_ == listed->profile)) {
        return;  // the draft is the listed one, or holds edits the user has not saved
    }
    // Called directly because a selection that stayed the same sends no signal, yet its row may
    // hold a changed profile.
    selectionChanged();
}

void SSHHostsModel::selectionChanged() {
    std::optional<HostProfile> draft;
    if (selection_)
        for (const auto& row : catalog_.rows())
            if (row.destination == *selection_) {
                draft = row.profile;
                break;
            }
    setDraft(draft);
    setDirty(false);
    // Old options are cleared before the new resolve so they never stand beside another host's
    // draft. The signal is sent only if there was something to clear.
    const bool hadResolution = resolved_ || resolveError_;
    resolved_.reset();
    resolveError_.reset();
    if (hadResolution) Q_EMIT resolutionChanged();
    if (draft_) startResolve(*draft_);
}

void SSHHostsModel::startResolve(const HostProfile& profile) {
    QPointer<SSHHostsModel> model(this);
    // Copied because the profile is usually the draft itself, which may be replaced before the
    // answer arrives.
    const std::string destination = profile.destination;
    services_.resolve(destination, profile.port, [model, destination](Resolution resolution) {
        // A late answer for a host that is no longer the draft's is dropped.
        if (!model || !model->draft_ || model->draft_->destination != destination) return;
        // Each branch resets the other field, so options and error are never both set.
        if (auto* config = std::get_if<SSHResolvedConfig>(&resolution)) {
            model->resolved_ = std::move(*config);
            model->resolveError_.reset();
        } else {
            model->resolveError_ = std::get<std::string>(resolution);
            model->resolved_.reset();
        }
        Q_EMIT model->resolutionChanged();
    });
}

void SSHHostsModel::save() {
    if (!draft_ || !draft_->validationMessages().empty()) {
        services_.beep();
        return;
    }
    // A failed write returns early, leaving the draft and its dirty flag as they were so the user
    // can try again.
    try {
        services_.store().save(*draft_);
    } catch (const std::exception& error) {
        services_.alert(QString::fromStdString(OmbryLibrary::describeError(error)));
        return;
    }
    setDirty(false);
    // The refresh may settle on another row, so the selection is put back and its draft loaded
    // from the rebuilt catalog.
    const auto remembered = selection_;
    refresh();
    setSelection(remembered);
    selectionChanged();
}

void SSHHostsModel::forget() {
    if (!draft_) return;
    try {
        services_.store().deleteProfile(draft_->destination);
    } catch (const std::exception&) {
        // The list shows what the store holds after the refresh.
    }
    // Reloads the draft from what remains; if the destination is no longer listed, the selection
    // moves on.
    refresh();
}

// The end never passes the start, so text of blanks alone gives an empty string; " \tbox " gives
// "box". Inner blanks stay.
std::string SSHHostsModel::trimmedDestination(const std::string& text) {
    std::size_t start = 0;
    std::size_t end = text.size();
    while (start < end && isSpaceOrTab(text[start])) ++start;
    while (end > start && isSpaceOrTab(text[end - 1])) --end;
    return text.substr(start, end - start);
}

bool SSHHostsModel::canAdd() const {
    return OmbryLibrary::SSHDestination::isValid(trimmedDestination(newDestination_));
}

bool SSHHostsModel::isStored(const std::string& destination) const {
    return services_.store().profile(destination).has_value();
}

void SSHHostsModel::addHost() {
    const std::string destination = trimmedDestination(newDestination_);
    if (!OmbryLibrary::SSHDestination::isValid(destination)) {
        services_.beep();
        return;
    }
    const auto& rows = catalog_.rows();
    const bool listed = std::any_of(
        rows.begin(), rows.end(), [&](const auto& row) { return row.destination == destination; });
    // Before the first configuration read the catalog is empty, so the store is asked too;
    // otherwise a default profile would overwrite saved settings.
    if (!listed && !isStored(destination)) {
        try {
            services_.store().save(RemoteHostCatalog::defaultProfile(destination));
        } catch (const std::exception&) {
            // The refresh shows what the store holds.
        }
    }
    setNewDestination("");
    refresh();
    // Before the first configuration read no row matches and the draft stays empty; the read's
    // arrival then loads it if the destination is listed.
    setSelection(destination);
    selectionChanged();
}

// The edit works on a copy so that setDraft() can compare old and new. An edit that changes
// nothing still marks the draft dirty, though draftChanged is not sent.
void SSHHostsModel::editDraft(const std::function<void(HostProfile&)>& edit) {
    if (!draft_) return;
    HostProfile copy = *draft_;
    edit(copy);
    setDraft(copy);
    setDirty(true);
}

}  // namespace Ombry
