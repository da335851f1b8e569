// Reads the folder a file manager asks a new tab for: exactly one local "file" URL of at most
// 16,384 bytes, with no user, password, port, query or fragment, whose decoded path is absolute,
// holds no NUL and names an existing folder. Anything else gives no folder.
#pragma once

#include <QStringList>
#include <cstddef>
#include <optional>
#include <string>

namespace Ombry::FolderSelection {

inline constexpr std::size_t maximumURLBytes = 16384;
// The refusals, as the requester shows them.
inline constexpr const char* selectOneFolderMessage = "Select one local folder in the file manager.";
inline constexpr const char* couldNotOpenMessage = "Ombry could not open a tab for this folder.";

std::optional<std::string> folderPath(const QStringList& uris);

}  // namespace Ombry::FolderSelection
