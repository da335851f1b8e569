// The transparent view a pane drag lays over each tab it touches: the dashed outline of where the
// dragged pane sits, the preview of where it would land (grey when refused) and a label pill on
// the preview. It never takes a click: the panes under it keep working. Only the drag controller
// writes its fields, then asks it to repaint. Main thread only.
#pragma once

#include <QRectF>
#include <QString>
#include <QWidget>
#include <optional>

namespace Ombry {

class DropZoneOverlay final : public QWidget {
    Q_OBJECT
  public:
    static constexpr double placeholderInset = 4;
    static constexpr double placeholderRadius = 8;
    static constexpr double previewInset = 2;
    static constexpr double previewRadius = 6;

    // With stronger outlines and plates when increaseContrast.
    explicit DropZoneOverlay(bool increaseContrast, QWidget* parent = nullptr);

    std::optional<QRectF> placeholder;
    std::optional<QRectF> preview;
    bool refused = false;
    std::optional<QString> label;

    // The label's pill around its text, centred on the inset preview; none without both.
    std::optional<QRectF> labelPill() const;

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    const bool increaseContrast_;
};

}  // namespace Ombry
