// The application's own name on the session bus (its application id; a QA profile's own id
// under that profile) and its org.freedesktop.Application object: Activate brings the
// application forward; Open takes a file manager's folder and opens a tab there, answering a
// refusal as a D-Bus error whose message is the reason; ActivateAction runs one of the desktop
// entry's actions, a failure answered the same way. Main thread.
#pragma once

#include <QDBusConnection>
#include <QDBusContext>
#include <QObject>
#include <QStringList>
#include <QVariantList>
#include <QVariantMap>
#include <functional>
#include <map>
#include <optional>
#include <string>

namespace Ombry {

class OpenPanes;

class ApplicationService final : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Application")
  public:
    static constexpr const char* refusedError = "org.freedesktop.DBus.Error.InvalidArgs";
    static constexpr const char* failedError = "org.freedesktop.DBus.Error.Failed";

    // Takes URIs before the folder opener does (the command hand-off); true when taken.
    using URLTaker = std::function<bool(const QStringList&)>;

    // windows: the terminal windows Activate brings forward (they outlive it); open: opens a tab
    // in a folder, false when it could not; openNewWindow: opens a terminal window when Activate
    // finds none (nothing when unset); takeURLs: asked first with Open's URIs (unset: none taken).
    ApplicationService(const OpenPanes& windows, std::function<bool(const std::string&)> open,
                       std::function<void()> openNewWindow = {}, URLTaker takeURLs = {});
    // The bus name (the application id) and its object path ("/" and the id's parts).
    static QString busName();
    static QString objectPath(const QString& applicationID);
    // Exports the object and takes the name; false when either is refused.
    bool registerOn(QDBusConnection connection);
    // Why Open refused: the D-Bus error name and the sentence for the user.
    struct Refusal {
        const char* error;
        QString message;
    };
    // Opens a tab for the URI list; the refusal, or none when the tab opened.
    std::optional<Refusal> openFolder(const QStringList& uris);

    // A desktop action of this object: runs, answering the sentence for the user when it failed.
    using Action = std::function<std::optional<QString>()>;
    void registerAction(const QString& name, Action action);
    // The action goes: activating it is refused from now on.
    void unregisterAction(const QString& name);
    // Runs the named action; the refusal, or none when it ran.
    std::optional<Refusal> activateAction(const QString& name);

  public Q_SLOTS:
    void Activate(const QVariantMap& platformData);
    void Open(const QStringList& uris, const QVariantMap& platformData);
    void ActivateAction(const QString& name, const QVariantList& parameter,
                        const QVariantMap& platformData);

  private:
    const OpenPanes& windows_;
    std::function<bool(const std::string&)> open_;
    std::function<void()> openNewWindow_;
    URLTaker takeURLs_;
    std::map<QString, Action> actions_;
};

}  // namespace Ombry
