/*
 * Passes the URL to QDesktopServices and returns its answer unchanged.
 */
#include "TermView/links/LinkOpener.h"

#include <QDesktopServices>

namespace TermView {

bool LinkOpener::open(const QUrl& url) {
    return QDesktopServices::openUrl(url);
}

}  // namespace TermView
