// The pane's last public command and the check of its shareable output. Each read takes one
// lock of its own (log, output record, engine); callers repeat their own checks later.
#include "app/session/LastPublicCommand.h"

#include <QWidget>

#include "app/session/OmbrySession.h"
#include "app/session/PaneControls.h"

namespace Ombry {

LastPublicCommand::LastPublicCommand(QWidget& pane) : QObject(&pane) {}

LastPublicCommand& LastPublicCommand::of(PaneControls& pane) {
    QWidget& widget = pane.widget();
    if (auto* found = widget.findChild<LastPublicCommand*>(QString(), Qt::FindDirectChildrenOnly))
        return *found;
    return *new LastPublicCommand(widget);
}

const LastPublicCommand* LastPublicCommand::find(PaneControls& pane) {
    return pane.widget().findChild<LastPublicCommand*>(QString(), Qt::FindDirectChildrenOnly);
}

std::optional<std::pair<TermSession::CommandLog::Entry, std::string>> lastPublicCommandOutput(
    PaneControls& pane) {
    const auto* record = LastPublicCommand::find(pane);
    if (!record || !record->entry()) return std::nullopt;
    auto* local = dynamic_cast<OmbrySession*>(&pane.session());
    if (!local) return std::nullopt;
    const auto last = local->history().lastCommand();
    if (last != record->entry()) return std::nullopt;
    const auto& entry = *last;
    const auto& source = *local->publicOutputSource();
    if (source.isExcluded(entry)) return std::nullopt;
    // The output record promotes only a command that ran without hidden input (a password
    // prompt) and not inside an ssh session of the shell.
    const auto promoted = source.state().completed;
    if (!promoted || promoted->entry != entry) return std::nullopt;
    // A leading blank keeps a command out of shared output, as shells keep it out of history.
    if (entry.command.starts_with(' ') || entry.command.starts_with('\t')) return std::nullopt;
    if (!entry.finished) return std::nullopt;
    auto output = local->lastCommandOutput(entry.command);
    return std::pair{entry, output.value_or(std::string())};
}

}  // namespace Ombry
