// The shortcuts tab: the menu's shortcut groups that match the search text, in menu order, in a
// scrolling grid of columns at least 300 points wide; each group a caption and one row per entry
// with its keys on a key cap. Read-only.
#pragma once

#include <QScrollArea>
#include <vector>

#include "OmbryLibrary/library/LibraryContext.h"

namespace Ombry {

class LibraryShortcutsView final : public QScrollArea {
    Q_OBJECT
  public:
    static constexpr int minimumColumnWidth = 300;
    static constexpr int padding = 16;

    explicit LibraryShortcutsView(QWidget* parent);

    void showGroups(const std::vector<OmbryLibrary::LibraryContext::ShortcutGroup>& groups);
    // Entries shown now (tests).
    int entryCount() const { return entries_; }

  protected:
    void resizeEvent(QResizeEvent* event) override;

  private:
    int columnCount() const;
    void build();

    std::vector<OmbryLibrary::LibraryContext::ShortcutGroup> groups_;
    int entries_ = 0;
    int columns_ = 0;
};

}  // namespace Ombry
