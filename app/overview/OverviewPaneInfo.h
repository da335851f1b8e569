// What the layout overview's search reads of one pane: its name and, when known, its folder, git
// branch, SSH host and running command; and the search itself, which keeps a pane when the
// trimmed query scores in the fuzzy matcher or is contained, ignoring case, in one of those
// texts. A query of any length or with control characters filters without hanging (both tests
// are linear in the texts). Pure, any thread.
#pragma once

#include <QString>
#include <optional>
#include <vector>

#include "OmbryLibrary/library/FuzzyMatcher.h"

namespace Ombry {

class PaneView;

struct OverviewPaneInfo {
    QString name;
    std::optional<QString> folder;
    std::optional<QString> branch;
    std::optional<QString> host;
    std::optional<QString> command;

    bool operator==(const OverviewPaneInfo&) const = default;

    // The present texts among name, folder, branch, host and command, in that order.
    std::vector<QString> searchFields() const;
    // The pane's description now; folder and command are left out of a redacted pane, and the
    // folder of a remote one.
    static OverviewPaneInfo of(PaneView* pane);
};

class OverviewSearch {
  public:
    explicit OverviewSearch(const QString& query);

    // The query without leading and trailing space separators and tabs (line breaks stay).
    static QString trimmed(const QString& query);
    // An empty trimmed query keeps every pane.
    bool isEmpty() const { return trimmed_.isEmpty(); }
    bool matches(const OverviewPaneInfo& pane) const;
    // "3 panes in 1 tab".
    static QString countsSentence(int panes, int tabs);

  private:
    QString trimmed_;
    QString folded_;
    OmbryLibrary::FuzzyMatcher::Query fuzzy_;
};

}  // namespace Ombry
