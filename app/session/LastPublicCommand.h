// The pane's most recent command that finished while the pane was public, and the one place
// that decides whether the output of a pane's last command may leave the pane (to a model, a
// coding agent or an archive). The record is set when a command-finished event raised and
// delivered under the pane's current public privacy generation arrives, and cleared when the
// pane turns private or the user hides and excludes the last output. Main thread only.
#pragma once

#include <QObject>
#include <optional>
#include <string>
#include <utility>

#include "TermSession/session/CommandLog.h"

class QWidget;

namespace Ombry {

class PaneControls;

class LastPublicCommand final : public QObject {
    Q_OBJECT
  public:
    using Entry = TermSession::CommandLog::Entry;

    // The pane's record (a child of its widget), made on first use.
    static LastPublicCommand& of(PaneControls& pane);
    // The pane's record; none before a command was recorded.
    static const LastPublicCommand* find(PaneControls& pane);

    const std::optional<Entry>& entry() const { return entry_; }
    void record(const Entry& entry) { entry_ = entry; }
    void clear() { entry_.reset(); }

  private:
    explicit LastPublicCommand(QWidget& pane);
    std::optional<Entry> entry_;
};

// The last command and its output (empty when the engine gives no text) when: it is the pane's
// last public command and still the log's last entry, the user did not exclude it, the public
// output record promoted it, it was not typed with a leading space or tab, and it finished.
std::optional<std::pair<TermSession::CommandLog::Entry, std::string>> lastPublicCommandOutput(
    PaneControls& pane);

}  // namespace Ombry
