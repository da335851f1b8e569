// What the layout tools (saved layouts, the layouts panel, the layout popover, the save sheet,
// the overview) ask the user and how they refuse: a modal question and the system beep. Each
// window carries a set its tools use and that the windows they make get; a test hands its own.
// Main thread only.
#pragma once

#include <QString>
#include <functional>

class QWidget;

namespace Ombry {

struct LayoutPrompts {
    // Answers true to go on.
    using Question = std::function<bool(QWidget* parent, const QString& message,
                                        const QString& informative, const QString& confirm)>;
    // A modal box over the parent with Cancel (the default) and the confirming button.
    static bool askModally(QWidget* parent, const QString& message, const QString& informative,
                           const QString& confirm);
    static void systemBeep();

    Question question = askModally;
    std::function<void()> beep = systemBeep;
};

}  // namespace Ombry
