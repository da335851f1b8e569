// The application's launch services with the settings file in place: the configuration starts
// (first-run migration, load, apply, watch) at its launch step; the other services are not part
// of this build yet.
#pragma once

#include "app/entry/AppServices.h"
#include "app/settings/AppConfiguration.h"

namespace Ombry {

class ConfigurationAppServices final : public AbsentAppServices {
  public:
    void startConfiguration() override { AppConfiguration::shared().start(); }
};

}  // namespace Ombry
