// The line-editing keys' byte table and declines, on the menu's Linux key table.
#include <gtest/gtest.h>

#include <QKeyEvent>

#include "TermSession/session/TerminalLaunch.h"
#include "app/menu/MenuKeys.h"
#include "app/pane/LineEditingKeys.h"

using namespace Ombry;
using KeyClass = LineEditingKeys::KeyClass;

namespace {

constexpr Qt::KeyboardModifiers ctrl = Qt::ControlModifier;
constexpr Qt::KeyboardModifiers shift = Qt::ShiftModifier;
constexpr Qt::KeyboardModifiers alt = Qt::AltModifier;
// Qt reports the Super key as Meta on Linux.
constexpr Qt::KeyboardModifiers super = Qt::MetaModifier;

// The bytes a Linux key press gives; none: declined.
std::optional<std::string> bytesFor(int key, Qt::KeyboardModifiers held, bool zsh) {
    // No mask means that the held keys have no counterpart in the menu's modifiers, for example
    // Super alone; this differs from a mask of zero, which means that nothing is held.
    const auto mask = menuModifiers(held);
    const KeyClass keyClass = LineEditingKeys::classify(key, mask);
    // The mask must be tested before it is read on the next line. A key can still be declined
    // after this point, since bytes may itself give nothing, as it does for Ctrl+Shift+Super+Z
    // without zsh.
    if (!mask || keyClass == KeyClass::other) return std::nullopt;
    return LineEditingKeys::bytes(keyClass, *mask, zsh);
}

}  // namespace

TEST(LineEditingKeys, TheTableOfBytesWithAndWithoutZshIntegration) {
    struct Row {
        int key;
        Qt::KeyboardModifiers held;
        // An empty optional in either column means that the key is declined in that mode.
        std::optional<std::string> zsh;
        // Some of the values below are written as two adjacent literals: a hex escape takes every
        // hex digit that follows, so a "b" or "f" directly after \x1b would become part of the
        // number.
        std::optional<std::string> other;
    };
    // Command is Ctrl+Shift, Shift+Command Ctrl+Shift+Super, Option is Alt.
    const std::vector<Row> rows{
        {Qt::Key_Left, ctrl | shift, "\x1b[9001~", "\x01"},
        {Qt::Key_Right, ctrl | shift, "\x1b[9002~", "\x05"},
        {Qt::Key_Left, alt, "\x1b[9003~",
         "\x1b"
         "b"},
        {Qt::Key_Right, alt, "\x1b[9004~",
         "\x1b"
         "f"},
        {Qt::Key_Backspace, ctrl | shift, "\x1b[9005~", "\x15"},
        {Qt::Key_Backspace, alt, "\x1b[9006~", "\x1b\x7f"},
        {Qt::Key_Z, ctrl | shift, "\x1b[9007~", "\x1f"},
        {Qt::Key_Z, ctrl | shift | super, "\x1b[9008~", std::nullopt},
        // Declines.
        {Qt::Key_Z, alt, std::nullopt, std::nullopt},
        {Qt::Key_Left, ctrl | alt | shift, std::nullopt, std::nullopt},  // Command+Option
        {Qt::Key_Left, ctrl | alt, std::nullopt, std::nullopt},          // Control+Command
        {Qt::Key_Left, ctrl, std::nullopt, std::nullopt},                // Control
        {Qt::Key_Left, alt | shift, std::nullopt, std::nullopt},         // Shift+Option
        {Qt::Key_Left, ctrl | shift | super, std::nullopt, std::nullopt},
        {Qt::Key_Left, {}, std::nullopt, std::nullopt},
        {Qt::Key_Left, alt | super, std::nullopt, std::nullopt},  // Super has no row
        {Qt::Key_Up, alt, std::nullopt, std::nullopt},
        {Qt::Key_X, ctrl | shift, std::nullopt, std::nullopt},
    };
    // Every row runs in both modes, so a decline has to hold with and without the integration
    // unless the row says otherwise.
    for (const auto& row : rows) {
        SCOPED_TRACE(testing::Message() << "key " << row.key << " mods " << row.held.toInt());
        EXPECT_EQ(bytesFor(row.key, row.held, true), row.zsh);
        EXPECT_EQ(bytesFor(row.key, row.held, false), row.other);
    }
}

TEST(LineEditingKeys, UndoIsTheCharacterZWithCommandNotTheKeyPosition) {
    const auto command = menuModifiers(ctrl | shift);
    ASSERT_TRUE(command);
    EXPECT_EQ(LineEditingKeys::classify(Qt::Key_Z, command), KeyClass::undo);
    // The key that types "y" on a German layout sits where Z is on QWERTY: not undo.
    EXPECT_EQ(LineEditingKeys::classify(Qt::Key_Y, command), KeyClass::other);
    // The letter alone is not enough: with Option instead of Command the same key is no undo.
    EXPECT_EQ(LineEditingKeys::classify(Qt::Key_Z, menuModifiers(alt)), KeyClass::other);
}

// Both conditions must hold: the shell was started with the integration, and its file name is
// exactly zsh. A folder called zsh-5.9 does not count, and neither does a program called zsh5.
TEST(LineEditingKeys, OnlyAnIntegratedZshGetsThePrivateSequences) {
    struct Row {
        std::string executable;
        bool integrated;
        bool zsh;
    };
    for (const auto& row : std::vector<Row>{{"/usr/bin/zsh", true, true},
                                            {"/usr/bin/zsh", false, false},
                                            {"/bin/bash", true, false},
                                            {"/usr/bin/fish", true, false},
                                            {"/opt/zsh-5.9/bin/zsh5", true, false}}) {
        TermSession::TerminalLaunch launch;
        launch.executable = row.executable;
        launch.integrated = row.integrated;
        EXPECT_EQ(LineEditingKeys::zshIntegration(launch), row.zsh) << row.executable;
    }
}

// Ctrl+Shift held together read as Command, and what is added to them keeps its meaning: Alt adds
// Option and Super adds Shift. Ctrl+Alt is a pair of its own for Command+Control, not
// Control+Option. The keypad flag is ignored.
TEST(MenuKeys, LinuxModifiersReadBackIntoTheMenuMask) {
    using M = MenuModifier;
    struct Row {
        Qt::KeyboardModifiers held;
        std::optional<std::uint32_t> mask;
    };
    for (const auto& row : std::vector<Row>{{ctrl | shift, M::command},
                                            {ctrl | shift | super, M::command | M::shift},
                                            {ctrl | alt | shift, M::command | M::option},
                                            {ctrl | alt, M::command | M::control},
                                            {alt, M::option},
                                            {ctrl, M::control},
                                            {shift, M::shift},
                                            {{}, 0u},
                                            {super, std::nullopt},
                                            {ctrl | shift | Qt::KeypadModifier, M::command}}) {
        EXPECT_EQ(menuModifiers(row.held), row.mask) << row.held.toInt();
        // Only masks with Command are turned back into Linux keys, and they must give the keys
        // they came from. The keypad flag is taken off the expected value because the mask does
        // not carry it: Ctrl+Shift+Keypad becomes Command and returns as Ctrl+Shift.
        if (row.mask && *row.mask & M::command) {
            EXPECT_EQ(linuxModifiers(*row.mask), row.held & ~Qt::KeypadModifier);
        }
    }
}
