// The template fill-in: the command's title, one control per field (text, path with "Choose…",
// masked secret, or a choice picker), the preview with secrets masked, the secret notice, and
// "Cancel" and "Insert". Values go to the library view as they are typed; Return in any text
// control inserts.
#pragma once

#include <QLabel>
#include <QWidget>

namespace OmbryLibrary {
class LibraryView;
}

namespace Ombry {

class LibraryFillInForm final : public QWidget {
    Q_OBJECT
  public:
    static constexpr int nameWidth = 110;

    LibraryFillInForm(OmbryLibrary::LibraryView& view, QWidget* parent);

    // Shows the values and preview as the view holds them now.
    void refresh();
    // Gives the first field the keyboard.
    void focusFirstField();

  private:
    OmbryLibrary::LibraryView& view_;
    QLabel* preview_ = nullptr;
    QWidget* firstField_ = nullptr;
};

}  // namespace Ombry
