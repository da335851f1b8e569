// A row of widgets, left to right, that goes on in a new line under the first when the row is
// wider than its widget: every item keeps the width it asks for, so no text is cut. Its height
// follows the width (heightForWidth), which lays it out in the lines that width gives.
#pragma once

#include <QLayout>
#include <QList>

namespace Ombry {

class WrappingRowLayout final : public QLayout {
  public:
    explicit WrappingRowLayout(QWidget* parent, int spacing, int lineSpacing);
    ~WrappingRowLayout() override;

    void addItem(QLayoutItem* item) override;
    int count() const override { return int(items_.size()); }
    QLayoutItem* itemAt(int index) const override { return items_.value(index); }
    QLayoutItem* takeAt(int index) override;
    QSize sizeHint() const override;
    QSize minimumSize() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    void setGeometry(const QRect& rect) override;
    Qt::Orientations expandingDirections() const override { return {}; }

  private:
    // Places the items in lines within the rectangle (only measures when place is false);
    // answers the height they take.
    int arrange(const QRect& rect, bool place) const;

    QList<QLayoutItem*> items_;
    int spacing_;
    int lineSpacing_;
};

}  // namespace Ombry
