// Hands a link the user chose to the desktop (browser, mail program, file manager). The view
// decides whether a link may be opened; this only opens. Tests install one that records.
#pragma once

#include <QUrl>

namespace TermView {

class LinkOpener {
  public:
    virtual ~LinkOpener() = default;
    // False when the desktop could not open it.
    virtual bool open(const QUrl& url);
};

}  // namespace TermView
