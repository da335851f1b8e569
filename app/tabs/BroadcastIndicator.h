// What a pane shows while the tab broadcasts input to it: a 2-point border around the pane and a
// small "Broadcast" badge in its top-right corner. A child of the pane that follows its size and
// lets every pointer event through. Main thread only.
#pragma once

#include <QWidget>

class QLabel;

namespace Ombry {

class BroadcastIndicator final : public QWidget {
    Q_OBJECT
  public:
    static constexpr int borderWidth = 2;

    // Shows or removes the pane's indicator.
    static void setShown(QWidget* pane, bool shown);
    // The pane's indicator, or null.
    static BroadcastIndicator* of(QWidget* pane);

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

  private:
    explicit BroadcastIndicator(QWidget* pane);
    void follow();

    QLabel* badge_;
};

}  // namespace Ombry
