// The application object on the session bus.
#include "app/desktop/ApplicationService.h"

#include <QDBusConnectionInterface>
#include <map>

#include "app/desktop/FolderSelection.h"
#include "app/menu/MenuModel.h"
#include "app/profile/AppValidationProfile.h"
#include "app/session/OpenPanes.h"
#include "app/tabgroup/TabbedWindow.h"

namespace Ombry {
namespace {

// The localisation table of the folder service's texts.
constexpr const char* table = "FinderFolderService";

}  // namespace

// Serves the desktop's requests by handing each to a callback or window list given at
// construction. The bus slots are thin: the work is in openFolder and activateAction, which return
// a refusal as a value and so can also be called without a bus, and the slots turn that refusal
// into a D-Bus error. Actions live in a map by name and may come and go while the object is
// registered.
ApplicationService::ApplicationService(const OpenPanes& windows,
                                       std::function<bool(const std::string&)> open,
                                       std::function<void()> openNewWindow, URLTaker takeURLs)
    : windows_(windows),
      open_(std::move(open)),
      openNewWindow_(std::move(openNewWindow)),
      takeURLs_(std::move(takeURLs)) {}

QString ApplicationService::busName() {
    return QString::fromStdString(bundleIdentifier());
}

// A D-Bus path element may hold only letters, digits and underscores, hence the two replacements:
// "org.example.my-app" becomes "/org/example/my_app".
QString ApplicationService::objectPath(const QString& applicationID) {
    QString path = QStringLiteral("/") + applicationID;
    path.replace(QLatin1Char('.'), QLatin1Char('/'));
    path.replace(QLatin1Char('-'), QLatin1Char('_'));
    return path;
}

bool ApplicationService::registerOn(QDBusConnection connection) {
    if (!connection.isConnected()) return false;
    // The object is exported before the name is taken, so a caller that sees the name appear
    // already finds the object behind it. If the export fails, the name is not requested.
    return connection.registerObject(objectPath(busName()), this,
                                     QDBusConnection::ExportAllSlots) &&
           connection.registerService(busName());
}

void ApplicationService::Activate(const QVariantMap&) {
    // The key window comes first, then the front one; a new window is opened only when there is
    // neither.
    TabbedWindow* window = windows_.keyWindow();
    if (!window) window = windows_.frontWindow();
    if (window)
        window->makeKeyAndOrderFront();
    else if (openNewWindow_)
        openNewWindow_();
}

std::optional<ApplicationService::Refusal> ApplicationService::openFolder(const QStringList& uris) {
    const auto path = FolderSelection::folderPath(uris);
    if (!path)
        return Refusal{refusedError,
                       localizedTitle(table, FolderSelection::selectOneFolderMessage)};
    // A missing opener counts as a failed opening, not as a bad selection: the folder itself was
    // fine, so the error is Failed and not InvalidArgs.
    if (!open_ || !open_(*path))
        return Refusal{failedError, localizedTitle(table, FolderSelection::couldNotOpenMessage)};
    return std::nullopt;
}

void ApplicationService::Open(const QStringList& uris, const QVariantMap&) {
    // The taker sees the list before any folder check, because hand-off URLs would be refused as
    // folders. When it takes them, the call ends with a normal empty reply.
    if (takeURLs_ && takeURLs_(uris)) return;
    const auto refusal = openFolder(uris);
    // An error reply needs the message being answered, which exists only during a call from the
    // bus; on a direct call the refusal is dropped.
    if (refusal && calledFromDBus())
        sendErrorReply(QString::fromLatin1(refusal->error), refusal->message);
}

void ApplicationService::registerAction(const QString& name, Action action) {
    // Registering a name again replaces its earlier action.
    actions_[name] = std::move(action);
}

void ApplicationService::unregisterAction(const QString& name) {
    actions_.erase(name);
}

std::optional<ApplicationService::Refusal> ApplicationService::activateAction(const QString& name) {
    const auto found = actions_.find(name);
    if (found == actions_.end())
        return Refusal{refusedError, QStringLiteral("Unknown action: ") + name};
    // The action runs inside this condition; a returned text means that it ran and failed, which
    // is told apart from an unknown name by the error name.
    if (auto failure = found->second()) return Refusal{failedError, *failure};
    return std::nullopt;
}

void ApplicationService::ActivateAction(const QString& name, const QVariantList&,
                                        const QVariantMap&) {
    const auto refusal = activateAction(name);
    if (refusal && calledFromDBus())
        sendErrorReply(QString::fromLatin1(refusal->error), refusal->message);
}

}  // namespace Ombry
