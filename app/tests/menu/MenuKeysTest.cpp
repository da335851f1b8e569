/*
 * Checks how a menu key equivalent, a key string plus a modifier mask, turns into Linux shortcuts
 * in three forms: a label, one key sequence, and the list of sequences that should match. Command
 * alone becomes Ctrl+Shift, and adding Shift, Option or Control selects a different combination.
 */
#include <gtest/gtest.h>

#include "app/menu/MenuKeys.h"
#include "app/tests/support/QtApp.h"

using namespace Ombry;

namespace {
constexpr std::uint32_t cmd = MenuModifier::command;
constexpr std::uint32_t shift = MenuModifier::shift;
constexpr std::uint32_t opt = MenuModifier::option;
constexpr std::uint32_t ctrl = MenuModifier::control;
}  // namespace

// The labels of the menu's examples, in the desktop's text form of their Linux keys.
TEST(MenuKeysTest, LabelsInTheDesktopsTextForm) {
    Ombry::Testing::qtApp();
    // The rows cover all eight modifier sets that contain Command. "{" is written as Shift with
    // "[", so with Command it gets the Command and Shift combination, Ctrl+Shift+Super. An empty
    // key still yields the modifier prefix as a label, although linuxKeySequence gives an empty
    // sequence for it.
    const struct {
        std::string key;
        std::uint32_t modifiers;
        const char* label;
    } cases[] = {
        {"t", ctrl | shift | cmd, "Ctrl+Super+T"},
        {"T", cmd, "Ctrl+Shift+Super+T"},  // an upper-case key implies Shift
        {"{", cmd, "Ctrl+Shift+Super+["},
        {"/", cmd, "Ctrl+Shift+/"},
        {" ", 0, "Space"},
        {MenuKey::up, opt | cmd, "Ctrl+Alt+Shift+Up"},
        {"d", MenuModifier::function | cmd, "fn Ctrl+Shift+D"},
        {"d", cmd, "Ctrl+Shift+D"},
        {MenuKey::returnKey, shift | cmd, "Ctrl+Shift+Super+Return"},
        {"1", ctrl | opt | cmd, "Ctrl+Alt+Super+1"},
        {"=", ctrl | cmd, "Ctrl+Alt+="},
        {"e", shift | opt | cmd, "Ctrl+Alt+Shift+Super+E"},
        {"x", ctrl | shift | opt | cmd, "Alt+Shift+Super+X"},
        {"\x7f", 0, "Backspace"},
        {"", cmd, "Ctrl+Shift+"},
    };
    for (const auto& each : cases) {
        SCOPED_TRACE(each.label);
        EXPECT_EQ(shortcutLabel(each.key, each.modifiers), QString::fromUtf8(each.label));
    }
}

// Every modifier set with Command has its own Linux combination, never Ctrl or Alt alone.
TEST(MenuKeysTest, EachCommandSetHasItsOwnCombination) {
    std::set<int> seen;
    // Each bit of extra adds one modifier: 5 is binary 101, so it adds Shift and Control to
    // Command, which gives Ctrl+Super.
    for (std::uint32_t extra = 0; extra < 8; ++extra) {
        std::uint32_t mask = cmd;
        if (extra & 1) mask |= shift;
        if (extra & 2) mask |= opt;
        if (extra & 4) mask |= ctrl;
        const auto held = linuxModifiers(mask);
        // insert reports false when an earlier mask already produced the same combination.
        EXPECT_TRUE(seen.insert(held.toInt()).second) << std::hex << mask;
        // Terminal programs read plain Ctrl and Alt chords themselves, such as Ctrl+C, so a menu
        // shortcut must not use them.
        EXPECT_NE(held, Qt::KeyboardModifiers(Qt::ControlModifier));
        EXPECT_NE(held, Qt::KeyboardModifiers(Qt::AltModifier));
    }
}

TEST(MenuKeysTest, KeySequencesPressTheLinuxKeys) {
    EXPECT_EQ(linuxKeySequence({"d", cmd}), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_D));
    EXPECT_EQ(linuxKeySequence({MenuKey::left, opt | cmd}),
              QKeySequence(Qt::CTRL | Qt::ALT | Qt::SHIFT | Qt::Key_Left));
    // "+" stays Key_Plus with the plain Command combination, whereas "}" below becomes the "]" key
    // and gains Super for its Shift.
    EXPECT_EQ(linuxKeySequence({"+", cmd}), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Plus));
    EXPECT_EQ(linuxKeySequence({"}", cmd}),
              QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::META | Qt::Key_BracketRight));
    EXPECT_TRUE(linuxKeySequence({"", cmd}).isEmpty());
}

// A symbol typed with Shift also matches as Qt reports it once Shift made the symbol.
TEST(MenuKeysTest, ShiftedSymbolsAlsoMatchWithoutShift) {
    // List equality also checks order: the full combination comes first, then the one without
    // Shift.
    EXPECT_EQ(linuxKeySequences({"+", cmd}),
              (QList<QKeySequence>{QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Plus),
                                   QKeySequence(Qt::CTRL | Qt::Key_Plus)}));
    EXPECT_EQ(linuxKeySequences({"-", cmd}),
              QList<QKeySequence>{QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Minus)});
    // Command with Control maps to Ctrl+Alt, which has no Shift to drop, so one sequence is
    // enough.
    EXPECT_EQ(linuxKeySequences({"=", MenuModifier::control | cmd}),
              QList<QKeySequence>{QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_Equal)});
    EXPECT_TRUE(linuxKeySequences({"", cmd}).isEmpty());
}
