// A one-line status made of parts joined by "  ·  " that gives way instead of being cut: when
// the whole line does not fit, the first part (a path) shortens its folders in their middle,
// keeping its last component whole; when that is not enough, the parts of the lowest priority go
// (the later of two equal ones first). What shows always fits. Its tool tip is the one given, else
// the whole line while a part is left out.
#pragma once

#include <QLabel>
#include <QString>
#include <vector>

namespace Ombry {

class PriorityStatusLabel final : public QLabel {
  public:
    struct Part {
        QString text;
        // 0: always shown; higher numbers give way sooner.
        int priority = 0;
    };
    static constexpr const char* separator = "  \u00B7  ";

    explicit PriorityStatusLabel(QWidget* parent = nullptr);

    void setParts(std::vector<Part> parts, QString toolTip = {});
    // Every part, joined, whatever shows.
    QString fullText() const;
    QSize minimumSizeHint() const override;
    QSize sizeHint() const override;

  protected:
    void resizeEvent(QResizeEvent* event) override;

  private:
    void fit();

    std::vector<Part> parts_;
    QString toolTip_;
};

}  // namespace Ombry
