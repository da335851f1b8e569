// Tracking the Command hold and showing the sheet over the key terminal window.
#include "app/menu/ShortcutsOverlay.h"

#include <QApplication>
#include <QKeyEvent>
#include <QScreen>
#include <QVBoxLayout>
#include <QWindow>

#include "app/menu/KeyboardTable.h"
#include "app/menu/ShortcutGroups.h"
#include "app/menu/ShortcutsSheet.h"
#include "app/menu/WindowResponders.h"
#include "app/tabgroup/TabGroupWindow.h"
#include "app/tabgroup/TabbedWindow.h"
#include "app/tabgroup/WorkspaceWindows.h"

namespace Ombry {

namespace {

constexpr int escapeKey = Qt::Key_Escape;

// The modifier a modifier key stands for; none for other keys.
Qt::KeyboardModifiers modifierOf(int key) {
    switch (key) {
        case Qt::Key_Control:
            return Qt::ControlModifier;
        case Qt::Key_Shift:
            return Qt::ShiftModifier;
        case Qt::Key_Alt:
        case Qt::Key_AltGr:
            return Qt::AltModifier;
        case Qt::Key_Meta:
        case Qt::Key_Super_L:
        case Qt::Key_Super_R:
            return Qt::MetaModifier;
        default:
            return {};
    }
}

bool isModifierKey(int key) {
    return modifierOf(key) != Qt::KeyboardModifiers{} || key == Qt::Key_CapsLock;
}

// The modifiers held once this key event has happened.
Qt::KeyboardModifiers heldAfter(const QKeyEvent& event) {
    auto held = event.modifiers();
    const auto changed = modifierOf(event.key());
    if (event.type() == QEvent::KeyPress)
        held |= changed;
    else
        held &= ~changed;
    return held;
}

}  // namespace

ShortcutsOverlay::ShortcutsOverlay(const TermMux::Workspace& workspace, QObject* parent)
    : QObject(parent),
      currentModifiers([] { return QGuiApplication::queryKeyboardModifiers(); }),
      workspace_(workspace) {
    holdTimer_.setSingleShot(true);
    holdTimer_.setInterval(holdDelay);
    QObject::connect(&holdTimer_, &QTimer::timeout, this, [this] { holdTimerFired(); });
}

ShortcutsOverlay::~ShortcutsOverlay() {
    if (installed_ && qApp) qApp->removeEventFilter(this);
    delete panel_.data();
}

void ShortcutsOverlay::install(std::function<const Menu*()> menu) {
    menu_ = std::move(menu);
    if (installed_) return;
    installed_ = true;
    qApp->installEventFilter(this);
    QObject::connect(qApp, &QGuiApplication::applicationStateChanged, this,
                     [this](Qt::ApplicationState state) {
                         if (state != Qt::ApplicationActive) dismiss(nullptr);
                     });
}

bool ShortcutsOverlay::isShown() const {
    return panel_ && panel_->isVisible();
}

bool ShortcutsOverlay::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
        case QEvent::MouseButtonPress:
            // A window's events reach the widget below it again; each is looked at once.
            if (!watched->isWindowType()) break;
            // The release of the key or click that chose the command does not count.
            if (shownByCommand_ && event->type() != QEvent::KeyRelease) {
                hide();
                if (event->type() == QEvent::KeyPress &&
                    static_cast<QKeyEvent*>(event)->key() == escapeKey)
                    return true;
            }
            if (event->type() == QEvent::KeyPress &&
                static_cast<QKeyEvent*>(event)->key() == escapeKey && isShown()) {
                shownByHold_ = false;
                hide();
                return true;
            }
            trackCommandHold(event);
            break;
        case QEvent::WindowDeactivate:
        case QEvent::Close:
            if (auto* group = qobject_cast<TabGroupWindow*>(watched)) dismiss(group);
            break;
        default:
            break;
    }
    return QObject::eventFilter(watched, event);
}

void ShortcutsOverlay::trackCommandHold(QEvent* event) {
    if (event->type() != QEvent::MouseButtonPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (isModifierKey(key->key()) && heldAfter(*key) == commandAlone) {
            holdTimer_.start();
            return;
        }
        // A repeat of a held modifier changes nothing.
        if (key->isAutoRepeat() && isModifierKey(key->key())) return;
    }
    holdTimer_.stop();
    if (shownByHold_) {
        shownByHold_ = false;
        hide();
    }
}

void ShortcutsOverlay::holdTimerFired() {
    if (currentModifiers() != commandAlone) return;
    show();
    shownByHold_ = isShown();
}

void ShortcutsOverlay::show() {
    TabbedWindow* key = WorkspaceWindows::keyWindow(workspace_);
    TabGroupWindow* window = dynamic_cast<WindowResponders*>(key) ? key->tabGroup() : nullptr;
    if (!window) return;
    // A frameless window of its own above the terminal window, so a tall sheet is not clipped
    // by it; it never takes focus and lets clicks through.
    constexpr Qt::WindowFlags panelFlags = Qt::ToolTip | Qt::FramelessWindowHint |
                                           Qt::WindowTransparentForInput |
                                           Qt::WindowDoesNotAcceptFocus;
    if (!panel_) {
        panel_ = new QWidget(window, panelFlags);
        panel_->setObjectName(QStringLiteral("shortcutsOverlay"));
        panel_->setAttribute(Qt::WA_TransparentForMouseEvents);
        panel_->setAttribute(Qt::WA_TranslucentBackground);
        panel_->setAttribute(Qt::WA_ShowWithoutActivating);
        auto* layout = new QVBoxLayout(panel_);
        layout->setContentsMargins(0, 0, 0, 0);
    }
    if (panel_->parentWidget() != window) panel_->setParent(window, panelFlags);
    auto* layout = panel_->layout();
    while (auto* old = layout->takeAt(0)) {
        delete old->widget();
        delete old;
    }
    const int availableWidth =
        window->screen() ? window->screen()->availableGeometry().width() : ShortcutsSheet::width;
    auto* sheet = new ShortcutsSheet(shortcutGroups(menu_ ? menu_() : nullptr),
                                     KeyboardTable::keysOffTheMenus(), availableWidth, panel_);
    layout->addWidget(sheet);
    const QSize size = sheet->sizeHint().expandedTo(sheet->size());
    QRect frame(QPoint(0, 0), size);
    frame.moveCenter(window->frameGeometry().center());
    if (auto* screen = window->screen()) {
        const QRect available = screen->availableGeometry();
        frame.moveTop(std::max(frame.top(), available.top()));
        frame.moveLeft(std::max(frame.left(), available.left()));
    }
    panel_->setGeometry(frame);
    panel_->show();
    panel_->raise();
}

void ShortcutsOverlay::showUntilInput() {
    show();
    shownByHold_ = false;
    shownByCommand_ = isShown();
}

void ShortcutsOverlay::hide() {
    shownByCommand_ = false;
    if (panel_) panel_->hide();
}

void ShortcutsOverlay::dismiss(TabGroupWindow* window) {
    if (!isShown()) return;
    if (!window || panel_->parentWidget() == window) hide();
}

}  // namespace Ombry
