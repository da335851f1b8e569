/*
 * Builds and places a popup that applies layout templates, opens and saves layouts, and starts
 * arranging panes. toggle() is the way in: it closes a visible popover or creates one, which fills
 * itself in build() and deletes itself once closed. Each button's handler closes the popover
 * before it acts on the window. The handlers that go on to other parts of the program keep their
 * own guarded pointer to the window across that close.
 */
#include "app/window/LayoutPopover.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>
#include <array>

#include "OmbryLibrary/layout/LayoutLibrary.h"
#include "OmbryLibrary/layout/LayoutTemplate.h"
#include "app/menu/MainMenu.h"
#include "app/tabs/TabContentView.h"
#include "app/window/SavedLayouts.h"
#include "app/window/TerminalWindow.h"
#include "app/window/WindowLayoutActions.h"

namespace Ombry {
namespace {

using OmbryLibrary::LayoutLibrary;

constexpr int templateButtonWidth = 92;
constexpr int templateButtonHeight = 64;
// Room beside a template button's text for the button's frame.
constexpr int templatePadding = 16;

// The menu shortcut of the layout template with this number (1: two columns).
QString templateShortcut(int number) {
    // The order must follow the template numbers: number 1 reads the first entry. A number outside
    // 1 to 4 gets an empty label.
    static constexpr std::array<const char*, 4> actions{
        "applyTwoColumns:", "applyThreeColumns:", "applyGrid:", "applyMainSidebar:"};
    if (number < 1 || number > int(actions.size())) return {};
    return MainMenu::shortcutLabelOf(actions[std::size_t(number - 1)]);
}

// The length is passed along because a string_view need not end in a null character.
QString fromView(std::string_view text) {
    return QString::fromUtf8(text.data(), qsizetype(text.size()));
}

QLabel* heading(const QString& text, int pointSize) {
    auto* label = new QLabel(text);
    QFont font = label->font();
    font.setPointSize(pointSize);
    font.setWeight(QFont::DemiBold);
    label->setFont(font);
    return label;
}

// The widest line of a button's title in its own font.
int textWidth(const QPushButton& button) {
    // horizontalAdvance() measures a single line, so the title is split at its line breaks and
    // each piece measured.
    const QFontMetrics metrics(button.font());
    int widest = 0;
    for (const auto& line : button.text().split(QLatin1Char('\n')))
        widest = std::max(widest, metrics.horizontalAdvance(line));
    return widest;
}

QFrame* separator() {
    auto* line = new QFrame;
    line->setFrameShape(QFrame::HLine);
    return line;
}

QPushButton* toolButton(const QString& title, int tag) {
    auto* button = new QPushButton(title);
    button->setFlat(true);
    button->setStyleSheet(QStringLiteral("text-align: left"));
    button->setProperty("tag", tag);
    return button;
}

}  // namespace

// Finds the open popover through the widget tree, so no pointer to it has to be kept. The
// visibility test matters because a closed popover stays a child of the content until its deferred
// deletion runs.
LayoutPopover* LayoutPopover::shown(const TerminalWindow& window) {
    // A window's popover is a child of its tab content, which it goes with.
    const TabContentView* content = window.content();
    if (!content) return nullptr;
    const auto open = content->findChildren<LayoutPopover*>(Qt::FindDirectChildrenOnly);
    for (auto* popover : open)
        if (popover->isVisible()) return popover;
    return nullptr;
}

void LayoutPopover::toggle(TerminalWindow& window, QWidget* anchor) {
    if (LayoutPopover* open = shown(window)) {
        open->close();
        return;
    }
    TabContentView* content = window.content();
    auto* popover = new LayoutPopover(window);
    popover->setAttribute(Qt::WA_DeleteOnClose);
    // The size has to be settled before the placing below, which subtracts the popover's width
    // and, without an anchor, its height.
    popover->adjustSize();
    popover->anchor_ = anchor;
    if (anchor) {
        // Below the button, its right edge under the button's.
        const QPoint corner = anchor->mapToGlobal(QPoint(anchor->width(), anchor->height()));
        // With the button's lower right corner at (930, 34) and a popover 300 wide, the popover's
        // upper left corner goes to (630, 34).
        popover->move(corner.x() - popover->width(), corner.y());
    } else {
        // Without a button the popover's lower right corner goes to a point set in from the
        // content's lower right corner.
        const QPoint point = content->mapToGlobal(
            QPoint(content->width() - anchorInsetX, content->height() - anchorInsetY));
        popover->move(point.x() - popover->width(), point.y() - popover->height());
    }
    popover->show();
}

LayoutPopover::LayoutPopover(TerminalWindow& window)
    : QFrame(window.content(), Qt::Popup), window_(&window) {
    setFrameShape(QFrame::StyledPanel);
    setAccessibleName(QStringLiteral("Layout"));
    build();
}

// A press outside a Qt popup closes it and may then be replayed to the widget underneath. On the
// anchor that would press the button again and could reopen the popover just closed, so the replay
// is turned off for presses within the button's rectangle.
void LayoutPopover::mousePressEvent(QMouseEvent* event) {
    if (anchor_ &&
        anchor_->rect().contains(anchor_->mapFromGlobal(event->globalPosition()).toPoint()))
        setAttribute(Qt::WA_NoMouseReplay);
    QFrame::mousePressEvent(event);
}

void LayoutPopover::build() {
    auto* stack = new QVBoxLayout(this);
    stack->setSpacing(8);
    stack->setContentsMargins(14, 14, 14, 14);
    stack->addWidget(heading(QStringLiteral("Apply to This Tab"), 13));
    auto* templates = new QHBoxLayout;
    templates->setSpacing(6);
    for (auto layoutTemplate : OmbryLibrary::allLayoutTemplates) {
        const QString name = fromView(OmbryLibrary::layoutTemplateTitle(layoutTemplate));
        const int number = OmbryLibrary::layoutTemplateNumber(layoutTemplate);
        auto* button = new QPushButton(name + QStringLiteral("\n") + templateShortcut(number));
        QFont small = button->font();
        small.setPointSize(11);
        // The font is set before the widths are taken further down, because textWidth() measures
        // with the button's own font.
        button->setFont(small);
        button->setFixedHeight(templateButtonHeight);
        // Gives screen readers name and shortcut on one line, in place of the title's line break.
        button->setAccessibleName(name + QStringLiteral(", ") + templateShortcut(number));
        button->setProperty("tag", number - 1);
        // Template numbers start at 1 and applyTemplate() takes an index into allLayoutTemplates,
        // so template 1 passes 0.
        connect(button, &QPushButton::clicked, this, [this, number] { applyTemplate(number - 1); });
        templates->addWidget(button);
        templateButtons_.push_back(button);
    }
    // One width for all, wide enough for the longest name.
    int buttonWidth = templateButtonWidth;
    for (const auto* button : templateButtons_)
        buttonWidth = std::max(buttonWidth, textWidth(*button) + templatePadding);
    for (auto* button : templateButtons_) button->setFixedWidth(buttonWidth);
    stack->addLayout(templates);
    stack->addWidget(separator());
    auto* savedHeading = heading(QStringLiteral("Saved Layouts"), 11);
    savedHeading->setForegroundRole(QPalette::PlaceholderText);
    stack->addWidget(savedHeading);
    // The library is loaded each time a popover is built, so the list shows the layouts as they
    // are at that moment.
    const auto entries = LayoutLibrary(WindowLayoutActions::layoutsFolder()).load().entries;
    if (entries.empty()) {
        auto* none = new QLabel(QStringLiteral("None yet"));
        none->setForegroundRole(QPalette::PlaceholderText);
        stack->addWidget(none);
    }
    for (std::size_t i = 0; i < entries.size() && i < maximumSavedButtons; ++i) {
        const auto& spec = entries[i].spec;
        QString title = QString::fromStdString(spec.name);
        if (spec.shortcut)
            title += QStringLiteral("   ") +
                     MainMenu::shortcutLabelOf("openSavedLayout:", *spec.shortcut);
        auto* button = toolButton(title, int(i));
        // The index is captured by value, as the loop variable is gone by the time of the click.
        connect(button, &QPushButton::clicked, this, [this, i] { openSaved(int(i)); });
        stack->addWidget(button);
        savedButtons_.push_back(button);
    }
    saveButton_ = toolButton(QStringLiteral("Save Current Layout\u2026   ") +
                                 MainMenu::shortcutLabelOf("saveCurrentLayout:"),
                             0);
    connect(saveButton_, &QPushButton::clicked, this, [this] { save(); });
    stack->addWidget(saveButton_);
    stack->addWidget(separator());
    auto* arrangeButton = toolButton(
        QStringLiteral("Arrange\u2026   ") + MainMenu::shortcutLabelOf("arrangePanes:"), 0);
    // Arrange mode is offered only where the window answers it.
    arrangeButton->setEnabled(window_ && window_->respondsTo("arrangePanes:"));
    connect(arrangeButton, &QPushButton::clicked, this, [this] { arrange(); });
    stack->addWidget(arrangeButton);
}

void LayoutPopover::applyTemplate(int tag) {
    // Closing only schedules the deletion, so window_ can still be read below.
    close();
    if (!window_ || tag < 0 || std::size_t(tag) >= OmbryLibrary::allLayoutTemplates.size()) return;
    window_->content()->applyTemplate(OmbryLibrary::allLayoutTemplates[std::size_t(tag)]);
}

void LayoutPopover::openSaved(int tag) {
    // The layouts are loaded afresh, so the tag is checked against the size of this list and not
    // the one the buttons were made from; a tag beyond it beeps and opens nothing.
    const auto entries = LayoutLibrary(WindowLayoutActions::layoutsFolder()).load().entries;
    QPointer<TerminalWindow> window = window_;
    // The prompts are copied before the close, so they remain usable for the beep and for opening
    // even if the window goes away meanwhile.
    const LayoutPrompts prompts = window ? window->layoutPrompts : LayoutPrompts();
    close();
    if (tag < 0 || std::size_t(tag) >= entries.size()) {
        prompts.beep();
        return;
    }
    SavedLayouts::open(entries[std::size_t(tag)].spec, window.data(), std::nullopt, nullptr,
                       prompts);
}

void LayoutPopover::save() {
    QPointer<TerminalWindow> window = window_;
    // An open popup holds the mouse and keyboard, so it closes before the sheet appears. The
    // guarded pointer turns null if the window is destroyed in between, and then nothing is shown.
    close();
    if (window) WindowLayoutActions::presentSaveLayoutSheet(*window);
}

void LayoutPopover::arrange() {
    QPointer<TerminalWindow> window = window_;
    close();
    // Goes through the same named action that build() asked the window about when it enabled the
    // button.
    if (window) window->perform("arrangePanes:", 0);
}

}  // namespace Ombry
