// The small box that shows the input method's uncommitted text on the cursor cell: underlined,
// its selection highlighted, bullets instead of the text while input is concealed. It never
// takes the keyboard and lets the mouse through to the terminal view.
#pragma once

#include <QRectF>
#include <QTextEdit>

#include "TermView/input/InputComposition.h"

namespace TermView {

class CompositionOverlay final : public QTextEdit {
    Q_OBJECT

  public:
    static constexpr const char* label = "Input composition";
    static constexpr const char* concealedLabel = "Hidden input composition";
    static constexpr double horizontalInset = 3;
    static constexpr double verticalInset = 1;
    // The overlay grows to at most this many cells high and scrolls beyond.
    static constexpr double maximumCellsHigh = 4;

    explicit CompositionOverlay(QWidget* parent);

    bool isConcealed() const { return concealed_; }
    // What the overlay shows now (bullets while concealed).
    QString shownText() const { return toPlainText(); }
    // Lays the overlay out at the anchor (the cursor cell) inside the bounds, in view points.
    void configure(const QString& text, TextRange selection, bool concealed, double fontSize,
                   const QRectF& anchor, const QRectF& bounds);
    void clearAndHide();

  private:
    bool concealed_ = false;
};

}  // namespace TermView
