// What the session archive actions show and ask besides their sheets: the alert of a failure or
// notice, the delete question and the export's save panel, each the desktop's unless given; and,
// for tests, an observer of every sheet shown and of every export that ended. The archive menu
// actions are made with one and hand it, shared, to each action they perform and to their viewer.
// Main thread only.
#pragma once

#include <QString>
#include <functional>
#include <memory>
#include <optional>

#include "OmbryLibrary/archive/ArchiveTextExport.h"

class QMessageBox;
class QWidget;

namespace Ombry::SessionArchiveActions {

struct ArchivePrompts {
    // An alert of a failure's sentence (message) with an optional informative text; parent may
    // be null.
    using AlertPresenter =
        std::function<void(QWidget* parent, const QString& message, const QString& informative)>;
    // The delete confirmation: true to delete.
    using DeleteQuestion =
        std::function<bool(QWidget* parent, const QString& message, const QString& informative)>;
    // The save panel: the chosen file, or none when cancelled.
    using ExportPanel = std::function<std::optional<QString>(
        QWidget* parent, OmbryLibrary::ArchiveTextExport::Format format,
        const QString& proposedName)>;

    // The desktop's: an application-modal warning opened on the parent's window, deleted on close.
    static void openWarning(QWidget* parent, const QString& message, const QString& informative);
    // The desktop's: an application-modal question whose Return and Escape answer Cancel.
    static bool askToDelete(QWidget* parent, const QString& message, const QString& informative);
    // The desktop's: Qt's own save dialog for the format, proposing the name.
    static std::optional<QString> chooseExportFile(QWidget* parent,
                                                   OmbryLibrary::ArchiveTextExport::Format format,
                                                   const QString& proposedName);

    AlertPresenter alert = openWarning;
    DeleteQuestion confirmDelete = askToDelete;
    ExportPanel exportPanel = chooseExportFile;
    // Called with every review, name and browser sheet just after it was attached to its window.
    std::function<void(QMessageBox&)> sheetShown;
    // Called when an export write ended (after its alert, if any).
    std::function<void(bool succeeded)> exportFinished;
};

// The prompts an action and the callbacks it leaves behind use.
using Prompting = std::shared_ptr<const ArchivePrompts>;

}  // namespace Ombry::SessionArchiveActions
