// Opens a user file or a URL with the desktop's handler, behind one small interface that the
// application's own text editor will take over. Each answers whether the desktop accepted the
// request; an owner that a test drives holds the one it calls as a hook of its own.
#pragma once

#include <QUrl>
#include <filesystem>

namespace Ombry {

struct UserFileOpener {
    // A text file such as highlights.toml or actions.toml.
    static bool openTextFile(const std::filesystem::path& path);
    static bool openURL(const QUrl& url);
};

}  // namespace Ombry
