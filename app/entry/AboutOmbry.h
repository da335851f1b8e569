// Help ▸ About Ombry: the version, the licence and the commit this program was built from.
#pragma once

#include <QString>

class QWidget;

namespace Ombry::AboutOmbry {

// The window's text, one line each: what Ombry is, the version, the licence, the commit.
QString text();
// Shown over the parent (the key window), application-modal when there is none.
void show(QWidget* parent);

}  // namespace Ombry::AboutOmbry
