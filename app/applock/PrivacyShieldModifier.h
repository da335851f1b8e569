#pragma once

#include <QObject>

#include "app/applock/SceneCovering.h"

namespace Ombry {

// Covers a window's content without any lock: in the background always, and while the window
// is inactive when asked to. The cover defaults to PrivacyCover.
class PrivacyShieldModifier final : public QObject {
  public:
    PrivacyShieldModifier(QWidget* window, QWidget* content, bool obscureWhenInactive,
                          CoverBuilder cover = {});

    bool isCovered() const { return covering_.isCovered(); }

  private:
    void update();

    bool obscureWhenInactive_;
    SceneCovering covering_;
};

}  // namespace Ombry
