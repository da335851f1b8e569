// The overview's pane descriptions and its search.
#include "app/overview/OverviewPaneInfo.h"

#include <QDir>
#include <QLocale>

#include "OmbryLibrary/library/LibraryHistoryRow.h"
#include "app/pane/PaneView.h"

namespace Ombry {
namespace {

// Gathers the searchable texts of a pane and tests them against a query. OverviewPaneInfo::of
// takes a snapshot of the pane, searchFields lists the texts that are present, and OverviewSearch
// prepares its query once, trimmed and in lower case, so that matches can be run over many panes.
bool isTrimmedAway(QChar c) {
    return c == QLatin1Char('\t') || c.category() == QChar::Separator_Space;
}

}  // namespace

std::vector<QString> OverviewPaneInfo::searchFields() const {
    std::vector<QString> fields{name};
    for (const auto* field : {&folder, &branch, &host, &command})
        if (*field) fields.push_back(**field);
    return fields;
}

OverviewPaneInfo OverviewPaneInfo::of(PaneView* pane) {
    const PaneTitleInfo info = pane->titleInfo(PaneView::Clock::now());
    OverviewPaneInfo out{info.name, std::nullopt, info.branch, info.host, std::nullopt};
    // A redacted pane leaves here with its name, branch and host, so it can still be found by
    // those.
    if (info.redacted) return out;
    const TermMux::PaneSession& session = pane->session();
    if (!session.remote())
        if (auto folder = session.currentDirectory())
            out.folder = QString::fromStdString(OmbryLibrary::LibraryHistoryRow::abbreviatedPath(
                *folder, QDir::homePath().toStdString()));
    // A command counts as running only when the pane is not at its prompt and the last command has
    // not finished.
    if (!pane->model().atPrompt)
        if (auto last = session.lastCommand(); last && !last->finished)
            out.command = QString::fromStdString(last->command);
    return out;
}

QString OverviewSearch::trimmed(const QString& query) {
    // A query of nothing but spaces moves begin up to end, so the second loop does not run and the
    // result is empty.
    qsizetype begin = 0;
    qsizetype end = query.size();
    while (begin < end && isTrimmedAway(query[begin])) ++begin;
    while (end > begin && isTrimmedAway(query[end - 1])) --end;
    return query.mid(begin, end - begin);
}

// The other two members are built from trimmed_, so it must stay declared before them.
OverviewSearch::OverviewSearch(const QString& query)
    : trimmed_(trimmed(query)),
      folded_(QLocale().toLower(trimmed_)),
      fuzzy_(trimmed_.toStdString()) {}

bool OverviewSearch::matches(const OverviewPaneInfo& pane) const {
    if (isEmpty()) return true;
    // Each text is tested alone, so a query cannot match with one part in the folder and another
    // in the branch.
    for (const QString& field : pane.searchFields()) {
        if (fuzzy_.score(field.toStdString())) return true;
        if (QLocale().toLower(field).contains(folded_)) return true;
    }
    return false;
}

QString OverviewSearch::countsSentence(int panes, int tabs) {
    return QString::number(panes) +
           (panes == 1 ? QStringLiteral(" pane") : QStringLiteral(" panes")) +
           QStringLiteral(" in ") + QString::number(tabs) +
           (tabs == 1 ? QStringLiteral(" tab") : QStringLiteral(" tabs"));
}

}  // namespace Ombry
