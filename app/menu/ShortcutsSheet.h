// The sheet listing shortcut groups: a header naming both ways to it, then one cell per group
// in columns at least 250 points wide, each group in the shorter column, inside a dark rounded
// panel 600 points wide, or wider when a row's title and keys need it.
#pragma once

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

    ShortcutsSheet(const std::vector<ShortcutGroup>& groups, QWidget* parent);

  protected:
    void paintEvent(QPaintEvent* event) override;
};

}  // namespace Ombry
