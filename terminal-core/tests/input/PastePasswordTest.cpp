// The one-shot password of paste events, drawn from a seeded source: its alphabet and length,
// the skipped bytes and an even spread over the alphabet.
#include <gtest/gtest.h>

#include <map>
#include <set>

#include "input/PastePassword.h"
#include "support/StreamCorpus.h"

namespace zaririrovi {
namespace {

bool seeded(void* context, std::span<uint8_t> out) {
    auto* random = static_cast<ombry::corpus::Random*>(context);
    for (uint8_t& byte : out) byte = static_cast<uint8_t>(random->next());
    return true;
}

// The first batch holds only `first`, every later one only `later`.
struct TwoValues {
    uint8_t first;
    uint8_t later;
    int calls = 0;
};
bool twoValues(void* context, std::span<uint8_t> out) {
    auto* v = static_cast<TwoValues*>(context);
    for (uint8_t& byte : out) byte = v->calls == 0 ? v->first : v->later;
    ++v->calls;
    return true;
}

bool failing(void*, std::span<uint8_t>) { return false; }

TEST(PastePasswordTest, AlphabetAndLength) {
    EXPECT_EQ(pastePasswordAlphabet.size(), 57u);
    for (char banned : std::string_view("01lIO")) {
        EXPECT_EQ(pastePasswordAlphabet.find(banned), std::string_view::npos);
    }
    ombry::corpus::Random random(7);
    std::set<std::string> seen;
    for (int i = 0; i < 200; ++i) {
        PastePassword password;
        ASSERT_TRUE(drawPastePassword(seeded, &random, password));
        for (char c : password) EXPECT_NE(pastePasswordAlphabet.find(c), std::string_view::npos);
        seen.emplace(password.data(), password.size());
    }
    EXPECT_EQ(seen.size(), 200u);
}

TEST(PastePasswordTest, EveryCharacterHasFourBytesAndHighBytesAreSkipped) {
    std::map<char, int> bytesPerCharacter;
    for (unsigned b = 0; b < 256; ++b) {
        TwoValues source{static_cast<uint8_t>(b), 0};
        PastePassword password;
        ASSERT_TRUE(drawPastePassword(twoValues, &source, password));
        if (b < 228) {
            // One byte value picks one character, so every character comes from 4 values of
            // the 228 used: no modulo bias.
            EXPECT_EQ(std::string(password.data(), password.size()),
                      std::string(pastePasswordLength, pastePasswordAlphabet[b % 57]));
            ++bytesPerCharacter[password[0]];
        } else {
            // A skipped byte picks nothing: the password comes from the next batch.
            EXPECT_EQ(source.calls, 2);
            EXPECT_EQ(password[0], pastePasswordAlphabet[0]);
        }
    }
    ASSERT_EQ(bytesPerCharacter.size(), 57u);
    for (const auto& [c, n] : bytesPerCharacter) EXPECT_EQ(n, 4) << c;
}

TEST(PastePasswordTest, NoRandomBytesNoPassword) {
    PastePassword password;
    EXPECT_FALSE(drawPastePassword(failing, nullptr, password));
    EXPECT_TRUE(drawPastePassword(systemRandomBytes, nullptr, password));
}

}  // namespace
}  // namespace zaririrovi
