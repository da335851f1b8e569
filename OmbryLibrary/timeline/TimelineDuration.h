// A command's duration as the timeline's footer writes it: "250 ms", "12.3 s", "1 min 01 s",
// "1.0 h".
#pragma once

#include <string>

namespace OmbryLibrary {

std::string timelineDurationText(double seconds);

}  // namespace OmbryLibrary
