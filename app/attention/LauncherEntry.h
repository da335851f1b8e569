// The desktop launcher's progress and attention count for this application: the launcher-entry
// signal
// (com.canonical.Unity.LauncherEntry.Update) on a D-Bus connection, naming the application by
// its desktop id. Desktops without a listener ignore it. Main thread.
#pragma once

#include <QDBusConnection>
#include <QString>
#include <cstdint>
#include <optional>

#include "TermSession/session/SessionEvent.h"

namespace Ombry {

class LauncherEntry final {
  public:
    static constexpr const char* interface = "com.canonical.Unity.LauncherEntry";
    static constexpr const char* signal = "Update";
    static constexpr const char* objectPath = "/com/vareklab/ombry/launcherentry";

    // What the launcher shows. The signal has no indeterminate or error form: indeterminate and
    // paused show no bar, an error asks for attention.
    struct Update {
        double progress = 0;  // 0 through 1, meaningful while visible
        bool progressVisible = false;
        bool urgent = false;
        std::int64_t count = 0;  // the panes that need attention, shown while above zero
        bool countVisible = false;
        friend bool operator==(const Update&, const Update&) = default;
    };

    // The update for the summary of all panes (none: no pane reports progress).
    static Update update(const std::optional<TermSession::ProgressState>& summary);
    // "application://" followed by the desktop id (the bundle identifier and ".desktop").
    static QString applicationURI();

    LauncherEntry(QDBusConnection connection, QString applicationURI);
    // False when the connection refused the signal (no bus, say).
    bool send(const Update& update);

  private:
    QDBusConnection connection_;
    QString applicationURI_;
};

}  // namespace Ombry
