// One line of the SSH hosts list: the environment badge (when the environment has one), the
// title over the subtitle (when not empty, elided in the middle), and the tags joined by " · "
// at the right edge. Drawn by the list's delegate; spoken as one element.
#pragma once

#include <QFont>
#include <QRect>
#include <QSize>
#include <QString>

#include "OmbryLibrary/ssh/RemoteHostCatalog.h"

class QPainter;
class QPalette;

namespace Ombry {

struct HostRow {
    OmbryLibrary::RemoteHostCatalog::Row row;

    static constexpr int spacing = 8;
    static constexpr int badgePaddingX = 4;
    static constexpr int badgePaddingY = 1;
    static constexpr int badgeRadius = 3;
    static constexpr int lineSpacing = 1;
    static constexpr int verticalPadding = 4;

    // Empty when the environment has no badge or no colour.
    QString badgeText() const;
    QString title() const;
    QString subtitle() const;
    // Empty without tags.
    QString tagLine() const;
    // Title, subtitle, badge and tags in one sentence for accessibility.
    QString accessibleText() const;

    QSize sizeHint(const QFont& font) const;
    void paint(QPainter& painter, const QRect& rect, const QPalette& palette, bool selected) const;
};

}  // namespace Ombry
