/*
 * Sorts link text into no link, open directly or ask first, by checking the raw text, then the
 * strict parse, then the scheme and host.
 */
#include "TermView/links/LinkPolicy.h"

namespace TermView::LinkPolicy {
namespace {

bool hasControlCharacter(const QString& text) {
    for (const QChar c : text) {
        const char16_t unit = c.unicode();
        // Covers the C0 range, DEL and the C1 range.
        if (unit < 0x20 || (unit >= 0x7f && unit <= 0x9f)) return true;
    }
    return false;
}

bool isLocalFile(const QUrl& url, const QString& hostName) {
    const QString host = url.host();
    // A file URL without a host is local; an empty hostName matches nothing by itself.
    return host.isEmpty() || host.compare("localhost", Qt::CaseInsensitive) == 0 ||
           (!hostName.isEmpty() && host.compare(hostName, Qt::CaseInsensitive) == 0);
}

}  // namespace

const QStringList& safeSchemes() {
    static const QStringList schemes{"http", "https", "mailto", "ftp"};
    return schemes;
}

std::optional<Decision> decide(const QString& text, const QString& hostName) {
    // Must look at the raw text, before parsing can encode or alter such characters.
    if (text.isEmpty() || hasControlCharacter(text)) return std::nullopt;
    QUrl url(text, QUrl::StrictMode);
    if (!url.isValid() || url.scheme().isEmpty()) return std::nullopt;
    const QString scheme = url.scheme().toLower();
    url.setScheme(scheme);
    const bool direct =
        safeSchemes().contains(scheme) || (scheme == "file" && isLocalFile(url, hostName));
    return Decision{url, scheme, !direct};
}

}  // namespace TermView::LinkPolicy
