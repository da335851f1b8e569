#include <QKeyEvent>
#include <QLineEdit>
#include <QTest>
#include <QtGui/private/qguiapplication_p.h>
#include <qpa/qplatforminputcontext.h>
#include <qpa/qplatformintegration.h>

#include "TermEngine/keyboard/MacKeyCode.h"
#include "TermView/keyboard/KeyMapping.h"
#include "TermView/keyboard/OptionMetaMode.h"
#include "TermView/tests/support/ViewTestSupport.h"

namespace TermView {
namespace {

TEST(OptionMetaModeTest, RawValuesAndWhichAltKeysAreMeta) {
    for (const auto mode :
         {OptionMetaMode::off, OptionMetaMode::left, OptionMetaMode::right, OptionMetaMode::both}) {
        EXPECT_EQ(optionMetaModeFromRawValue(rawValue(mode)), mode);
    }
    EXPECT_EQ(optionMetaModeFromRawValue("Left"), std::nullopt);
    EXPECT_EQ(optionMetaModeFromRawValue(""), std::nullopt);
    struct Case {
        OptionMetaMode mode;
        bool left, right, meta;
    };
    for (const Case c : {Case{OptionMetaMode::off, true, false, false},
                         Case{OptionMetaMode::left, true, false, true},
                         Case{OptionMetaMode::left, true, true, false},
                         Case{OptionMetaMode::right, false, true, true},
                         Case{OptionMetaMode::right, true, false, false},
                         Case{OptionMetaMode::both, true, true, true},
                         Case{OptionMetaMode::both, false, false, false}}) {
        EXPECT_EQ(allowsMeta(c.mode, c.left, c.right), c.meta)
            << rawValue(c.mode) << c.left << c.right;
    }
}

TEST(KeyMappingTest, ThePhysicalKeyWinsOverTheLayoutsCharacter) {
    TermView::Testing::application();  // key events need the application's keyboard device
    // On a layout where the key right of Tab types "a", the X server still names its physical key.
    const QKeyEvent azerty(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, 24, 0x61, 0, "a");
    EXPECT_EQ(KeyMapping::referenceKeyCode(azerty), 12);  // the Q key's position
    EXPECT_EQ(KeyMapping::unshiftedCodepoint(azerty), 'q');
    const QKeyEvent synthetic(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, "a");
    EXPECT_EQ(KeyMapping::engineKey(synthetic), TermEngine::MacKeyCode::tesseltKey(0));
    const QKeyEvent keypad(QEvent::KeyPress, Qt::Key_5, Qt::KeypadModifier, "5");
    EXPECT_EQ(KeyMapping::referenceKeyCode(keypad), 87);
    const QKeyEvent unknown(QEvent::KeyPress, Qt::Key_MediaPlay, Qt::NoModifier);
    EXPECT_EQ(KeyMapping::engineKey(unknown), TermEngine::TesseltKeyRaw::unidentified);
    const QKeyEvent capsLocked(QEvent::KeyPress, Qt::Key_A, Qt::ShiftModifier | Qt::MetaModifier, 0,
                               0, 0x2, "A");
    EXPECT_EQ(KeyMapping::modifiers(capsLocked).rawValue, TermEngine::Modifiers::shift |
                                                              TermEngine::Modifiers::command |
                                                              TermEngine::Modifiers::capsLock);
}

TEST(KeyMappingTest, PrintableTextDropsControlsAndFunctionKeyCharacters) {
    EXPECT_EQ(KeyMapping::printableKeyText("\x1b[A", false), "[A");
    EXPECT_EQ(KeyMapping::printableKeyText("\x7f\x03", false), std::nullopt);
    EXPECT_EQ(KeyMapping::printableKeyText(QString(QChar(0xf700)), false), std::nullopt);
    EXPECT_EQ(KeyMapping::printableKeyText(QString(QChar(0xf700)), true), QString(QChar(0xf700)));
    EXPECT_EQ(KeyMapping::printableKeyText(QString::fromUtf8("é"), false), QString::fromUtf8("é"));
}

// Reading the compose table ahead of the first key leaves a dead key that is waiting for its
// letter as it was: the two still compose into one character for the focused editor. The
// platform's own compose step is driven directly, as the X keyboard code drives it.
TEST(KeyMappingTest, LoadingTheComposeTableKeepsAPendingDeadKey) {
    TermView::Testing::application();
    if (!KeyMapping::isKeyboardLayoutInputSource()) GTEST_SKIP() << "an input method takes the keys";
    QLineEdit edit;
    edit.show();
    edit.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&edit));
    edit.setFocus();
    QCoreApplication::processEvents();
    QPlatformIntegration* integration = QGuiApplicationPrivate::platformIntegration();
    QPlatformInputContext* context = integration ? integration->inputContext() : nullptr;
    ASSERT_NE(context, nullptr) << "no platform input context";
    constexpr quint32 deadAcuteKeysym = 0xfe51;
    const QKeyEvent dead(QEvent::KeyPress, Qt::Key_Dead_Acute, Qt::NoModifier, 0, deadAcuteKeysym,
                         0);
    // The table follows the locale (C.UTF-8 in the test runs; the C locale has none).
    ASSERT_TRUE(context->filterEvent(&dead)) << "the dead key did not start a composition";
    KeyMapping::loadComposeTable();
    const QKeyEvent letter(QEvent::KeyPress, Qt::Key_E, Qt::NoModifier, 0, 'e', 0, "e");
    EXPECT_TRUE(context->filterEvent(&letter));
    QCoreApplication::processEvents();
    EXPECT_EQ(edit.text(), QString::fromUtf8("\u00e9"));
}

}  // namespace
}  // namespace TermView
