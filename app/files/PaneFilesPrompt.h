// A terminal pane as the Files actions type into it: its prompt state, its abbreviation
// expander, the paste of its terminal surface, and raising its window with the focus on it.
#pragma once

#include <QPointer>

#include "OmbryLibrary/files/FilesPrompt.h"
#include "app/pane/PaneView.h"

namespace Ombry {

class PaneFilesPrompt final : public OmbryLibrary::FilesPrompt {
  public:
    explicit PaneFilesPrompt(PaneView* pane) : pane_(pane) {}

    bool atPrompt() const override;
    void interruptExpander() override;
    void paste(const std::string& text) override;
    void bringToFront() override;

  private:
    QPointer<PaneView> pane_;
};

}  // namespace Ombry
