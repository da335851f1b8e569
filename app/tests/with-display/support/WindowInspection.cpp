/*
 * Judges a shown widget by reading its pixels back and by measuring what it holds, and reports
 * each fault as a sentence in a list, where an empty list means nothing was found. The pixel
 * readers return 32-bit pictures, or a null one when nothing could be read, and the two blankness
 * tests count a null picture as blank. The layout check recurses through the visible children,
 * measures texts with the widgets' own fonts and compares siblings for overlap. The focus and
 * Return checks depend on the application's current focus widget, so the window has to be shown
 * and active first. The Return check also sends a real key, which may run the dialog's default
 * action, so it belongs after the other checks.
 */
#include "app/tests/with-display/support/WindowInspection.h"

#include <xcb/xcb.h>

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QGroupBox>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QSlider>
#include <QStyle>
#include <QTabBar>
#include <QTest>
#include <QTextDocument>
#include <QTextEdit>
#include <QToolButton>
#include <QWindow>
#include <algorithm>
#include <cstdlib>
#include <map>
#include <memory>

namespace Ombry::Testing {
namespace {

std::string text(const QString& value) {
    return value.toStdString();
}

// Measures texts as they are drawn: "Save && Close" is shown as "Save & Close", and counting both
// ampersands would overstate the width.
QString shownText(QString value) {
    return value.replace(QStringLiteral("&&"), QStringLiteral("&"));
}

// Builds the name used in fault messages from class, object name and text, for example
// QLabel#title "Hosts". The object name is left out when empty, while labels and buttons keep
// their quotes even around an empty text.
std::string nameOf(QWidget& widget) {
    std::string name = widget.metaObject()->className();
    if (!widget.objectName().isEmpty()) name += "#" + text(widget.objectName());
    if (auto* label = qobject_cast<QLabel*>(&widget)) name += " \"" + text(label->text()) + "\"";
    if (auto* button = qobject_cast<QAbstractButton*>(&widget))
        name += " \"" + text(button->text()) + "\"";
    return name;
}

// Leaves the checks judge; containers are walked into.
bool isControl(QWidget* widget) {
    // The casts match subclasses too, so text editors and item views count as controls through
    // QAbstractScrollArea. walk() does not descend into a control, and it compares two siblings
    // only when at least one of them is a control.
    return qobject_cast<QAbstractButton*>(widget) || qobject_cast<QLabel*>(widget) ||
           qobject_cast<QLineEdit*>(widget) || qobject_cast<QComboBox*>(widget) ||
           qobject_cast<QAbstractSpinBox*>(widget) || qobject_cast<QAbstractScrollArea*>(widget) ||
           qobject_cast<QSlider*>(widget) || qobject_cast<QProgressBar*>(widget) ||
           qobject_cast<QTabBar*>(widget);
}

// Drawn over other widgets on purpose: overlays that let clicks through, and those that say so
// (a toast, which a click dismisses).
bool isOverlay(QWidget* widget) {
    // A widget that never set the property yields an invalid variant, which reads as false, so
    // overlays have to opt in.
    return widget->testAttribute(Qt::WA_TransparentForMouseEvents) ||
           widget->property("ombry.overlay").toBool();
}

// Only direct children, since walk() recurses by itself. Child dialogs and popups are windows with
// their own place on the screen, so their geometry says nothing about this parent, and hidden or
// zero-sized children draw nothing that could be cut or overlap.
std::vector<QWidget*> shownChildren(QWidget& parent) {
    std::vector<QWidget*> children;
    for (auto* child : parent.findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        if (!child->isWindow() && child->isVisible() && child->width() > 0 && child->height() > 0)
            children.push_back(child);
    return children;
}

// Plain font metrics would count markup as text, so checkLabel() skips what this accepts. With
// AutoText the format is guessed from the text, by the same Qt function offered for that purpose.
bool isRichText(const QLabel& label) {
    return label.textFormat() == Qt::RichText ||
           (label.textFormat() == Qt::AutoText && Qt::mightBeRichText(label.text()));
}

void checkLabel(QLabel& label, std::vector<std::string>& faults) {
    if (label.text().isEmpty() || isRichText(label)) return;
    // A label that gives way on purpose (a title that truncates) says so.
    if (label.property("ombry.truncates").toBool()) return;
    const QFontMetrics metrics = label.fontMetrics();
    const QRect room = label.contentsRect().adjusted(label.margin(), label.margin(),
                                                     -label.margin(), -label.margin());
    // QLabel treats "&" as a mnemonic marker only when it has a buddy; without one, "&&" is drawn
    // as two characters and is measured that way.
    const QString shown = label.buddy() ? shownText(label.text()) : label.text();
    if (label.wordWrap()) {
        // A wrapped label trades width for height, so only the height at its present width is
        // compared, with one pixel of slack, and the single-line checks below are skipped.
        const int needed = label.heightForWidth(label.width());
        if (needed > label.height() + 1)
            faults.push_back("label " + nameOf(label) + " needs " + std::to_string(needed) +
                             " px of height, has " + std::to_string(label.height()));
        return;
    }
    // The huge rectangle keeps the bounds unconstrained, so this is the natural size of the text,
    // with its explicit line breaks counted in the height.
    const QRect needed =
        metrics.boundingRect(QRect(0, 0, 100000, 100000), Qt::TextExpandTabs, shown);
    // One pixel of slack in width, two in height: with 80 px of room, a text of 81 px passes and
    // one of 82 px is reported. A label too small both ways gets only the width fault.
    if (needed.width() > room.width() + 1)
        faults.push_back("label " + nameOf(label) + " is cut: needs " +
                         std::to_string(needed.width()) + " px, has " +
                         std::to_string(room.width()));
    else if (needed.height() > room.height() + 2)
        faults.push_back("label " + nameOf(label) + " is cut: needs " +
                         std::to_string(needed.height()) + " px of height, has " +
                         std::to_string(room.height()));
}

// Estimates the width the text needs, but the estimate decides only for a button narrower than its
// own size hint. The mnemonic check comes first, so it applies whatever the size.
void checkButton(QAbstractButton& button, std::vector<std::string>& faults) {
    if (showsMnemonic(button.text()))
        faults.push_back("button " + nameOf(button) + " shows a mnemonic");
    if (button.text().isEmpty()) return;
    const QFontMetrics metrics = button.fontMetrics();
    // The widest line counts, not the sum: a button may show several lines.
    int needed = 0;
    for (const auto& line : shownText(button.text()).split(QLatin1Char('\n')))
        needed = std::max(needed, metrics.horizontalAdvance(line));
    // An icon takes width from the text only when it stands next to it, not when it is shown alone
    // or above the text.
    const bool besideIcon =
        !button.icon().isNull() &&
        !(qobject_cast<QToolButton*>(&button) &&
          static_cast<QToolButton&>(button).toolButtonStyle() == Qt::ToolButtonIconOnly) &&
        !(qobject_cast<QToolButton*>(&button) &&
          static_cast<QToolButton&>(button).toolButtonStyle() == Qt::ToolButtonTextUnderIcon);
    if (besideIcon) needed += button.iconSize().width() + 4;
    // A tool button that shows only its icon never draws its text, so the text cannot be cut.
    if (qobject_cast<QToolButton*>(&button) &&
        static_cast<QToolButton&>(button).toolButtonStyle() == Qt::ToolButtonIconOnly &&
        !button.icon().isNull())
        return;
    // Check boxes and radio buttons draw their indicator first.
    if (!qobject_cast<QPushButton*>(&button) && !qobject_cast<QToolButton*>(&button))
        needed += button.style()->pixelMetric(QStyle::PM_IndicatorWidth, nullptr, &button) + 4;
    const int margin = qobject_cast<QPushButton*>(&button)
                           ? button.style()->pixelMetric(QStyle::PM_ButtonMargin, nullptr, &button)
                           : 2;
    // As wide as Qt asks for its content (a style sheet's own padding included): it fits.
    if (button.width() >= button.sizeHint().width()) return;
    // For example, a 70 px text beside a 16 px icon needs 70 + 16 + 4 = 90 px. A push button 92 px
    // wide with a style margin of 6 leaves 86, so it is reported if its size hint is wider than
    // 92.
    if (needed > button.width() - margin)
        faults.push_back("button " + nameOf(button) + " is cut: its text needs " +
                         std::to_string(needed) + " px, has " +
                         std::to_string(button.width() - margin));
}

// A read-only field shows its whole text (a title in a field, selectable): scrolled, its first
// letters would be hidden.
void checkReadOnlyField(QLineEdit& field, std::vector<std::string>& faults) {
    // Editable fields are left out, as they scroll with the cursor while the user types.
    if (!field.isReadOnly() || field.text().isEmpty()) return;
    const QMargins margins = field.textMargins() + field.contentsMargins();
    // With a 100 px text and no margins this gives 104: a field 103 px wide still passes, one 102
    // px wide is reported.
    const int needed = field.fontMetrics().horizontalAdvance(field.text()) + margins.left() +
                       margins.right() + 4;
    if (needed > field.width() + 1)
        faults.push_back("read-only field " + nameOf(field) + " \"" + text(field.text()) +
                         "\" is cut: needs " + std::to_string(needed) + " px, has " +
                         std::to_string(field.width()));
}

void checkTabBar(QTabBar& bar, std::vector<std::string>& faults) {
    for (int index = 0; index < bar.count(); ++index)
        if (showsMnemonic(bar.tabText(index)))
            faults.push_back("tab \"" + text(bar.tabText(index)) + "\" shows a mnemonic");
}

// Checks each visible child against its container, then by its kind, then walks into it, and last
// compares the children with one another. Faults are appended to the caller's list, so one pass
// reports all levels.
void walk(QWidget& container, std::vector<std::string>& faults) {
    const auto children = shownChildren(container);
    for (QWidget* child : children) {
        // Inside its container: a part beyond the edge is cut off.
        const QRect inside = container.rect();
        // A child's geometry is in its parent's coordinates, the same ones as the container's
        // rect(). For the content of a scroll area the container is the whole content widget, so
        // parts merely scrolled out of view are not reported.
        if (!inside.contains(child->geometry()) && !isOverlay(child) &&
            !qobject_cast<QAbstractScrollArea*>(&container)) {
            const QRect cut = child->geometry();
            faults.push_back(nameOf(*child) + " lies outside " + nameOf(container) + " (" +
                             std::to_string(cut.x()) + "," + std::to_string(cut.y()) + " " +
                             std::to_string(cut.width()) + "x" + std::to_string(cut.height()) +
                             " in " + std::to_string(inside.width()) + "x" +
                             std::to_string(inside.height()) + ")");
        }
        if (auto* label = qobject_cast<QLabel*>(child)) checkLabel(*label, faults);
        if (auto* button = qobject_cast<QAbstractButton*>(child)) checkButton(*button, faults);
        if (auto* bar = qobject_cast<QTabBar*>(child)) checkTabBar(*bar, faults);
        if (auto* field = qobject_cast<QLineEdit*>(child)) checkReadOnlyField(*field, faults);
        if (auto* group = qobject_cast<QGroupBox*>(child); group && showsMnemonic(group->title()))
            faults.push_back("group " + text(group->title()) + " shows a mnemonic");
        // A control's parts are its own; a scroll area's content is judged inside it, where it
        // may reach beyond the visible part.
        if (auto* scroll = qobject_cast<QScrollArea*>(child); scroll && scroll->widget())
            walk(*scroll->widget(), faults);
        else if (!isControl(child))
            walk(*child, faults);
    }
    // Siblings do not overlap, except overlays drawn on purpose over the rest.
    for (std::size_t a = 0; a < children.size(); ++a)
        for (std::size_t b = a + 1; b < children.size(); ++b) {
            QWidget* first = children[a];
            QWidget* second = children[b];
            if (isOverlay(first) || isOverlay(second)) continue;
            if (!isControl(first) && !isControl(second)) continue;
            // Sharing a single row or column of pixels is tolerated. For two controls in one row,
            // the first 100 px wide at x 0, a second at x 99 shares one column and passes, while
            // at x 98 it shares two and is reported.
            const QRect shared = first->geometry().intersected(second->geometry());
            if (shared.width() > 1 && shared.height() > 1)
                faults.push_back(nameOf(*first) + " overlaps " + nameOf(*second) + " by " +
                                 std::to_string(shared.width()) + "x" +
                                 std::to_string(shared.height()) + " in " + nameOf(container));
        }
}

}  // namespace

// True when a lone "&" remains after pairs are taken from the left: "Save && Close" gives false,
// "&File" and "a&&&b" give true, and so does a trailing "&".
bool showsMnemonic(const QString& value) {
    for (qsizetype at = 0; at < value.size(); ++at) {
        if (value[at] != QLatin1Char('&')) continue;
        if (at + 1 < value.size() && value[at + 1] == QLatin1Char('&')) {
            ++at;
            continue;
        }
        return true;
    }
    return false;
}

// Window id 0 stands for the root window, so the picture holds whatever is on the screen at that
// place, including windows stacked over this one. RGB32 gives the 32-bit rows that the blankness
// tests read.
QImage screenPixels(QWidget& window) {
    const QRect frame(window.mapToGlobal(QPoint(0, 0)), window.size());
    return window.screen()
        ->grabWindow(0, frame.x(), frame.y(), frame.width(), frame.height())
        .toImage()
        .convertToFormat(QImage::Format_RGB32);
}

QImage ownPixels(QWidget& window) {
    // Read as another X client reads a window by its id: the window handle's, as a widget's own
    // id is left stale when Qt makes its window anew with an alpha channel. An in-window view is
    // read through its top-level window: asking a child for its id would make it a native window.
    QWidget* top = window.window();
    // The interface is null when Qt does not run on X11; then, as for a window without a handle,
    // the result is a null image.
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    if (!x11 || !top->windowHandle()) return {};
    xcb_connection_t* connection = x11->connection();
    const double ratio = top->devicePixelRatioF();
    // X counts device pixels from the top-level window's corner, Qt logical ones. At ratio 2, a
    // view at (10, 20) of 100x50 is read at (20, 40) as 200x100.
    const QRect area(window.mapTo(top, QPoint(0, 0)) * ratio, window.size() * ratio);
    // xcb hands over replies allocated with malloc, hence free as the deleter. A failed request,
    // such as one for an unmapped window, gives a null reply.
    std::unique_ptr<xcb_get_image_reply_t, decltype(&std::free)> reply(
        xcb_get_image_reply(connection,
                            xcb_get_image(connection, XCB_IMAGE_FORMAT_Z_PIXMAP,
                                          static_cast<xcb_window_t>(top->windowHandle()->winId()),
                                          area.x(), area.y(), area.width(), area.height(), ~0u),
                            nullptr),
        &std::free);
    // Depths 24 and 32 come as 32-bit pixels in the byte order of the machines the tests run on.
    if (!reply || (reply->depth != 24 && reply->depth != 32) ||
        xcb_get_image_data_length(reply.get()) != area.width() * area.height() * 4)
        return {};
    // This image only borrows the reply's memory, which is freed on return, so it must not be
    // returned itself; painting it into the other image makes the copy that outlives the reply.
    const QImage pixels(
        xcb_get_image_data(reply.get()), area.width(), area.height(), area.width() * 4,
        reply->depth == 32 ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32);
    // A translucent window's clear pixels are not black: it is judged laid over grey.
    QImage flat(pixels.size(), QImage::Format_RGB32);
    flat.fill(QColor(128, 128, 128));
    QPainter(&flat).drawImage(0, 0, pixels);
    return flat;
}

// A null picture counts as a single colour, so a failed reading is not taken for a drawn window.
// Pixels are compared as whole 32-bit values, so the picture has to be in a 32-bit format.
bool isSingleColour(const QImage& picture) {
    if (picture.isNull()) return true;
    const QRgb first = picture.pixel(0, 0);
    for (int y = 0; y < picture.height(); ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(picture.constScanLine(y));
        for (int x = 0; x < picture.width(); ++x)
            if (row[x] != first) return false;
    }
    return true;
}

bool isMostlyBlack(const QImage& picture) {
    if (picture.isNull()) return true;
    qint64 black = 0;
    for (int y = 0; y < picture.height(); ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(picture.constScanLine(y));
        for (int x = 0; x < picture.width(); ++x)
            if (qRed(row[x]) < 8 && qGreen(row[x]) < 8 && qBlue(row[x]) < 8) ++black;
    }
    // True from 98 percent upwards, in whole numbers: of 200x100 = 20000 pixels, 19600 dark ones
    // are enough and 19599 are not. Widening to 64 bits before multiplying keeps large pictures
    // from overflowing.
    return black * 100 >= qint64(picture.width()) * picture.height() * 98;
}

std::vector<std::string> inspectLayout(QWidget& window) {
    std::vector<std::string> faults;
    walk(window, faults);
    return faults;
}

// Looks only at this menu's visible rows and its title; submenus are not entered, so the caller
// has to pass each one in turn.
std::vector<std::string> inspectMenuTexts(QMenu& menu) {
    std::vector<std::string> faults;
    for (QAction* action : menu.actions()) {
        if (action->isSeparator() || !action->isVisible()) continue;
        if (showsMnemonic(action->text()))
            faults.push_back("menu row \"" + text(action->text()) + "\" shows a mnemonic");
    }
    if (showsMnemonic(menu.title()))
        faults.push_back("menu title \"" + text(menu.title()) + "\" shows a mnemonic");
    return faults;
}

std::vector<std::string> inspectFocus(QWidget& window) {
    // Qt hands every key to the open popup, wherever the focus is.
    if (window.windowType() == Qt::Popup && QApplication::activePopupWidget() == &window) return {};
    // The focus widget belongs to the whole application and is null while none of its windows is
    // active, so the result means something only for the active window.
    QWidget* focus = QApplication::focusWidget();
    if (!focus) return {"no widget has the keyboard focus"};
    if (focus->window() != &window && !window.isAncestorOf(focus))
        return {"the keyboard focus is in " + nameOf(*focus) + " of " + describe(*focus->window()) +
                ", not in the window"};
    return {};
}

// Proves that Return reaches the default button by pressing it, so the button's own handlers run
// and may close the dialog. Where the question does not arise (not a dialog, no usable default
// button, focus elsewhere) the list is empty.
std::vector<std::string> inspectReturnKey(QWidget& window) {
    auto* dialog = qobject_cast<QDialog*>(&window);
    if (!dialog) return {};
    QPushButton* chosen = nullptr;
    for (auto* button : dialog->findChildren<QPushButton*>())
        if (button->isDefault() && button->isVisible() && button->isEnabled()) chosen = button;
    if (!chosen) return {};
    QWidget* focus = QApplication::focusWidget();
    if (!focus || !dialog->isAncestorOf(focus)) return {};
    // An editable multi-line editor takes Return as a new line, so there the default button is not
    // expected to react. Both editor classes have a "readOnly" property, which spares a cast for
    // each.
    if (qobject_cast<QPlainTextEdit*>(focus) || qobject_cast<QTextEdit*>(focus)) {
        if (!static_cast<QAbstractScrollArea*>(focus)->property("readOnly").toBool()) return {};
    }
    bool pressed = false;
    const auto connection =
        QObject::connect(chosen, &QAbstractButton::clicked, [&pressed] { pressed = true; });
    // The key goes to the focused widget rather than to the button, so a widget that swallows
    // Return is found out.
    QTest::keyClick(focus, Qt::Key_Return);
    // The handler refers to a local variable, so it must be gone before this function returns.
    QObject::disconnect(connection);
    if (!pressed)
        return {"Return does not press the default button \"" + text(chosen->text()) + "\""};
    return {};
}

// The class name comes first, as in QMenu 'File'; the gallery test tells menus from windows by
// that beginning when it counts them. A menu's own title is used only when its window title is
// empty.
std::string describe(QWidget& window) {
    std::string title = text(window.windowTitle());
    if (auto* menu = qobject_cast<QMenu*>(&window); menu && title.empty())
        title = text(menu->title());
    return std::string(window.metaObject()->className()) + " '" + title + "'";
}

}  // namespace Ombry::Testing
