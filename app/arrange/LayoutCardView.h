// One pane's card in arrange mode: its live thumbnail, its name, a detail line (folder, git
// branch, SSH host, running command with its time) and its colour dot. It shows whether its
// pane is selected or grabbed, hands clicks and accessibility presses to arrange mode and speaks
// for the pane. It knows nothing of layouts: arrange mode sets its frame, flags, place
// description, callbacks and thumbnail. Main thread only.
//
// Invariants: the look changes only through applyAppearance() and refresh(); the card holds its
// pane weakly, and with the pane gone refresh() does nothing and the label is empty.
#pragma once

#include <QImage>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <optional>

#include "TermSession/session/CommandLog.h"
#include "app/arrange/DisplayAccessibility.h"
#include "app/widgets/AccessibilityAction.h"

class QLabel;

namespace Ombry {

class PaneView;

class LayoutCardView final : public QWidget {
    Q_OBJECT
  public:
    // The look that follows from the two flags and the reduce-motion setting.
    struct Appearance {
        int borderWidth = 1;
        bool accentBorder = false;
        double shadowOpacity = 0;
        double rotation = 0;  // radians
        double scale = 1;
        bool operator==(const Appearance&) const = default;
    };
    static constexpr double cornerRadius = 10;
    static constexpr double captionHeight = 46;
    static constexpr double imageInset = 4;
    static constexpr double liftRotation = -0.02;
    static constexpr double liftScale = 1.03;
    static constexpr double liftShadowOpacity = 0.6;
    static constexpr double plateAlpha = 0.65;
    static constexpr double contrastPlateAlpha = 0.9;

    // Drawn as the display accessibility settings ask (less motion, more contrast).
    LayoutCardView(PaneView* pane, DisplayAccessibility accessibility, QWidget* parent = nullptr);

    PaneView* pane() const { return pane_; }

    // Called on a press (clickCount 2 for a double click) and by an accessibility press
    // without onAccessibilityPress.
    std::function<void(LayoutCardView&, int clickCount)> onClick;
    std::function<bool()> onAccessibilityPress;
    std::function<AccessibilityActions()> arrangeActions;
    QString placeDescription;
    bool isSelected = false;
    bool isGrabbed = false;

    static Appearance appearanceFor(bool selected, bool grabbed, bool reduceMotion);
    // Border, shadow, lift and the accessibility selected state from the two flags.
    void applyAppearance();
    const Appearance& appearance() const { return appearance_; }
    // Name, detail line and dot from the pane's current title information.
    void refresh();
    // The entry's command while it has no finish time.
    static std::optional<QString> runningCommand(const TermSession::CommandLog::Entry& entry);

    // The thumbnail; none clears it (the background and caption plate remain).
    void setThumbnail(std::optional<QImage> image);
    const std::optional<QImage>& thumbnail() const { return thumbnail_; }

    // The whole texts; the labels show them cut at their width.
    const QString& nameText() const { return nameText_; }
    const QString& detailText() const { return detailText_; }
    QLabel* nameLabel() const { return name_; }
    QLabel* detailLabel() const { return detail_; }
    QWidget* dot() const { return dot_; }

    // Title information spoken, the place, then "grabbed" or "selected"; empty without a pane.
    QString accessibilityLabel() const;
    AccessibilityActions accessibilityActions() const;
    // onAccessibilityPress when set; otherwise a synthesised single click, and true.
    bool accessibilityPress();

  protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

  private:
    void placeLabels();

    QPointer<PaneView> pane_;
    const DisplayAccessibility accessibility_;
    QLabel* name_;
    QLabel* detail_;
    QWidget* dot_;
    QString nameText_;
    QString detailText_;
    std::optional<QImage> thumbnail_;
    Appearance appearance_;
};

// Installs the accessibility factory of the layout tools' views; once per program, idempotent.
void installArrangeAccessibility();

}  // namespace Ombry
