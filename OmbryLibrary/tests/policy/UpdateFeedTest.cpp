#include <gtest/gtest.h>

#include <string>

#include "OmbryLibrary/policy/UpdateFeed.h"

using OmbryLibrary::OmbryUpdateAttestation;
using OmbryLibrary::UpdateSite;
namespace UpdateFeed = OmbryLibrary::UpdateFeed;

namespace {

// Standard padded Base64 of 32, 31 and 33 zero bytes.
const std::string key32 = "AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA=";
const std::string key31 = "AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA==";
const std::string key33 = "AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA";

}  // namespace

TEST(UpdateFeedTest, FeedOnlyForTheReleaseBuildWithACanonicalKey) {
    const std::string feed = UpdateSite{}.feedAddress();
    struct Row {
        const char* name;
        std::optional<std::string> bundle, url, key;
        bool offered;
    };
    const Row rows[] = {
        {"release", "com.vareklab.ombry", feed, key32, true},
        {"bundle_suffix", "com.vareklab.ombry.dev", feed, key32, false},
        {"no_bundle", std::nullopt, feed, key32, false},
        {"feed_one_character_off", "com.vareklab.ombry", feed + "x", key32, false},
        {"plain_http", "com.vareklab.ombry", "http" + feed.substr(5), key32, false},
        {"no_feed", "com.vareklab.ombry", std::nullopt, key32, false},
        {"key_31_bytes", "com.vareklab.ombry", feed, key31, false},
        {"key_33_bytes", "com.vareklab.ombry", feed, key33, false},
        {"key_without_padding", "com.vareklab.ombry", feed, key32.substr(0, 43), false},
        {"key_not_canonical", "com.vareklab.ombry", feed,
         "AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAB=", false},
        {"key_with_space", "com.vareklab.ombry", feed, " " + key32, false},
        {"no_key", "com.vareklab.ombry", feed, std::nullopt, false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const auto given = UpdateFeed::feed(row.bundle, row.url, row.key);
        EXPECT_EQ(given.has_value(), row.offered);
        if (given) {
            EXPECT_EQ(*given, feed);
        }
    }
    EXPECT_TRUE(UpdateFeed::canVerifyFeed(true, true));
    EXPECT_FALSE(UpdateFeed::canVerifyFeed(true, std::nullopt));
    EXPECT_FALSE(UpdateFeed::canVerifyFeed(false, true));
    EXPECT_FALSE(UpdateFeed::canVerifyFeed(std::nullopt, std::nullopt));
}

TEST(UpdateFeedTest, AttestationChecks) {
    const std::string folder = UpdateSite{}.releaseFolder();
    const std::uint64_t gib = OmbryUpdateAttestation::maximumByteLength;
    struct Row {
        const char* name;
        std::string version;
        std::optional<std::string> url;
        std::uint64_t length;
        bool accepted;
    };
    const Row rows[] = {
        {"plain", "1.2.10", folder + "Ombry-1.2.10.dmg", 100, true},
        {"subfolder", "12", folder + "releases/1.2/Ombry.dmg", 100, true},
        {"exactly_one_gib", "1", folder + "O.dmg", gib, true},
        {"one_byte_more", "1", folder + "O.dmg", gib + 1, false},
        {"zero_length", "1", folder + "O.dmg", 0, false},
        {"empty_version", "", folder + "O.dmg", 1, false},
        {"double_dot_version", "1..2", folder + "O.dmg", 1, false},
        {"leading_dot_version", ".1", folder + "O.dmg", 1, false},
        {"letter_in_version", "1.2b", folder + "O.dmg", 1, false},
        {"version_32_digits", std::string(32, '9'), folder + "O.dmg", 1, true},
        {"version_33_digits", std::string(33, '9'), folder + "O.dmg", 1, false},
        {"dot_dot_part", "1", folder + "a/../O.dmg", 1, false},
        {"empty_part", "1", folder + "a//O.dmg", 1, false},
        {"space", "1", folder + "a b.dmg", 1, false},
        {"percent", "1", folder + "a%2F.dmg", 1, false},
        {"other_host", "1", std::string("https://example.org/ombry/O.dmg"), 1, false},
        {"not_a_dmg", "1", folder + "O.zip", 1, false},
        {"no_url", "1", std::nullopt, 1, false},
        {"url_too_long", "1", folder + std::string(2048, 'a') + ".dmg", 1, false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const auto attestation = OmbryUpdateAttestation::make(row.version, row.url, row.length);
        EXPECT_EQ(attestation.has_value(), row.accepted);
        if (attestation) {
            EXPECT_EQ(attestation->buildVersion(), row.version);
            EXPECT_EQ(attestation->downloadURL(), *row.url);
            EXPECT_EQ(attestation->byteLength(), row.length);
        }
    }
}

TEST(UpdateFeedTest, OnlyAFullSignedApplicationUpdateOfAVerifiedFeedIsSelected) {
    UpdateFeed::FeedItem good{"3",
                              UpdateSite{}.releaseFolder() + "O.dmg",
                              10,
                              "application",
                              false,
                              false,
                              UpdateFeed::validSignature};
    struct Row {
        const char* name;
        void (*change)(UpdateFeed::FeedItem&);
        bool feedVerified;
        bool selected;
    };
    const Row rows[] = {
        {"eligible", [](UpdateFeed::FeedItem&) {}, true, true},
        {"feed_unverified", [](UpdateFeed::FeedItem&) {}, false, false},
        {"delta", [](UpdateFeed::FeedItem& i) { i.isDelta = true; }, true, false},
        {"information_only", [](UpdateFeed::FeedItem& i) { i.isInformationOnly = true; }, true,
         false},
        {"package", [](UpdateFeed::FeedItem& i) { i.installationType = "package"; }, true, false},
        {"bad_signature", [](UpdateFeed::FeedItem& i) { i.signingValidationStatus = 2; }, true,
         false},
        {"failed_attestation", [](UpdateFeed::FeedItem& i) { i.contentLength = 0; }, true, false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        auto item = good;
        row.change(item);
        EXPECT_EQ(UpdateFeed::selectedRelease(item, row.feedVerified).has_value(), row.selected);
    }
}
