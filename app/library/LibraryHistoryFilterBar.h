// The history tab's filter bar (status, "This folder", duration, host when the history holds
// two hosts or more, and the phrase button) and, under it, the phrase editor. Every change goes
// to the library view, which refilters the list.
#pragma once

#include <QWidget>

#include "OmbryLibrary/library/HistoryPhraseEditorForm.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;

namespace OmbryLibrary {
class LibraryView;
}

namespace Ombry {

class LibraryHistoryFilterBar final : public QWidget {
    Q_OBJECT
  public:
    static constexpr int statusWidth = 220;

    LibraryHistoryFilterBar(OmbryLibrary::LibraryView& view, QWidget* parent);

    // Shows the view's filter, hosts and phrase state.
    void refresh();
    void focusPhrase();
    QWidget* phraseEditor() const { return phraseRow_; }

  private:
    void applyPhrase();

    OmbryLibrary::LibraryView& view_;
    OmbryLibrary::HistoryPhraseEditorForm phraseForm_;
    QComboBox* status_;
    QCheckBox* onlyHere_;
    QComboBox* duration_;
    QComboBox* host_;
    QToolButton* phraseButton_;
    QWidget* phraseRow_;
    QLineEdit* phrase_;
    QPushButton* clearPhrase_;
    QPushButton* applyButton_;
    QLabel* invalid_;
};

}  // namespace Ombry
