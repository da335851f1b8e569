// The saved-command editor: title, command template, abbreviation, tags and notes over a working
// copy of the command; "Save" (Command-Return) is offered only while the template holds more
// than blanks and the title holds nothing that would not show as itself (the sentence under the
// title says what). The library view stores the result or keeps the editor open with its failure.
#pragma once

#include <QWidget>

#include "OmbryLibrary/library/CommandEditorForm.h"

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace OmbryLibrary {
class LibraryView;
}

namespace Ombry {

class LibraryCommandEditor final : public QWidget {
    Q_OBJECT
  public:
    static constexpr int templateLines = 4;
    static constexpr int notesLines = 3;

    LibraryCommandEditor(OmbryLibrary::LibraryView& view, OmbryLibrary::SavedCommand command,
                         QWidget* parent);

    const OmbryLibrary::CommandEditorForm& form() const { return form_; }
    // Hands the built command to the view; nothing while Save is disabled.
    void save();
    void focusFirstField();

  private:
    void updateSave();

    OmbryLibrary::LibraryView& view_;
    OmbryLibrary::CommandEditorForm form_;
    QLineEdit* title_;
    QLabel* titleProblem_;
    QPlainTextEdit* template_;
    QPushButton* save_;
};

}  // namespace Ombry
