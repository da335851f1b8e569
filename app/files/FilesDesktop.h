// What the Files panel asks of the desktop: opening a file with its default application, showing
// an item in the file manager (FileManager1 ShowItems over D-Bus, else its folder opened), the
// user's Downloads folder, the system beep and the byte-count text. The Files panel holds one
// among its hooks and hands its views what they ask; tests give theirs functions that record.
#pragma once

#include <QString>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace Ombry {

struct FilesDesktop {
    std::function<void(const std::string& path)> openFile;
    // isFile: select the file in its folder; otherwise open the folder itself.
    std::function<void(const std::string& path, bool isFile)> showInFileManager;
    // The Downloads location, else ~/Downloads made with mode 0700; none without either.
    std::function<std::optional<std::string>()> downloadsFolder;
    std::function<void()> beep;

    // This computer's: the default applications, the file manager, the Downloads folder.
    static FilesDesktop system();
};

// Bytes in decimal units ("12.3 kB").
QString byteCountText(std::uint64_t bytes);

}  // namespace Ombry
