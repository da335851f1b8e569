// The user's home folder as ssh sees it: the passwd entry's home, $HOME only when the entry has
// none. One rule for the configuration reader, the resolver's file list and the launch plans.
#pragma once

#include <string>

namespace OmbryLibrary {

std::string userHome();

}  // namespace OmbryLibrary
