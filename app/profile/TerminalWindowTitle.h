// The title a terminal window shows for its pane's title.
#pragma once

#include <QString>

namespace Ombry {

// "Ombry" for an empty title; "[Isolated QA] " before it under the QA profile.
QString terminalWindowTitle(const QString& title);

}  // namespace Ombry
