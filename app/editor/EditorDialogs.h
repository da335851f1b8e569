// Every question and alert of the text editor windows goes through one presenter, the one their
// EditorWindows hold, so tests can answer them. The standard one asks with message boxes: window-modal for a window's own
// questions, application-modal for the encoding and quit questions.
#pragma once

#include <QString>
#include <QWidget>
#include <optional>

namespace Ombry {

class EditorDialogs {
  public:
    enum class SaveAnswer { save, cancel, dontSave };

    virtual ~EditorDialogs() = default;

    // "Choose the file encoding": true for "Open as ISO Latin-1".
    virtual bool openAsLatin1();
    // A save question (closing or quitting); window is null for an application-modal one.
    virtual SaveAnswer askToSave(QWidget* window, const QString& message,
                                 const QString& informative);
    // A failed save: true for "Save a Copy…", false for "Keep Editing".
    virtual bool offerCopy(QWidget* window, const QString& title, const QString& informative);
    // The destination of a copy (a non-native file dialog), or nothing when cancelled.
    virtual std::optional<QString> chooseCopy(QWidget* window, const QString& folder,
                                              const QString& proposedName);
    // A plain alert on the window.
    virtual void alert(QWidget* window, const QString& message, const QString& informative);
};

}  // namespace Ombry
