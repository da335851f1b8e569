// The library panel's footer: key caps with their labels for the current tab, "Inserted, never
// run", and the Escape hint.
#pragma once

#include <QWidget>

#include "OmbryLibrary/library/LibraryTab.h"

namespace Ombry {

class LibraryKeyHints final : public QWidget {
    Q_OBJECT
  public:
    explicit LibraryKeyHints(QWidget* parent);
    void showTab(OmbryLibrary::LibraryTab tab);

  private:
    OmbryLibrary::LibraryTab shown_ = OmbryLibrary::LibraryTab::shortcuts;
    bool built_ = false;
};

}  // namespace Ombry
