// A small rounded patch of one colour, 18 by 14 points, outlined in the separator colour.
#pragma once

#include <QColor>
#include <QWidget>

namespace Ombry {

class Swatch final : public QWidget {
  public:
    static constexpr int width = 18;
    static constexpr int height = 14;
    static constexpr double cornerRadius = 3;

    explicit Swatch(QColor fill, QWidget* parent = nullptr);
    QColor fill() const { return fill_; }
    QSize sizeHint() const override { return {width, height}; }

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    QColor fill_;
};

}  // namespace Ombry
