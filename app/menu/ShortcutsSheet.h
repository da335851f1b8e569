// The sheet listing shortcut groups: a header naming both ways to it, then one cell per group,
// and one for the keys that are no menu row's, each cell in the shorter column, inside a dark
// rounded panel at least 600 points wide. Every row is shown whole: a column is as wide as its
// widest row, the texts of the keys outside the menus wrap, and there are as many columns (two
// to four) as the screen's width has room for, so the sheet stays short. The hints read at 4.5:1
// or more on the panel.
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

    // availableWidth: the screen's, which sets how many columns there are.
    ShortcutsSheet(const std::vector<ShortcutGroup>& groups,
                   const std::vector<ShortcutEntry>& keysOffTheMenus, int availableWidth,
                   QWidget* parent);

  protected:
    void paintEvent(QPaintEvent* event) override;
};

}  // namespace Ombry
