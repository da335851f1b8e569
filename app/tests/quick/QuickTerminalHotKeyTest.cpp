#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <algorithm>
#include <map>
#include <vector>

#include "app/menu/MainMenu.h"
#include "app/menu/MenuShortcutRemapper.h"
#include "app/quick/QuickTerminalHotKey.h"
#include "app/tests/support/QtApp.h"
#include "app/window/MainMenuController.h"
#include "platform/defaults/UserDefaults.h"

using namespace Ombry;
using Failure = QuickTerminalHotKey::Failure;
using Case = QuickTerminalHotKey::FailureCase;

namespace {

// A hot key over a scripted registration, a private defaults file and a hand-moved clock.
struct QuickTerminalHotKeyTest : ::testing::Test {
    void SetUp() override {
        Ombry::Testing::qtApp();
        defaults = std::make_unique<OmbryDefaults::UserDefaults>(
            std::filesystem::path(folder.path().toStdString()) / "defaults.json");
        hotKey = make();
    }
    std::unique_ptr<QuickTerminalHotKey> make() {
        auto made = std::make_unique<QuickTerminalHotKey>(QuickTerminalHotKey::Collaborators{
            .defaults = defaults.get(),
            .registerHotKey =
                [this](std::uint32_t id, std::function<void()> handler) {
                    if (refusal) throw Failure(*refusal);
                    ids.push_back(id);
                    handlers.push_back(handler);
                    ++registered;
                    return QuickTerminalHotKey::Unregister([this] { --registered; });
                },
            .isActive = [this] { return active; },
            .activate = [this] { ++activations; },
            .showTerminal = [this](bool showOnly) { shown.push_back(showOnly); },
            .now = [this] { return now; },
        });
        made->showAlert = [this](Case failure) { alerts.push_back(failure); };
        return made;
    }
    std::optional<bool> stored() const {
        return defaults->boolean(QuickTerminalHotKey::defaultsKey);
    }
    QString title() const { return *hotKey->itemState().title; }

    QTemporaryDir folder;
    std::unique_ptr<OmbryDefaults::UserDefaults> defaults;
    std::unique_ptr<QuickTerminalHotKey> hotKey;
    std::optional<Case> refusal;
    std::vector<std::uint32_t> ids;
    std::vector<std::function<void()>> handlers;
    int registered = 0, activations = 0;
    bool active = true;
    std::vector<bool> shown;
    std::vector<Case> alerts;
    QuickTerminalHotKey::Clock::time_point now{};
};

}  // namespace

// Off at first; on stores the user default true, off removes it; enabling twice changes
// nothing, not even the generation.
TEST_F(QuickTerminalHotKeyTest, MenuTitlesAndTheUserDefault) {
    EXPECT_EQ(title(), QStringLiteral("Quick Terminal Shortcut (Ctrl+Super+T)"));
    EXPECT_EQ(hotKey->itemState().checked, false);
    EXPECT_FALSE(stored());

    hotKey->perform("toggle:", 0);
    EXPECT_TRUE(hotKey->isRegistered());
    EXPECT_EQ(stored(), true);
    EXPECT_EQ(title(), QStringLiteral("Quick Terminal Shortcut (Ctrl+Super+T)"));
    EXPECT_EQ(hotKey->itemState().checked, true);
    hotKey->enable();
    EXPECT_EQ(hotKey->generation(), 1u);
    EXPECT_EQ(registered, 1);

    hotKey->perform("toggle:", 0);
    EXPECT_FALSE(hotKey->isRegistered());
    EXPECT_EQ(registered, 0);
    EXPECT_FALSE(stored());
    EXPECT_FALSE(defaults->object(QuickTerminalHotKey::defaultsKey));
}

// A refused registration: the alert with its text, the Retry title, the user default removed
// (never set to false); a later success clears the failure.
TEST_F(QuickTerminalHotKeyTest, RefusalsAlertAndOfferRetry) {
    defaults->set(QuickTerminalHotKey::defaultsKey, true);
    const struct {
        Case failure;
        const char* text;
    } cases[] = {
        {Case::conflict,
         "Ctrl+Super+T is already assigned. You can still open Quick "
         "Terminal from the Shell menu."},
        {Case::unavailable,
         "The desktop could not register Ctrl+Super+T. You can still "
         "open Quick Terminal from the Shell menu."},
    };
    for (const auto& row : cases) {
        refusal = row.failure;
        alerts.clear();
        hotKey->toggleOrAlert();
        ASSERT_EQ(alerts, std::vector<Case>{row.failure});
        EXPECT_EQ(QuickTerminalHotKey::alertText(row.failure), QString::fromUtf8(row.text));
        EXPECT_EQ(hotKey->failure(), row.failure);
        EXPECT_FALSE(hotKey->isRegistered());
        EXPECT_FALSE(defaults->object(QuickTerminalHotKey::defaultsKey));
        EXPECT_EQ(title(), QStringLiteral("Retry Quick Terminal Shortcut (Ctrl+Super+T)…"));
    }
    refusal.reset();
    hotKey->toggleOrAlert();
    EXPECT_TRUE(hotKey->isRegistered());
    EXPECT_FALSE(hotKey->failure());
}

// Active: a press toggles (showOnly false). Inactive: it activates, and only an activation
// within one second shows (show only); a later one, or a second one, shows nothing.
TEST_F(QuickTerminalHotKeyTest, PressesAndActivations) {
    hotKey->enable();
    handlers.back()();
    EXPECT_EQ(shown, std::vector<bool>{false});

    active = false;
    handlers.back()();
    EXPECT_EQ(activations, 1);
    EXPECT_TRUE(hotKey->awaitsActivation());
    active = true;
    now += std::chrono::milliseconds(900);
    hotKey->applicationDidBecomeActive();
    EXPECT_EQ(shown, (std::vector<bool>{false, true}));
    hotKey->applicationDidBecomeActive();
    EXPECT_EQ(shown.size(), 2u);

    active = false;
    handlers.back()();
    active = true;
    now += std::chrono::milliseconds(1000);
    hotKey->applicationDidBecomeActive();
    EXPECT_EQ(shown.size(), 2u);
    EXPECT_FALSE(hotKey->awaitsActivation());

    active = false;
    handlers.back()();
    hotKey->disable();
    EXPECT_FALSE(hotKey->awaitsActivation());
}

// A handler of an earlier registration does nothing once the key was turned off and on again;
// termination unregisters but keeps the user default, so the next launch registers again.
TEST_F(QuickTerminalHotKeyTest, StaleHandlersAndTermination) {
    hotKey->enable();
    auto stale = handlers.back();
    hotKey->disable();
    hotKey->enable();
    EXPECT_EQ(ids, (std::vector<std::uint32_t>{1, 2}));
    stale();
    EXPECT_TRUE(shown.empty());
    handlers.back()();
    EXPECT_EQ(shown.size(), 1u);

    hotKey->terminate();
    EXPECT_EQ(registered, 0);
    EXPECT_EQ(stored(), true);
    handlers.back()();
    EXPECT_EQ(shown.size(), 1u);
}

// The hot key's owner going gives the registration up, keeps the user default, and its
// handler, still held by the registration's event filter, does nothing.
TEST_F(QuickTerminalHotKeyTest, GoingUnregisters) {
    hotKey->enable();
    ASSERT_EQ(registered, 1);
    hotKey.reset();
    EXPECT_EQ(registered, 0);
    EXPECT_EQ(stored(), true);
    handlers.back()();
    EXPECT_TRUE(shown.empty());
    EXPECT_EQ(activations, 0);
}

// Without an X server (the offscreen platform) the real registration is unavailable.
TEST_F(QuickTerminalHotKeyTest, NoXServerIsUnavailable) {
    QuickTerminalHotKey::X11Registration registration;
    try {
        registration.add(7, [] {});
        FAIL() << "registered without an X server";
    } catch (const Failure& failure) {
        EXPECT_EQ(failure.failureCase(), Case::unavailable);
    }
}

namespace {

using Binding = OmbryLibrary::ConfigurationKeyBinding;

// The hot key and every command of the main menu, hidden items included, press keys of their
// own; and the key bindings of the settings file cannot put a menu command on the hot key.
TEST(QuickTerminalHotKeyKeysTest, NoTwoCommandsShareAKey) {
    Ombry::Testing::qtApp();
    const KeyEquivalent hotKey = QuickTerminalHotKey::keyEquivalent();
    EXPECT_EQ(QuickTerminalHotKey::shortcutLabel(), QStringLiteral("Ctrl+Super+T"));
    std::map<QString, QString> owners;
    const auto claim = [&](const KeyEquivalent& equivalent, const QString& owner) {
        for (const auto& keys : linuxKeySequences(equivalent)) {
            const auto text = keys.toString(QKeySequence::PortableText);
            const auto [at, inserted] = owners.emplace(text, owner);
            EXPECT_TRUE(inserted || at->second == owner)
                << text.toStdString() << ": " << owner.toStdString() << " and "
                << at->second.toStdString();
        }
    };
    claim(hotKey, QStringLiteral("the quick terminal hot key"));
    int claimed = 0;
    for (const auto& item : allItems(*MainMenu::make(false))) {
        if (item->keyEquivalent.key.empty()) continue;
        claim(item->keyEquivalent, item->title);
        ++claimed;
    }
    EXPECT_GT(claimed, 70);

    const auto& reserved = MainMenuController::reservedShortcuts();
    EXPECT_NE(std::find(reserved.begin(), reserved.end(), hotKey), reserved.end());
    MenuShortcutRemapper remapper(MainMenu::make(false));
    EXPECT_THROW(remapper.apply({Binding{Binding::Action::splitRight, "t",
                                         {Binding::Modifier::command, Binding::Modifier::control,
                                          Binding::Modifier::shift}}},
                                reserved),
                 MenuShortcutRemapper::Failure);
}

}  // namespace
