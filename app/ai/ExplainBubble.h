// The hover explanation's bubble: the word's summary from the manual page, one row per option
// of a flag word (orange for a name the page does not document), the warning when the command
// documents no options at all, and a footer naming the page with the "All N options…" button.
// Only the button takes the pointer: presses anywhere else are ignored and reach the terminal
// underneath, so a selection still starts there. Main thread only.
#pragma once

#include <QColor>
#include <QFrame>
#include <QStringList>
#include <functional>

#include "OmbryLibrary/ai/CommandExplainer.h"

class QPushButton;

namespace Ombry {

class ExplainBubble final : public QFrame {
    Q_OBJECT
  public:
    using Explanation = OmbryLibrary::CommandExplainer::Explanation;

    static constexpr int maximumWidth = 440;
    static constexpr int labelWidth = 360;
    static constexpr int cornerRadius = 8;

    // Text colours on the bubble's dark background.
    static QColor primaryColor();
    static QColor secondaryColor();
    static QColor tertiaryColor();
    static QColor warningColor();

    explicit ExplainBubble(const Explanation& explanation);

    // The texts of the rows, top to bottom; a flag row is its name, a tab and its text.
    static QStringList rowTexts(const Explanation& explanation);
    static QString accessibilityText(const Explanation& explanation);
    static QString warningText(const QString& command);
    static QString unknownOptionText(const QString& command);
    static QString allOptionsTitle(std::size_t count);

    // Sets the button's action and shows the button.
    void enableShowAll(std::function<void()> action);
    // The button's action: runs onShowAll when set.
    void showAll();
    QPushButton* allButton() const { return allButton_; }
    // The size the bubble takes: its layout's width up to maximumWidth, the height that width
    // needs.
    QSize fittingSize() const;

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    std::function<void()> onShowAll_;
    QPushButton* allButton_;
};

}  // namespace Ombry
