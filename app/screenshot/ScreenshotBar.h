// The strip over the top of a pane in screenshot mode: the mode's name, an Options button that
// opens a popover with the capture settings (neutral prompts, the Redact and Style menus, Show
// All, the hide-matching field and a hint), an Export menu and Done. It owns the current
// redaction and style and reports every change through its callbacks; it never touches the
// terminal or the defaults itself. Main thread only.
#pragma once

#include <QFrame>
#include <QString>
#include <functional>
#include <optional>
#include <utility>

#include "app/screenshot/ScreenshotStyle.h"
#include "privacy/redaction/ScreenshotRedaction.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QToolButton;

namespace Ombry {

class ScreenshotBar final : public QFrame {
    Q_OBJECT
  public:
    static constexpr int barHeight = 36;
    static constexpr int initialWidth = 600;
    // Narrower than this, the mode's name is hidden.
    static constexpr int modeNameWidth = 390;
    // Narrower than this, the three buttons show only their symbols.
    static constexpr int titledButtonsWidth = 290;
    static constexpr int popoverWidth = 350;
    static constexpr int popoverHeight = 156;

    // Redact menu tags.
    enum RedactTag { secretsTag = 1, identityTag = 2, networkTag = 3, emailsTag = 4, wordsTag = 5 };
    // Style menu tags: the backgrounds use their raw order 0...4.
    enum StyleTag { frameTag = -1, shadowTag = -2 };

    ScreenshotBar(bool anonymize, TermPrivacy::ScreenshotRedaction redaction, ScreenshotStyle style,
                  QWidget* parent = nullptr);

    std::function<void(bool)> onAnonymize;
    std::function<void(const QString&)> onHideMatching;
    std::function<void()> onShowAll;
    std::function<void()> onCopy;
    std::function<void()> onSave;
    std::function<void()> onDone;
    std::function<void(const TermPrivacy::ScreenshotRedaction&)> onRedaction;
    std::function<void(const ScreenshotStyle&)> onStyle;
    std::function<void(ScreenshotTextFormat)> onCopyText;

    // A custom words sheet: the edited text, or none when cancelled.
    using WordsPrompt = std::function<std::optional<QString>(QWidget* bar, const QString& current)>;
    // Asks for the custom words; a dialog over the bar's window by default.
    void setCustomWordsPrompt(WordsPrompt prompt) { customWordsPrompt_ = std::move(prompt); }
    // The custom words text split at commas, pieces trimmed, empty ones dropped.
    static std::vector<std::string> wordsFrom(const QString& text);
    // "Redact" or "Redact (n)" with the count of active categories.
    static QString redactTitle(const TermPrivacy::ScreenshotRedaction& redaction);

    void updateHiddenCount(std::int64_t count);
    void setExportEnabled(bool enabled);
    bool exportEnabled() const;
    void toggleOptions();
    void closeOptions();
    bool optionsShown() const;

    const TermPrivacy::ScreenshotRedaction& redaction() const { return redaction_; }
    const ScreenshotStyle& style() const { return style_; }

    // ---- The controls, for the pane and for tests ----
    QLabel* modeLabel() const { return mode_; }
    QToolButton* optionsButton() const { return options_; }
    QToolButton* exportButton() const { return export_; }
    QToolButton* doneButton() const { return done_; }
    QToolButton* redactButton() const { return redact_; }
    QToolButton* styleButton() const { return stylePopup_; }
    QPushButton* showAllButton() const { return showAll_; }
    QCheckBox* anonymizeBox() const { return anonymize_; }
    QLineEdit* filterField() const { return filter_; }
    QFrame* popover() const { return settings_; }

    // The menus' actions, as a person chooses them.
    void redactChanged(int tag);
    void styleChanged(int tag);
    void copyText(const QString& format);
    void hideMatching();

  protected:
    void resizeEvent(QResizeEvent* event) override;

  private:
    // The dialog asking for the custom words, over the bar's window.
    static std::optional<QString> wordsDialog(QWidget* bar, const QString& current);
    void rebuildRedactMenu();
    void rebuildStyleMenu();
    void adaptToWidth();

    TermPrivacy::ScreenshotRedaction redaction_;
    ScreenshotStyle style_;
    QLabel* mode_;
    QToolButton* options_;
    QToolButton* export_;
    QToolButton* done_;
    QFrame* settings_;
    QToolButton* redact_;
    QToolButton* stylePopup_;
    QLabel* hint_;
    QCheckBox* anonymize_;
    QLineEdit* filter_;
    QPushButton* showAll_;
    std::optional<bool> iconsOnly_;
    WordsPrompt customWordsPrompt_ = wordsDialog;
};

}  // namespace Ombry
