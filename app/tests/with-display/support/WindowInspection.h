// What the gallery checks in a shown window, sheet, popover or menu: controls inside their
// container and clear of their siblings, label and button texts that fit, no text that Qt turned
// into a mnemonic, a picture that is not a single colour (read from the screen and from the
// window itself), keyboard focus inside the window and a default button that answers Return.
// Each check answers the faults it found, one sentence each.
#pragma once

#include <QImage>
#include <QString>
#include <string>
#include <vector>

class QMenu;
class QWidget;

namespace Ombry::Testing {

// A text shown in a button, a menu row or a tab: a single "&" (not "&&") that Qt draws as an
// underlined letter, or a literal "_" of a mnemonic written the other way.
bool showsMnemonic(const QString& text);

// The window's pixels as the X server holds them (what a person sees), not a repaint: read from
// the root window over the window's place, and from its top-level window's own (a null picture
// when that cannot be read).
QImage screenPixels(QWidget& window);
QImage ownPixels(QWidget& window);
// Every pixel the same colour; or nearly every pixel black (an unpainted window).
bool isSingleColour(const QImage& picture);
bool isMostlyBlack(const QImage& picture);

// The layout and text checks of a window or popover and everything in it.
std::vector<std::string> inspectLayout(QWidget& window);
// The rows of a menu (and its submenus' titles): mnemonics.
std::vector<std::string> inspectMenuTexts(QMenu& menu);
// Keyboard focus lies in the window.
std::vector<std::string> inspectFocus(QWidget& window);
// A dialog's default button, when it has an enabled one and the focus is not in a multi-line
// field, is pressed by Return. Presses it: the dialog usually closes.
std::vector<std::string> inspectReturnKey(QWidget& window);

// "Ombry::FilesWindow 'Files'": the class and title, for the gallery's list.
std::string describe(QWidget& window);

}  // namespace Ombry::Testing
