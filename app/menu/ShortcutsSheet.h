// The sheet listing shortcut groups: a header naming both ways to it, then one cell per group
// in columns at least 250 points wide, each group in the shorter column, then the keys that are
// no menu row's across the whole width, inside a dark rounded panel 600 points wide, or wider
// when a row needs it. Every row is shown whole: a column is as wide as its widest row, and the
// texts of the keys outside the menus wrap. The hints read at 4.5:1 or more on the panel.
#pragma once

#include <QColor>
#include <QWidget>
#include <vector>

#include "app/menu/ShortcutGroups.h"

namespace Ombry {

class ShortcutsSheet final : public QWidget {
    Q_OBJECT
  public:
    static constexpr int width = 600;
    static constexpr int inset = 20;
    static constexpr int minimumColumnWidth = 250;
    static constexpr int cornerRadius = 18;
    // The panel's fill and the colour of its secondary texts (the hint, the group titles).
    static constexpr QColor fill{36, 36, 36};
    static constexpr QColor secondaryText{184, 184, 184};

    ShortcutsSheet(const std::vector<ShortcutGroup>& groups,
                   const std::vector<ShortcutEntry>& keysOffTheMenus, QWidget* parent);

  protected:
    void paintEvent(QPaintEvent* event) override;
};

}  // namespace Ombry
