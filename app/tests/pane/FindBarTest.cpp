// The find bar's count texts.
#include <gtest/gtest.h>

#include <QLocale>

#include "app/pane/FindBar.h"

using namespace Ombry;
using Status = FindBar::Status;

TEST(FindBar, CountTextsFollowTheStatusInOrder) {
    // The digit grouping in "1,234,567" follows the default locale, so it is fixed here and put
    // back at the end.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    struct Row {
        Status status;
        bool fieldEmpty;
        QString text;
    };
    // "Refine search" wins over everything, even an empty field. The third value says whether
    // counting is finished: if not, 120 reads "120+" and zero reads as an ellipsis instead of "No
    // results".
    const std::vector<Row> rows{
        {{std::nullopt, 0, true, true}, true, "Refine search"},
        {{std::nullopt, 0, true, true}, false, "Refine search"},
        {{std::nullopt, 0, true, false}, true, ""},
        {{3, 120, false, false}, false, "3 of 120+"},
        {{std::nullopt, 7, true, false}, false, QStringLiteral("\u2013 of 7")},
        {{1, 1234567, true, false}, false, "1 of 1,234,567"},
        {{std::nullopt, 0, true, false}, false, "No results"},
        {{std::nullopt, 0, false, false}, false, QStringLiteral("\u2026")},
    };
    for (const auto& row : rows)
        EXPECT_EQ(FindBar::statusText(row.status, row.fieldEmpty), row.text);
    QLocale::setDefault(QLocale::system());
}
