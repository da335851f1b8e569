#pragma once

#include <QWidget>

namespace Ombry {

// The ready-made cover: the window's background over the whole scene with a padlock in the
// middle. No text, no control; nothing of it is offered to accessibility.
class PrivacyCover final : public QWidget {
  public:
    explicit PrivacyCover(QWidget* parent = nullptr);

  protected:
    void paintEvent(QPaintEvent* event) override;
};

}  // namespace Ombry
