// The strip at the left of the editor's text view that shows the number of every visible line,
// right-aligned and centred on the line's first row (a wrapped line shows its number once).
#pragma once

#include <QPointer>
#include <QWidget>

namespace Ombry {

class EditorTextView;

class LineNumberRuler final : public QWidget {
  public:
    static constexpr int thickness = 44;
    // The gap between a number and the ruler's right edge.
    static constexpr int rightMargin = 8;
    static constexpr double numberPointSize = 10.5;

    explicit LineNumberRuler(EditorTextView* textView);

    // Marks the ruler for painting.
    void redraw() { update(); }

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    QPointer<EditorTextView> textView_;
};

}  // namespace Ombry
