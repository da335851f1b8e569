// A one-line label that gives way to its neighbours: it may be narrower than its text and then
// draws the text shortened with an ellipsis (at the end, the start or the middle) instead of
// cutting it off. It says so through the "ombry.truncates" property, for the window checks.
#pragma once

#include <QLabel>
#include <QPainter>

namespace Ombry {

class ElidedLabel final : public QLabel {
  public:
    explicit ElidedLabel(const QString& text, Qt::TextElideMode mode, QWidget* parent = nullptr)
        : QLabel(text, parent), mode_(mode) {
        setProperty("ombry.truncates", true);
    }
    QSize minimumSizeHint() const override { return {0, QLabel::minimumSizeHint().height()}; }
    // What it draws at its width now.
    QString shownText() const {
        return fontMetrics().elidedText(text(), mode_, contentsRect().width());
    }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setPen(palette().color(foregroundRole()));
        painter.drawText(contentsRect(), Qt::AlignLeft | Qt::AlignVCenter, shownText());
    }

  private:
    Qt::TextElideMode mode_;
};

}  // namespace Ombry
