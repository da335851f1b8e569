#include <gtest/gtest.h>

#include <optional>

#include "terminal/ModeState.h"

namespace zaririrovi {
namespace {

constexpr uint64_t blinkBit = 0x1000;

TEST(ModeState, InitialValuesFollowTheDefaultBlink) {
    struct Case {
        std::optional<bool> blink;
        uint64_t values;
    };
    const Case cases[] = {
        {false, 0x64002204},  // the C defaults: blink present and false
        {std::nullopt, 0x64002204 | blinkBit},
        {true, 0x64002204 | blinkBit},
    };
    for (const Case& c : cases) {
        const ModeState state = ModeState::initial(defaultModeWord, c.blink);
        EXPECT_EQ(state.values, c.values);
        EXPECT_EQ(state.defaults, defaultModeWord);
        EXPECT_EQ(state.saved, 0x64002204u);
        EXPECT_EQ(state.get(Mode::cursorBlinking), c.values == (0x64002204 | blinkBit));
    }
}

TEST(ModeState, SavedWordStartsFixedWhateverTheDefaults) {
    const ModeState state = ModeState::initial(modeBit(Mode::insert), false);
    EXPECT_EQ(state.values, modeBit(Mode::insert));
    EXPECT_EQ(state.defaults, modeBit(Mode::insert));
    EXPECT_EQ(state.saved, 0x64002204u);
}

TEST(ModeState, DefaultsKeepOnlyKnownModeBits) {
    const ModeState state = ModeState::initial(~uint64_t{0}, std::nullopt);
    EXPECT_EQ(state.defaults, knownModesMask);
    EXPECT_EQ(state.values, knownModesMask);
}

TEST(ModeState, SetChangesOnlyItsOwnBit) {
    for (const ModeInfo& info : modeTable) {
        ModeState state = ModeState::initial(defaultModeWord, false);
        const uint64_t before = state.values;
        state.set(info.mode, !info.defaultValue);
        EXPECT_EQ(state.values, before ^ modeBit(info.mode)) << info.number;
        EXPECT_EQ(state.get(info.mode), !info.defaultValue) << info.number;
        EXPECT_EQ(state.values & ~knownModesMask, 0u);
        state.set(info.mode, info.defaultValue);
        EXPECT_EQ(state.values, before) << info.number;
        EXPECT_EQ(state.defaults, defaultModeWord);
        EXPECT_EQ(state.saved, ModeState::initialSavedWord);
    }
}

TEST(ModeState, SaveAndRestoreRoundTripPerMode) {
    ModeState state = ModeState::initial(defaultModeWord, false);
    state.set(Mode::bracketedPaste, true);
    state.save(Mode::bracketedPaste);
    state.set(Mode::origin, true);  // changed but not saved
    state.set(Mode::bracketedPaste, false);
    EXPECT_TRUE(state.getSaved(Mode::bracketedPaste));

    EXPECT_TRUE(state.restore(Mode::bracketedPaste));
    EXPECT_TRUE(state.get(Mode::bracketedPaste));
    // Saving one mode leaves the other saved bits as they were.
    EXPECT_EQ(state.saved, ModeState::initialSavedWord | modeBit(Mode::bracketedPaste));

    // A mode never saved restores from the initial saved word: autowrap on, origin off.
    state.set(Mode::autowrap, false);
    EXPECT_TRUE(state.restore(Mode::autowrap));
    EXPECT_TRUE(state.get(Mode::autowrap));
    EXPECT_FALSE(state.restore(Mode::origin));
    EXPECT_FALSE(state.get(Mode::origin));
}

TEST(ModeState, SavingAClearedModeRestoresItCleared) {
    ModeState state = ModeState::initial(defaultModeWord, false);
    state.set(Mode::cursorVisible, false);
    state.save(Mode::cursorVisible);
    state.set(Mode::cursorVisible, true);
    EXPECT_FALSE(state.restore(Mode::cursorVisible));
    EXPECT_FALSE(state.get(Mode::cursorVisible));
    EXPECT_EQ(state.saved, ModeState::initialSavedWord & ~modeBit(Mode::cursorVisible));
}

TEST(ModeState, DefaultWordChangesAndRestoresPerMode) {
    ModeState state = ModeState::initial(defaultModeWord, false);
    state.setDefault(Mode::bracketedPaste, true);
    EXPECT_TRUE(state.getDefault(Mode::bracketedPaste));
    EXPECT_FALSE(state.get(Mode::bracketedPaste));  // the current value is its own
    state.restoreDefault(Mode::bracketedPaste);
    EXPECT_TRUE(state.get(Mode::bracketedPaste));

    state.set(Mode::autowrap, false);
    state.set(Mode::insert, true);
    state.restoreDefault(Mode::autowrap);
    EXPECT_TRUE(state.get(Mode::autowrap));
    EXPECT_TRUE(state.get(Mode::insert));  // other modes keep their value
}

TEST(ModeState, FullResetRestoresDefaultsAndTheSavedWord) {
    ModeState state = ModeState::initial(defaultModeWord, std::nullopt);
    state.setDefault(Mode::bracketedPaste, true);
    state.set(Mode::origin, true);
    state.set(Mode::autowrap, false);
    state.set(Mode::insert, true);
    state.save(Mode::insert);
    state.save(Mode::autowrap);

    state.fullReset(false);
    EXPECT_EQ(state.values, defaultModeWord | modeBit(Mode::bracketedPaste));
    EXPECT_EQ(state.saved, 0x64002204u);
    EXPECT_EQ(state.defaults, defaultModeWord | modeBit(Mode::bracketedPaste));

    state.fullReset(std::nullopt);
    EXPECT_TRUE(state.get(Mode::cursorBlinking));
}

}  // namespace
}  // namespace zaririrovi
