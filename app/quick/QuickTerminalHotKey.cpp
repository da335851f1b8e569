// Registering the hot key, its events and its menu item.
#include "app/quick/QuickTerminalHotKey.h"

#include <QApplication>
#include <QGuiApplication>
#include <QMessageBox>
#include <memory>

#include "app/menu/MenuKeys.h"
#include "app/menu/MenuModel.h"
#include "app/profile/AppDefaults.h"
#include "app/profile/AppValidationProfile.h"
#include "app/quick/QuickTerminalController.h"
#include "platform/defaults/UserDefaults.h"
#include "platform/hotkey/X11HotKeyGrab.h"

namespace Ombry {
namespace {

using Grab = OmbryHotKey::X11HotKeyGrab;
// The keysym of the T key (lower case, as the keyboard map lists it first).
constexpr std::uint32_t keysymT = 0x0074;

// The X modifier mask of a Linux combination (the hot key has no Alt).
std::uint16_t grabModifiers(Qt::KeyboardModifiers held) {
    std::uint16_t mask = 0;
    if (held & Qt::ControlModifier) mask |= Grab::Modifiers::control;
    if (held & Qt::ShiftModifier) mask |= Grab::Modifiers::shift;
    if (held & Qt::MetaModifier) mask |= Grab::Modifiers::super;
    return mask;
}

QString formatted(const char* tableName, const char* english) {
    return localizedTitle(tableName, english)
        .replace(QStringLiteral("%@"), QuickTerminalHotKey::shortcutLabel());
}

}  // namespace

const char* QuickTerminalHotKey::Failure::what() const noexcept {
    return failureCase() == Case::conflict ? "The quick terminal shortcut is already assigned."
                                           : "The quick terminal shortcut could not be registered.";
}

QuickTerminalHotKey::Collaborators QuickTerminalHotKey::applicationCollaborators(
    QuickTerminalController& controller, X11Registration& registration) {
    // Shown and focused at once: on X11 a window that becomes active is what activates Ombry.
    return Collaborators{
        .defaults = nullptr,
        .registerHotKey =
            [&registration](std::uint32_t id, std::function<void()> handler) {
                return registration.add(id, std::move(handler));
            },
        .isActive = [] { return QGuiApplication::applicationState() == Qt::ApplicationActive; },
        .activate = [&controller] { controller.toggleOrAlert(true); },
        .showTerminal =
            [&controller](bool showOnly) {
                if (QGuiApplication::applicationState() != Qt::ApplicationActive && !showOnly)
                    return;
                if (QApplication::activeModalWidget() || controller.hasSheet()) return;
                controller.toggleOrAlert(showOnly);
            },
        .now = [] { return Clock::now(); },
    };
}

QuickTerminalHotKey::QuickTerminalHotKey(Collaborators collaborators)
    : showAlert([](FailureCase failure) {
          QMessageBox box(QMessageBox::Warning, QStringLiteral("Ombry"),
                          localizedTitle(table, alertMessage));
          box.setInformativeText(alertText(failure));
          box.addButton(localizedTitle(table, "Close"), QMessageBox::AcceptRole);
          box.exec();
      }),
      collaborators_(std::move(collaborators)) {
    if (!collaborators_.now) collaborators_.now = [] { return Clock::now(); };
}

QuickTerminalHotKey::~QuickTerminalHotKey() {
    terminate();
}

KeyEquivalent QuickTerminalHotKey::keyEquivalent() {
    return {"t", MenuModifier::control | MenuModifier::shift | MenuModifier::command};
}

QString QuickTerminalHotKey::shortcutLabel() {
    static const QString label =
        Ombry::shortcutLabel(keyEquivalent().key, keyEquivalent().modifiers);
    return label;
}

QuickTerminalHotKey::X11Registration::X11Registration() = default;
QuickTerminalHotKey::X11Registration::~X11Registration() = default;

QuickTerminalHotKey::Unregister QuickTerminalHotKey::X11Registration::add(
    std::uint32_t id, std::function<void()> handler) {
    if (AppValidationProfile::active() || handler_) throw Failure(FailureCase::unavailable);
    std::unique_ptr<Grab> grab;
    try {
        grab = std::make_unique<Grab>(
            keysymT, grabModifiers(linuxModifiers(keyEquivalent().modifiers)), [this, id] {
                // Only the current registration's events are handled.
                if (handler_ && id_ == id) {
                    auto run = handler_;
                    run();
                }
            });
    } catch (const Grab::Failure& failure) {
        throw Failure(failure.failureCase() == Grab::FailureCase::conflict
                          ? FailureCase::conflict
                          : FailureCase::unavailable);
    }
    id_ = id;
    handler_ = std::move(handler);
    grab_ = std::move(grab);
    return [this, id] {
        if (!handler_ || id_ != id) return;
        id_ = 0;
        handler_ = nullptr;
        grab_.reset();
    };
}

OmbryDefaults::UserDefaults& QuickTerminalHotKey::defaults() const {
    return collaborators_.defaults ? *collaborators_.defaults : AppDefaults::shared();
}

void QuickTerminalHotKey::enable() {
    if (isRegistered()) return;
    ++generation_;  // wraps to 0 past the largest value
    const std::uint32_t made = generation_;
    std::weak_ptr<bool> alive = alive_;
    auto handler = [this, alive, made] {
        if (alive.expired() || !isRegistered() || generation_ != made) return;
        handleHotKey();
    };
    try {
        unregister_ = collaborators_.registerHotKey(made, handler);
    } catch (const Failure& failure) {
        unregister_ = nullptr;
        failure_ = failure.failureCase();
        defaults().remove(defaultsKey);
        throw;
    }
    failure_.reset();
    defaults().set(defaultsKey, true);
}

void QuickTerminalHotKey::disable() {
    activationDeadline_.reset();
    if (auto running = std::exchange(unregister_, nullptr)) running();
    failure_.reset();
    defaults().remove(defaultsKey);
}

void QuickTerminalHotKey::terminate() {
    activationDeadline_.reset();
    if (auto running = std::exchange(unregister_, nullptr)) running();
}

void QuickTerminalHotKey::handleHotKey() {
    if (collaborators_.isActive && collaborators_.isActive()) {
        activationDeadline_.reset();
        if (collaborators_.showTerminal) collaborators_.showTerminal(false);
        return;
    }
    activationDeadline_ = collaborators_.now() + activationWindow;
    if (collaborators_.activate) collaborators_.activate();
}

void QuickTerminalHotKey::applicationDidBecomeActive() {
    if (!activationDeadline_) return;
    const auto deadline = *std::exchange(activationDeadline_, std::nullopt);
    if (isRegistered() && collaborators_.isActive && collaborators_.isActive() &&
        collaborators_.now() < deadline && collaborators_.showTerminal)
        collaborators_.showTerminal(true);
}

void QuickTerminalHotKey::toggleOrAlert() {
    if (isRegistered()) {
        disable();
        return;
    }
    try {
        enable();
    } catch (const Failure& failure) {
        if (showAlert) showAlert(failure.failureCase());
    }
}

QString QuickTerminalHotKey::alertText(FailureCase failure) {
    return formatted(table, failure == FailureCase::conflict ? conflictText : unavailableText);
}

MenuItemState QuickTerminalHotKey::itemState() const {
    MenuItemState state;
    state.enabled = true;
    state.checked = isRegistered();
    state.title = formatted(table, !isRegistered() && failure_ ? retryTitle : toggleTitle);
    return state;
}

bool QuickTerminalHotKey::respondsTo(std::string_view action) const {
    return action == "toggle:";
}

MenuItemState QuickTerminalHotKey::validate(std::string_view) {
    return itemState();
}

void QuickTerminalHotKey::perform(std::string_view, int) {
    toggleOrAlert();
}

}  // namespace Ombry
