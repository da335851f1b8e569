#include <gtest/gtest.h>

#include <string>

#include "OmbryLibrary/policy/EffectPolicy.h"

namespace {

namespace EffectPolicy = OmbryLibrary::EffectPolicy;
using ClipboardDecision = EffectPolicy::ClipboardDecision;

struct ClipboardCase {
    const char* name;
    std::int64_t characters;
    std::optional<std::string> host;
    bool allowRemote;
    ClipboardDecision expected;
};

TEST(EffectPolicyTest, ClipboardDecisions) {
    const ClipboardCase cases[] = {
        {"local_empty", 0, std::nullopt, false,
         ClipboardDecision::allow("Copied by the program (0 characters)")},
        {"local_setting_on", 12, std::nullopt, true,
         ClipboardDecision::allow("Copied by the program (12 characters)")},
        {"local_one", 1, std::nullopt, false,
         ClipboardDecision::allow("Copied by the program (1 characters)")},
        {"remote_allowed", 5, "deploy@web-1 (prod)", true,
         ClipboardDecision::allow("Copied by deploy@web-1 (prod) (5 characters)")},
        {"remote_blocked", 5, "web-1", false,
         ClipboardDecision::refuse("Blocked a clipboard write from web-1 (Ombry \xE2\x96\xB8 Allow "
                                   "Remote Hosts to Copy)")},
        {"remote_blocked_whatever_its_length", 0, "web-1", false,
         ClipboardDecision::refuse("Blocked a clipboard write from web-1 (Ombry \xE2\x96\xB8 Allow "
                                   "Remote Hosts to Copy)")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto decision = EffectPolicy::clipboardDecision(c.characters, c.host, c.allowRemote);
        EXPECT_EQ(decision, c.expected);
        EXPECT_EQ(decision.allows(), c.expected.decision == ClipboardDecision::Case::allow);
    }
    // Equal only with the same case and the same notice.
    EXPECT_NE(ClipboardDecision::allow("x"), ClipboardDecision::refuse("x"));
    EXPECT_NE(ClipboardDecision::allow("x"), ClipboardDecision::allow("y"));
}

struct TitleCase {
    const char* name;
    std::string title;
    std::string shown;
};

TEST(EffectPolicyTest, DisplayTitles) {
    const std::string ombry = "Ombry";
    const TitleCase cases[] = {
        {"plain", "vim notes.md", "vim notes.md"},
        {"empty", "", "~"},
        {"exactly_4096_bytes", std::string(4096, 'a'), std::string(4096, 'a')},
        {"4097_bytes", std::string(4097, 'a'), ombry},
        {"multibyte_at_the_limit", std::string(4094, 'a') + "\xC3\xA9",
         std::string(4094, 'a') + "\xC3\xA9"},
        {"tab", "a\tb", ombry},
        {"escape", "evil\x1b]0;x", ombry},
        {"nul", std::string("a\0b", 3), ombry},
        {"delete", "a\x7f", ombry},
        {"c1_control", "a\xC2\x9B", ombry},
        {"arabic_letter_mark", "a\xD8\x9C", ombry},
        {"left_to_right_mark", "a\xE2\x80\x8E", ombry},
        {"right_to_left_mark", "a\xE2\x80\x8F", ombry},
        {"line_separator", "first\xE2\x80\xA8second", ombry},
        {"paragraph_separator", "first\xE2\x80\xA9second", ombry},
        {"right_to_left_override", "a\xE2\x80\xAE", ombry},
        {"first_strong_isolate", "a\xE2\x81\xA8", ombry},
        {"right_to_left_isolate", "a\xE2\x81\xA7", ombry},
        {"pop_directional_isolate", "a\xE2\x81\xA9", ombry},
        {"zero_width_space_shown",
         "a\xE2\x80\x8B"
         "b",
         "a\xE2\x80\x8B"
         "b"},
        {"just_above_isolates_shown", "a\xE2\x81\xAA", "a\xE2\x81\xAA"},
        {"emoji_shown", "build \xF0\x9F\x9A\x80", "build \xF0\x9F\x9A\x80"},
        {"invalid_utf8", "title \xFF\xFE", ombry},
        {"truncated_sequence", "title \xE2\x80", ombry},
        {"access_key", "deploy AKIAIOSFODNN7EXAMPLE", ombry},
        {"bearer_token", "curl -H 'Authorization: Bearer ghp_16C7e42F292c6912E7710c838347Ae178B4a'",
         ombry},
        {"credentials_in_url", "git clone https://user:hunter2secret@example.com/repo.git", ombry},
        {"password_option", "mysql --password=s3cretvalue", ombry},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(EffectPolicy::displayTitle(c.title), c.shown);
    }
}

TEST(EffectPolicyTest, Labels) {
    const std::optional<std::string> none;
    EXPECT_EQ(EffectPolicy::label("", "fallback", std::string("web-1")), "[web-1] fallback");
    EXPECT_EQ(EffectPolicy::label("text", "fallback", std::string("web-1")), "[web-1] text");
    EXPECT_EQ(EffectPolicy::label("text", "fallback", none), "text");
    EXPECT_EQ(EffectPolicy::label("", "fallback", none), "fallback");
    EXPECT_EQ(EffectPolicy::label("", "", std::string("")), "[] ");
}

}  // namespace

namespace {

// Random bytes, biased towards UTF-8 lead and continuation bytes, controls and the bytes of the
// direction-changing characters, from a fixed seed.
std::string hostileTitle(std::uint32_t& seed) {
    const auto next = [&] {
        seed = seed * 1'103'515'245u + 12'345u;
        return seed >> 16;
    };
    static const unsigned char pieces[] = {0x00, 0x07, 0x1b, 0x7f, 0xc2, 0x9b, 0xe2, 0x80,
                                           0x8f, 0xa8, 0x81, 0xa7, 0xf0, 0x9f, 0xff, 'a'};
    std::string out(next() % 5000, '\0');
    for (auto& byte : out)
        byte = char(next() % 3 == 0 ? pieces[next() % std::size(pieces)] : 0x20 + next() % 0x5f);
    return out;
}

}  // namespace

TEST(EffectPolicyTest, HostileTitlesGiveTheTitleOrAFixedText) {
    std::uint32_t seed = 73;
    for (int i = 0; i < 2000; ++i) {
        const std::string title = hostileTitle(seed);
        const std::string shown = EffectPolicy::displayTitle(title);
        EXPECT_TRUE(shown == title || shown == "Ombry" || shown == "~") << i;
        if (shown == title && !title.empty()) {
            EXPECT_LE(title.size(), EffectPolicy::maximumTitleBytes);
            EXPECT_EQ(title.find('\x1b'), std::string::npos);
        }
    }
}
