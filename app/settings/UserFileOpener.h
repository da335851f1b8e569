// Opens a user file or a URL with the desktop's handler, behind one small interface that the
// application's own text editor will take over. Both are replaceable for tests; each answers
// whether the desktop accepted the request.
#pragma once

#include <QUrl>
#include <filesystem>
#include <functional>

namespace Ombry {

struct UserFileOpener {
    // A text file such as highlights.toml or actions.toml.
    static std::function<bool(const std::filesystem::path&)>& openTextFile();
    static std::function<bool(const QUrl&)>& openURL();
};

}  // namespace Ombry
