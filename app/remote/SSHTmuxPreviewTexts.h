// The tmux preview's texts: the English text looked up in the "TmuxPreview" table.
#pragma once

#include <QCoreApplication>
#include <QString>

namespace Ombry::SSHTmuxPreviewTexts {

inline constexpr const char* table = "TmuxPreview";

inline QString localized(const char* english) {
    return QCoreApplication::translate(table, english);
}

}  // namespace Ombry::SSHTmuxPreviewTexts
