// A find bar above a plain text view, searching as it is typed: the first match at or after the
// place the search began is selected, every match is marked, Return and Shift+Return (or the
// arrow buttons) step through them with wrap-around, and Escape or "Done" hides the bar and
// gives the view its focus back. Case is ignored. Ctrl+F in the bar's window shows it.
#pragma once

#include <QString>
#include <QWidget>

class QLabel;
class QLineEdit;
class QPlainTextEdit;

namespace Ombry {

class TextFindBar final : public QWidget {
    Q_OBJECT
  public:
    // Marks drawn for at most this many matches; the count still says how many there are.
    static constexpr int maximumMarks = 1000;
    // Matches counted; beyond it the count reads "1000+".
    static constexpr int maximumCounted = 10000;

    // Hidden until presented; Ctrl+F in the parent's window presents it.
    TextFindBar(QPlainTextEdit* view, QWidget* parent);

    // Shows the bar with its field focused and its text selected; searching starts at the
    // view's selection.
    void present();
    // Hides the bar and its marks; the view keeps the found selection and takes the focus.
    void dismiss();
    // Selects the next (or previous) match, wrapping around; false with a beep when none.
    bool findNext(bool forward = true);

    QLineEdit* field() const { return field_; }
    // "2 of 5", "Not found", or empty while the field is.
    QString countText() const;
    int matchCount() const { return matches_; }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void search();
    void refreshMarks();

    QPlainTextEdit* view_;
    QLineEdit* field_;
    QLabel* count_;
    int anchor_ = 0;
    int matches_ = 0;
    int ordinal_ = 0;  // the selected match's place among them, 0 for none
};

}  // namespace Ombry
