// The tint over a pane that stands on a host with a known environment: a border in the
// environment's colour, a badge with its short name in the top right corner and, for
// production, a faint wash. Mouse-transparent; its accessible name says environment and host.
#pragma once

#include <QWidget>

#include "OmbryLibrary/ssh/HostEnvironment.h"

namespace Ombry {

class HostTintOverlay : public QWidget {
    Q_OBJECT
  public:
    static constexpr qreal inset = 1.0;
    static constexpr qreal thinBorder = 1.0;
    static constexpr qreal thickBorder = 2.0;
    static constexpr qreal borderAlpha = 0.9;
    static constexpr qreal washAlpha = 0.05;
    static constexpr int badgeFontPoints = 10;
    static constexpr qreal badgeRightGap = 16.0;  // from the right edge to the text's left, less w
    static constexpr qreal badgeTop = 4.0;
    static constexpr qreal badgePaddingX = 5.0;
    static constexpr qreal badgePaddingY = 2.0;
    static constexpr qreal badgeRadius = 3.0;

    explicit HostTintOverlay(QWidget* parent = nullptr);

    const OmbryLibrary::HostEnvironment& environment() const { return environment_; }
    const QString& host() const { return host_; }
    void setEnvironment(OmbryLibrary::HostEnvironment environment);
    void setHost(QString host);
    void updateAccessibility();

  protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    OmbryLibrary::HostEnvironment environment_;
    QString host_;
};

}  // namespace Ombry
