// Where the files shared with the command-line tool live, and the private folders they need.
#pragma once

#include <filesystem>

namespace OmbryLibrary::AgentFiles {

// $HOME when it is an absolute path, else the passwd entry's home folder.
std::filesystem::path homeFolder();
// The application's data folder: $XDG_DATA_HOME/ombry when that is absolute, else
// home/.local/share/ombry.
std::filesystem::path dataFolder();
// Makes the folder and its missing parents, each new one with permissions 0700 (existing ones are
// left as they are). False when a component cannot be made or is not a folder.
bool makePrivateFolders(const std::filesystem::path& folder);

}  // namespace OmbryLibrary::AgentFiles
