// The checks of a file manager's folder URL.
#include "app/desktop/FolderSelection.h"

#include <QUrl>
#include <filesystem>
#include <system_error>

namespace Ombry::FolderSelection {

// Narrows a URI list to one existing local folder, giving up at the first check that fails and
// never saying which one it was.
std::optional<std::string> folderPath(const QStringList& uris) {
    if (uris.size() != 1) return std::nullopt;
    const QByteArray text = uris.front().toUtf8();
    // The limit counts UTF-8 bytes, not characters, and is applied before the URL is parsed.
    if (std::size_t(text.size()) > maximumURLBytes) return std::nullopt;
    const QUrl url(uris.front(), QUrl::StrictMode);
    if (!url.isValid() || url.scheme() != QStringLiteral("file")) return std::nullopt;
    const QString host = url.host();
    if (!host.isEmpty() && host != QStringLiteral("localhost")) return std::nullopt;
    // A port of -1 is Qt's value for no port given.
    if (!url.userName().isEmpty() || !url.password().isEmpty() || url.port() != -1 ||
        url.hasQuery() || url.hasFragment())
        return std::nullopt;
    // The path decoded once, from its percent-encoded form, so "%00" becomes a NUL.
    const QByteArray decoded =
        QByteArray::fromPercentEncoding(url.path(QUrl::FullyEncoded).toLatin1());
    // A NUL would end the path early in the system calls, so a different folder than the text
    // names could be tested and opened.
    if (!decoded.startsWith('/') || decoded.contains('\0')) return std::nullopt;
    std::string path = decoded.toStdString();
    std::error_code error;
    // The overload with an error code does not throw: a missing or unreadable path simply counts
    // as no folder.
    if (!std::filesystem::is_directory(path, error)) return std::nullopt;
    return path;
}

}  // namespace Ombry::FolderSelection
