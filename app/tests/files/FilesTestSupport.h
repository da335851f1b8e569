// Support for the Files panel's tests: a model on the Qt main loop with its preview folder in a
// folder of the test's own, desktop services that record instead of acting, and widget lookups.
#pragma once

#include <QCoreApplication>
#include <QToolButton>
#include <QWidget>
#include <memory>
#include <string>
#include <vector>

#include "OmbryLibrary/files/FilesModel.h"
#include "app/files/FilesDesktop.h"
#include "app/tests/support/QtApp.h"

namespace Ombry::Testing {

inline void postToQtLoop(std::function<void()> work) {
    QMetaObject::invokeMethod(QCoreApplication::instance(), std::move(work), Qt::QueuedConnection);
}

// Records what is asked of a desktop (a Files panel's) while it lives, then puts the desktop's
// functions back.
struct RecordingDesktop {
    explicit RecordingDesktop(FilesDesktop& recorded) : desktop(recorded), saved(recorded) {
        desktop.openFile = [this](const std::string& path) { opened.push_back(path); };
        desktop.showInFileManager = [this](const std::string& path, bool isFile) {
            shown.push_back((isFile ? "file " : "folder ") + path);
        };
        desktop.beep = [this] { ++beeps; };
    }
    ~RecordingDesktop() { desktop = saved; }

    FilesDesktop& desktop;
    FilesDesktop saved;
    std::vector<std::string> opened;
    std::vector<std::string> shown;
    int beeps = 0;
};

// The tool button of a widget with this tooltip; null when there is none.
inline QToolButton* buttonWithTip(QWidget* parent, const QString& tip) {
    for (auto* button : parent->findChildren<QToolButton*>())
        if (button->toolTip() == tip) return button;
    return nullptr;
}

inline QStringList buttonTips(QWidget* parent) {
    QStringList tips;
    for (auto* button : parent->findChildren<QToolButton*>()) tips.push_back(button->toolTip());
    return tips;
}

}  // namespace Ombry::Testing
