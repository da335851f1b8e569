// Whether link text from the terminal may be opened at once, needs the user's confirmation, or
// is no link at all. Program output chooses this text, so anything unusual asks first: only the
// web and mail schemes and files on this machine open directly.
#pragma once

#include <QString>
#include <QStringList>
#include <QUrl>
#include <optional>

namespace TermView::LinkPolicy {

// Opened without asking (compared lowercased).
const QStringList& safeSchemes();

struct Decision {
    QUrl url;  // with its scheme lowercased
    QString scheme;
    bool needsConfirmation = true;
};

// None when the text does not parse as a URL, has no scheme, or holds control characters.
// `hostName` is this machine's name (a file URL naming it is local).
std::optional<Decision> decide(const QString& text, const QString& hostName);

}  // namespace TermView::LinkPolicy
