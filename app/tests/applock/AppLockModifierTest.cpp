// The covers on real offscreen windows: a covered window's content is disabled, unreachable by
// keys and the pointer and hidden from accessibility; scenes follow their windows' phases.
#include <gtest/gtest.h>

#include <QAccessible>
#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>
#include <memory>

#include "app/applock/AppLockModifier.h"
#include "app/applock/PrivacyCover.h"
#include "app/applock/PrivacyShieldModifier.h"
#include "app/tests/support/ConfirmingAuthenticator.h"
#include "app/tests/support/QtApp.h"
#include "platform/async/ManualRunLoop.h"
#include "platform/async/VirtualClock.h"

namespace {

using namespace VarekSecurity;
using Ombry::AppLockModifier;
using Ombry::PrivacyCover;
using Ombry::PrivacyShieldModifier;
using Ombry::Testing::ConfirmingAuthenticator;
using Ombry::Testing::spinUntil;
using State = AppLockController::State;

// A window whose content is a text field and a button.
struct Scene {
    // The click handler captures this, so a Scene must stay where it was built: a moved one would
    // still count clicks in the old object.
    Scene() {
        window = std::make_unique<QWidget>();
        auto* layout = new QVBoxLayout(window.get());
        // The content is a widget of its own inside the window, so it can be disabled while a
        // cover beside it in the same window stays enabled.
        content = new QWidget(window.get());
        auto* inner = new QVBoxLayout(content);
        field = new QLineEdit(content);
        button = new QPushButton(QStringLiteral("Run"), content);
        QObject::connect(button, &QPushButton::clicked, [this] { ++clicks; });
        inner->addWidget(field);
        inner->addWidget(button);
        layout->addWidget(content);
        window->resize(480, 300);
    }
    // Activation arrives through events, hence the wait. A failed ASSERT_TRUE leaves only this
    // function, not the calling test.
    void showActive() {
        window->show();
        window->activateWindow();
        ASSERT_TRUE(spinUntil([&] { return window->isActiveWindow(); }));
    }
    // Requires the content to be open both to input and to accessibility. isVisible() also needs
    // the window to be shown, so a hidden window makes this false even without a cover.
    bool contentReachable() {
        QAccessibleInterface* access = QAccessible::queryAccessibleInterface(field);
        return content->isEnabled() && field->isVisible() && access != nullptr &&
               !access->state().invisible && !access->state().disabled;
    }

    // Owns the whole widget tree; the raw pointers below are valid only as long as the window
    // lives.
    std::unique_ptr<QWidget> window;
    QWidget* content = nullptr;
    QLineEdit* field = nullptr;
    QPushButton* button = nullptr;
    int clicks = 0;
};

class AppLockModifierTest : public ::testing::Test {
  protected:
    void SetUp() override { Ombry::Testing::qtApp(); }
    // The test's own scenes and modifiers are already destroyed here. The controller goes next,
    // and the loop then settles while it and the clock still exist.
    void TearDown() override {
        controller.reset();
        loop.settle();
    }
    // The controller works on the test's loop and virtual clock, so its tasks progress only when a
    // test runs the loop.
    std::shared_ptr<AppLockController> make(AppLockSettings settings) {
        return AppLockController::make(settings, std::make_shared<ConfirmingAuthenticator>(),
                                       nullptr, clock, loop.context().get_executor());
    }

    // Declared first and so destroyed last, because the controller is built on its executor.
    OmbryAsync::ManualRunLoop loop;
    std::shared_ptr<OmbryAsync::VirtualClock> clock = std::make_shared<OmbryAsync::VirtualClock>();
    std::shared_ptr<AppLockController> controller;
};

// A controller made with these settings starts out locked, so a modifier covers its window at
// once.
const AppLockSettings lockOn{true, 60, std::nullopt, false, AuthPolicy::deviceOwner};

TEST_F(AppLockModifierTest, ALockedWindowIsCoveredAndItsContentUnreachable) {
    controller = make(lockOn);
    Scene scene;
    scene.showActive();
    // Focus is set before the cover comes, so that there is a focus to give back after the unlock.
    scene.field->setFocus();
    AppLockModifier modifier(scene.window.get(), scene.content, controller,
                             [] { return new PrivacyCover(); });
    // The cover is in place when the constructor returns, with no events needed.
    ASSERT_TRUE(modifier.isCovered());
    EXPECT_EQ(controller->scenePhase(), AppLockScenePhase::active);
    EXPECT_EQ(controller->registeredSceneCount(), 1u);

    EXPECT_FALSE(scene.content->isEnabled());
    // Only the content is disabled directly; Qt passes that on to its children.
    EXPECT_FALSE(scene.button->isEnabled());
    EXPECT_FALSE(scene.contentReachable());
    QAccessibleInterface* access = QAccessible::queryAccessibleInterface(scene.field);
    // The field still has an accessibility object, which must report itself invisible.
    ASSERT_NE(access, nullptr);
    EXPECT_TRUE(access->state().invisible);
    EXPECT_TRUE(scene.window->isAncestorOf(modifier.cover()));
    EXPECT_EQ(modifier.cover()->geometry(), scene.window->rect());
    // Keys and clicks do not reach the content.
    QTest::keyClicks(scene.window.get(), QStringLiteral("secret"));
    // Sent straight to the field and the button, past the focus: Qt widgets ignore key and mouse
    // events while disabled.
    QTest::keyClicks(scene.field, QStringLiteral("secret"));
    QTest::mouseClick(scene.button, Qt::LeftButton);
    EXPECT_EQ(scene.field->text(), QString());
    EXPECT_EQ(scene.clicks, 0);
    // The focus may be on the cover or nowhere, but not inside the content.
    EXPECT_FALSE(scene.content->isAncestorOf(QApplication::focusWidget()));

    // Saving a picture does not create missing folders.
    QDir().mkpath(OMBRY_TEST_PICTURES);
    EXPECT_TRUE(scene.window->grab().save(QString::fromUtf8(OMBRY_TEST_PICTURES) +
                                          QStringLiteral("/app-lock-cover.png")));

    // Unlocked: the same content comes back, with its focus.
    EXPECT_EQ(loop.run(controller->unlock("unlock")), OwnerCheckOutcome::confirmed);
    EXPECT_FALSE(modifier.isCovered());
    EXPECT_TRUE(scene.contentReachable());
    EXPECT_EQ(QApplication::focusWidget(), scene.field);
    QTest::keyClicks(scene.field, QStringLiteral("typed"));
    EXPECT_EQ(scene.field->text(), QStringLiteral("typed"));
    QTest::mouseClick(scene.button, Qt::LeftButton);
    // The count is 1, not 2: the click made under the cover was dropped, not kept for later.
    EXPECT_EQ(scene.clicks, 1);

    // A system lock covers the window again within this call, without the clock moving.
    controller->handle(RelockEvent::systemLocked());
    EXPECT_TRUE(modifier.isCovered());
}

TEST_F(AppLockModifierTest, PhasesFollowTheWindows) {
    controller = make({true, 60, std::nullopt, true, AuthPolicy::deviceOwner});
    // Unlocked first, so that the covers below come from window phases and not from the lock.
    EXPECT_EQ(loop.run(controller->unlock("unlock")), OwnerCheckOutcome::confirmed);
    Scene first;
    Scene second;
    first.showActive();
    AppLockModifier firstModifier(first.window.get(), first.content, controller,
                                  [] { return new PrivacyCover(); });
    AppLockModifier secondModifier(second.window.get(), second.content, controller,
                                   [] { return new PrivacyCover(); });
    // One active window, one hidden: the application is active.
    EXPECT_EQ(controller->scenePhase(), AppLockScenePhase::active);
    // Covers are decided per window, while scenePhase() speaks for all of them: the second window
    // was never shown, so it is covered although the application is active.
    EXPECT_FALSE(firstModifier.isCovered());
    EXPECT_TRUE(secondModifier.isCovered());

    // The other window takes the focus: the first is inactive and obscured when inactive.
    second.showActive();
    // showActive() waited only for the second window to become active; the first must also have
    // lost its active state.
    ASSERT_TRUE(spinUntil([&] { return !first.window->isActiveWindow(); }));
    EXPECT_TRUE(firstModifier.isCovered());
    EXPECT_FALSE(secondModifier.isCovered());

    // Moving a scene to another controller takes it out of the first one.
    auto other = make(lockOn);
    secondModifier.setController(other);
    EXPECT_EQ(other->registeredSceneCount(), 1u);
    // The one scene left is the first modifier's.
    EXPECT_EQ(controller->registeredSceneCount(), 1u);
    EXPECT_TRUE(secondModifier.isCovered());  // the other controller is locked
}

TEST_F(AppLockModifierTest, RemovingTheLastWindowPutsTheApplicationInTheBackground) {
    // The lock is off here, yet scenes are still registered and phases followed.
    controller = make({false, 0, std::nullopt, false, AuthPolicy::deviceOwner});
    auto scene = std::make_unique<Scene>();
    scene->showActive();
    auto modifier = std::make_unique<AppLockModifier>(
        scene->window.get(), scene->content, controller, [] { return new PrivacyCover(); });
    EXPECT_EQ(controller->scenePhase(), AppLockScenePhase::active);
    // Only the modifier goes and the window stays open, so the background phase comes from having
    // no registered scene left.
    modifier.reset();
    EXPECT_EQ(controller->registeredSceneCount(), 0u);
    EXPECT_EQ(controller->scenePhase(), AppLockScenePhase::background);
}

// The shield has no controller, so nothing needs unlocking. An inactive window is covered only
// when the flag asks for it, a hidden one in both rounds.
TEST_F(AppLockModifierTest, ThePrivacyShieldCoversByPhaseAlone) {
    for (const bool obscureWhenInactive : {false, true}) {
        Scene scene;
        Scene other;
        scene.showActive();
        PrivacyShieldModifier shield(scene.window.get(), scene.content, obscureWhenInactive);
        EXPECT_FALSE(shield.isCovered());
        other.showActive();
        ASSERT_TRUE(spinUntil([&] { return !scene.window->isActiveWindow(); }));
        EXPECT_EQ(shield.isCovered(), obscureWhenInactive);
        scene.window->hide();
        EXPECT_TRUE(shield.isCovered());
        EXPECT_FALSE(scene.contentReachable());
    }
}

}  // namespace
