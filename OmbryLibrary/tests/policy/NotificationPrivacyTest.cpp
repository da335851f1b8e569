#include <gtest/gtest.h>

#include <iterator>
#include <limits>
#include <random>
#include <string>

#include "OmbryLibrary/policy/NotificationPrivacy.h"
#include "ai-core/base/UnicodeText.h"

namespace Privacy = OmbryLibrary::NotificationPrivacy;
using Privacy::CommandFinished;
using Privacy::Preview;
using Privacy::ProgramNotification;

namespace {

Preview shown(const Privacy::Event& event, bool showContent,
              std::optional<std::string> source = std::nullopt) {
    auto preview = Privacy::preview(event, false, showContent, source, "fallback");
    EXPECT_TRUE(preview);
    return preview.value_or(Preview{});
}

}  // namespace

TEST(NotificationPrivacyTest, FinishedCommandBodies) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double infinity = std::numeric_limits<double>::infinity();
    struct Row {
        const char* name;
        std::optional<std::int32_t> exitCode;
        double elapsed;
        const char* body;
    };
    const Row rows[] = {
        {"no_code_rounds_half_up", std::nullopt, 59.5, "Command finished after 1 min 0 s"},
        {"hours_drop_seconds", 0, 3725, "Command succeeded after 1 h 2 min"},
        {"failed_with_minutes", 2, 65, "Command failed (exit 2) after 1 min 5 s"},
        {"negative_code", -1, 11, "Command failed (exit -1) after 11 s"},
        {"negative_elapsed", 1, -30, "Command failed (exit 1) after 0 s"},
        {"nan_elapsed", 0, nan, "Command succeeded after 0 s"},
        {"infinite_elapsed", 0, infinity, "Command succeeded after 0 s"},
        {"half_second_rounds_away", 0, 0.5, "Command succeeded after 1 s"},
        {"just_below_a_minute", 0, 59.4, "Command succeeded after 59 s"},
        {"clamped_to_ten_years", 0, 1e12, "Command succeeded after 87600 h 0 min"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(shown(CommandFinished{"make", row.exitCode, row.elapsed}, false).body, row.body);
    }
}

TEST(NotificationPrivacyTest, FinishedCommandTitles) {
    struct Row {
        const char* name;
        std::string command;
        bool showContent;
        std::optional<std::string> source;
        std::string title;
    };
    const Row rows[] = {
        {"content_off", "git push", false, std::nullopt, "Ombry"},
        {"content_on", "git push", true, std::nullopt, "git push"},
        {"leading_space", " git push", true, std::nullopt, "Ombry"},
        {"leading_tab", "\tgit push", true, std::nullopt, "Ombry"},
        {"empty", "", true, std::nullopt, "Ombry"},
        {"remote_host", "uptime", true, std::string("deploy@web"), "deploy@web: uptime"},
        {"secret_redacted", "export TOKEN=ghp_16C7e42F292c6912E7710c838347Ae178B4a", true,
         std::nullopt, "export TOKEN=[REDACTED]"},
        {"line_break_dropped", "echo a\necho b", true, std::nullopt, "echo aecho b"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const auto preview =
            shown(CommandFinished{row.command, 0, 12}, row.showContent, row.source);
        EXPECT_EQ(preview.title, row.title);
        EXPECT_EQ(preview.body, "Command succeeded after 12 s");
    }
}

TEST(NotificationPrivacyTest, ProgramNotifications) {
    const std::string longBody(16385, 'x');
    const std::string title600(600, 'a');
    struct Row {
        const char* name;
        ProgramNotification event;
        bool showContent;
        std::optional<std::string> source;
        Preview expected;
    };
    const Row rows[] = {
        {"content_off",
         {"Build", "done"},
         false,
         std::nullopt,
         {"Ombry", "A terminal session requested your attention."}},
        {"content_on", {"Build", "done"}, true, std::nullopt, {"Build", "done"}},
        {"empty_title_takes_fallback", {"", "done"}, true, std::nullopt, {"fallback", "done"}},
        {"remote_source", {"Build", "done"}, true, std::string("h"), {"h: Build", "done"}},
        // An ssh pane's title names its host already: the host is not said twice.
        {"title_is_the_host", {"web1", "done"}, true, std::string("web1"), {"web1", "done"}},
        {"title_names_user_at_host", {"me@web1: ~", "done"}, true, std::string("web1"),
         {"me@web1: ~", "done"}},
        {"title_starts_with_host", {"web1: deploy", "done"}, true, std::string("web1"),
         {"web1: deploy", "done"}},
        {"longer_name_is_another_host", {"web10", "done"}, true, std::string("web1"),
         {"web1: web10", "done"}},
        {"escape_and_override_dropped",
         {"Build",
          "a\x1b[31mb\xe2\x80\xae"
          "c\xc2\x9b"},
         true,
         std::nullopt,
         {"Build", "a[31mbc"}},
        {"isolates_dropped_marks_kept",
         {"T", "\xe2\x81\xa6x\xe2\x81\xa9\xe2\x80\x8fy\xd8\x9c"},
         true,
         std::nullopt,
         {"T", "x\xe2\x80\x8fy\xd8\x9c"}},
        {"over_the_preview_limit",
         {"T", longBody},
         true,
         std::nullopt,
         {"T", "[content hidden: preview limit]"}},
        {"title_cut_to_512", {title600, "b"}, true, std::nullopt, {std::string(512, 'a'), "b"}},
        {"invalid_utf8_replaced", {"T", "a\xff"}, true, std::nullopt, {"T", "a\xef\xbf\xbd"}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(shown(row.event, row.showContent, row.source), row.expected);
    }
}

TEST(NotificationPrivacyTest, CutsWholeCharactersAndSuppressesEverything) {
    // 600 flags, each two scalars: the cut keeps 512 whole flags.
    std::string flags;
    for (int i = 0; i < 600; ++i) flags += "\xf0\x9f\x87\xa9\xf0\x9f\x87\xaa";
    const auto cut = Privacy::cleaned(flags);
    EXPECT_EQ(VarekAICore::graphemeCount(cut), 512u);
    EXPECT_EQ(cut.size(), 512u * 8);
    EXPECT_FALSE(Privacy::preview(ProgramNotification{"a", "b"}, true, true, {}, "f"));
    EXPECT_FALSE(Privacy::preview(CommandFinished{"a", 0, 1}, true, false, {}, "f"));
}

// Hostile bytes from a program: whatever comes in, what goes out is valid UTF-8 of at most 512
// characters without a control or direction-override character.
TEST(NotificationPrivacyTest, RandomBytesComeOutCleanAndBounded) {
    std::mt19937 random(81);
    const std::string pieces[] = {"\x1b",     "\xc2\x9b", "\xe2\x80\xae", "\xe2\x81\xa6", "\xff",
                                  "\xf0\x9f", "a",        "\xcc\x81",     "\r\n",         "ghp_",
                                  "é"};
    for (int round = 0; round < 300; ++round) {
        std::string text;
        const int length = int(random() % 3000);
        for (int i = 0; i < length; ++i) {
            if (random() % 2)
                text += char(random() % 256);
            else
                text += pieces[random() % std::size(pieces)];
        }
        const auto preview =
            Privacy::preview(ProgramNotification{text, text}, false, true, text, "fallback");
        ASSERT_TRUE(preview);
        for (const auto& out : {preview->title, preview->body}) {
            ASSERT_TRUE(VarekAICore::isValidUTF8(out));
            ASSERT_LE(VarekAICore::graphemeCount(out), Privacy::maximumCharacters);
            VarekAICore::forEachScalar(out, [](char32_t scalar) {
                ASSERT_FALSE(scalar < 0x20 || (scalar >= 0x7F && scalar <= 0x9F) ||
                             (scalar >= 0x202A && scalar <= 0x202E) ||
                             (scalar >= 0x2066 && scalar <= 0x2069));
            });
        }
    }
}
