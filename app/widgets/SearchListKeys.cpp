// The keys of a search field over a list of results.
#include "app/widgets/SearchListKeys.h"

#include <QKeyEvent>

namespace Ombry {

bool handleSearchListKey(const QKeyEvent& key, const SearchListActions& actions) {
    switch (key.key()) {
        case Qt::Key_Down:
            actions.moveSelection(1);
            return true;
        case Qt::Key_Up:
            actions.moveSelection(-1);
            return true;
        case Qt::Key_Return:
        case Qt::Key_Enter:
            actions.actOnSelection();
            return true;
        case Qt::Key_Escape:
            actions.dismiss();
            return true;
        default:
            return false;
    }
}

}  // namespace Ombry
