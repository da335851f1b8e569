// Screenshot mode's settings in the user defaults: the redaction ("screenshotRedaction") and the
// image style ("screenshotStyle"). The store keeps no dictionaries, so each is kept as the JSON
// text of its dictionary under its key. A missing or malformed value falls back to its defaults
// field by field; identity words and the title are never stored.
#pragma once

#include "app/screenshot/ScreenshotStyle.h"
#include "platform/defaults/UserDefaults.h"
#include "privacy/redaction/ScreenshotRedaction.h"

namespace Ombry::ScreenshotSettings {

inline constexpr const char* redactionKey = "screenshotRedaction";
inline constexpr const char* styleKey = "screenshotStyle";

// With fresh identity words.
TermPrivacy::ScreenshotRedaction loadRedaction(const OmbryDefaults::UserDefaults& defaults);
// The stored fields alone (no identity words).
TermPrivacy::ScreenshotRedaction storedRedaction(const OmbryDefaults::UserDefaults& defaults);
void saveRedaction(OmbryDefaults::UserDefaults& defaults,
                   const TermPrivacy::ScreenshotRedaction& redaction);
ScreenshotStyle loadStyle(const OmbryDefaults::UserDefaults& defaults);
void saveStyle(OmbryDefaults::UserDefaults& defaults, const ScreenshotStyle& style);

}  // namespace Ombry::ScreenshotSettings
