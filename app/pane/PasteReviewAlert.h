// The review of a clipboard paste that needs a second look: the text as pasted beside (or above)
// its cleaned version, each shown as the bytes its button sends (a control byte the paste turns
// into a space shows as that space), one paragraph on what was found and on every change, and
// Cancel, "Paste Original" and "Paste Cleaned" (or "Paste at Prompt" for a lone use of
// administrator privileges where the caller may put it on the command line). Shown window-modal
// over the pane's window; it answers with the text to paste, or none. Cancel is the default unless
// the privileges hint shows, so Return and Escape paste nothing. Main thread only.
#pragma once

#include <QDialog>
#include <QSize>
#include <QString>
#include <optional>
#include <string>

#include "OmbryLibrary/paste/PasteReview.h"

class QPushButton;
class QPlainTextEdit;

namespace Ombry {

class PasteReviewAlert final : public QDialog {
    Q_OBJECT
  public:
    static constexpr int primaryTag = 1001;
    static constexpr int secondaryTag = 1002;
    // The available size of a window without a screen.
    static constexpr QSize fallbackAvailableSize{960, 700};
    static constexpr const char* truncationMarker = "\u2026 Preview truncated";

    // preferOriginal: the paste-original command; mayInsertAtPrompt: the caller's decision that
    // a privileges-only text may go on the prompt's command line.
    PasteReviewAlert(const OmbryLibrary::PasteReview& review, bool preferOriginal,
                     bool mayInsertAtPrompt, QSize available, QWidget* parent = nullptr);

    // The text a response gives: the primary or secondary choice, none for anything else.
    std::optional<std::string> chosenText(int response) const;

    // The paragraph under the heading (without the privileges hint).
    static QString explanation(const OmbryLibrary::PasteReview& review);

    // What the alert shows, for the paste path's tests.
    QString heading() const { return heading_; }
    QString explanationShown() const { return explanationShown_; }
    bool hasCleanedText() const { return cleaned_.has_value(); }
    bool primaryIsOriginal() const { return primaryIsOriginal_; }
    bool showsPrivilegesHint() const { return privilegesHint_; }
    bool previewsSideBySide() const { return sideBySide_; }
    int panelWidth() const { return width_; }
    int previewHeight() const { return previewHeight_; }
    QPushButton* cancelButton() const { return cancel_; }
    QPushButton* primaryButton() const { return primary_; }
    QPushButton* secondaryButton() const { return secondary_; }
    QPlainTextEdit* originalPreview() const { return originalPreview_; }
    QPlainTextEdit* cleanedPreview() const { return cleanedPreview_; }

  private:
    QWidget* previewBox(const QString& label, const QString& accessibleName,
                        const std::string& text, int height, QPlainTextEdit** view);
    QWidget* buttonRow();

    std::string original_;
    std::optional<std::string> cleaned_;
    bool primaryIsOriginal_;
    bool privilegesHint_;
    bool sideBySide_ = false;
    int width_;
    int previewHeight_;
    QString heading_;
    QString explanationShown_;
    QPushButton* cancel_ = nullptr;
    QPushButton* primary_ = nullptr;
    QPushButton* secondary_ = nullptr;
    QPlainTextEdit* originalPreview_ = nullptr;
    QPlainTextEdit* cleanedPreview_ = nullptr;
};

}  // namespace Ombry
