// The About window's text and the window.
#include "app/entry/AboutOmbry.h"

#include <QCoreApplication>
#include <QMessageBox>

#include "app/entry/BuildIdentity.h"
#include "app/entry/ProgramUsage.h"

#ifndef OMBRY_LICENCE
// Stands in only when the build defines no licence text of its own.
#define OMBRY_LICENCE "All rights reserved."
#endif

namespace Ombry::AboutOmbry {
namespace {

// Looks the text up in the "About" context; with no translation installed, Qt returns the source
// text unchanged.
QString aboutText(const char* text) {
    return QCoreApplication::translate("About", text);
}

}  // namespace

QString text() {
    // The version has to stay the first line, since show cuts that line off by position.
    return QStringList{
        QString::fromUtf8(ProgramUsage::versionLine().c_str()),
        aboutText("A GPU-drawn terminal for Linux."),
        aboutText("Licence: %1").arg(QString::fromUtf8(OMBRY_LICENCE)),
        aboutText("Built from commit %1").arg(QString::fromUtf8(buildCommit())),
    }
        .join(QLatin1Char('\n'));
}

void show(QWidget* parent) {
    QMessageBox about(parent);
    about.setWindowTitle(aboutText("About Ombry"));
    about.setIcon(QMessageBox::Information);
    about.setText(QString::fromUtf8(ProgramUsage::versionLine().c_str()));
    // Sections count from 0, so starting at 1 drops the version, which the main text above already
    // shows.
    about.setInformativeText(text().section(QLatin1Char('\n'), 1));
    about.setTextInteractionFlags(Qt::TextSelectableByMouse);
    about.setStandardButtons(QMessageBox::Ok);
    about.exec();
}

}  // namespace Ombry::AboutOmbry
