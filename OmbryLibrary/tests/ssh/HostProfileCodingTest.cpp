/*
 * Checks how JSON becomes a host profile and how a profile is written back. Decoding treats bad
 * values in two ways: most keys make the whole profile fail, while environment, forwards,
 * transport and persistence quietly return to their defaults. Tests compare whole profiles with
 * one built from defaults, so a stray change in any compared field shows. A list of profiles
 * succeeds only if each entry does, and encoding is checked both by reading back and against an
 * exact document.
 */
#include "OmbryLibrary/ssh/HostProfileCoding.h"

#include <gtest/gtest.h>

#include <string>

using OmbryLibrary::decodeHostProfile;
using OmbryLibrary::decodeHostProfiles;
using OmbryLibrary::encodeHostProfile;
using OmbryLibrary::HostEnvironment;
using OmbryLibrary::HostProfile;
using OmbryLibrary::PortForward;
using Json = nlohmann::json;

namespace {

// Parsing throws on malformed text, so the texts used here must be valid JSON; an empty result
// then comes from the decoder's own rules.
std::optional<HostProfile> decode(const std::string& text) { return decodeHostProfile(Json::parse(text)); }

// Sets only the destination and leaves the rest to the type's initial values, which ties the
// decoder's defaults to those of the type.
HostProfile defaultProfile() {
    HostProfile profile;
    profile.destination = "db1";
    return profile;
}

// The second text sets every optional key to null and adds one unknown key, "other", which must be
// ignored and not refused.
TEST(HostProfileCoding, OnlyADestinationTakesEveryDefault) {
    EXPECT_EQ(decode(R"({"destination":"db1"})"), defaultProfile());
    // null stands for missing.
    EXPECT_EQ(decode(R"({"destination":"db1","displayName":null,"group":null,"port":null,"agentSocket":null,
        "notes":null,"lastConnected":null,"tags":null,"jumps":null,"tmuxSession":null,"remoteIntegration":null,
        "autoReconnect":null,"environment":null,"forwards":null,"transport":null,"persistence":null,"other":[1]})"),
              defaultProfile());
}

TEST(HostProfileCoding, EveryKeyRead) {
    // Every value differs from its default, so a key that the decoder skipped would show as a
    // mismatch.
    const auto profile = decode(R"({"destination":"ops@db1","displayName":"DB","group":"prod","tags":["a","b"],
        "environment":{"kind":"custom","label":"Blue","color":"#0000ff"},"port":2222,"jumps":["bastion:22"],
        "forwards":[{"kind":"dynamic","spec":"1080","enabled":false}],"transport":"mosh","persistence":"tmux",
        "tmuxSession":"work","remoteIntegration":false,"autoReconnect":false,"agentSocket":"~/a.sock",
        "notes":"n","lastConnected":"2026-03-01T09:30:00Z"})");
    ASSERT_TRUE(profile);
    EXPECT_EQ(profile->displayName, "DB");
    EXPECT_EQ(profile->group, "prod");
    EXPECT_EQ(profile->tags, (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(profile->environment, HostEnvironment::custom("Blue", "#0000ff"));
    EXPECT_EQ(profile->port, 2222);
    EXPECT_EQ(profile->jumps, (std::vector<std::string>{"bastion:22"}));
    EXPECT_EQ(profile->forwards, (std::vector<PortForward>{{PortForward::Kind::dynamic, "1080", false}}));
    EXPECT_EQ(profile->transport, HostProfile::Transport::mosh);
    EXPECT_EQ(profile->persistence, HostProfile::Persistence::tmux);
    EXPECT_EQ(profile->tmuxSession, "work");
    EXPECT_FALSE(profile->remoteIntegration);
    EXPECT_FALSE(profile->autoReconnect);
    EXPECT_EQ(profile->agentSocket, "~/a.sock");
    EXPECT_EQ(profile->notes, "n");
    // The trailing Z means UTC, so the expected time is midnight UTC of that day plus 9 hours 30
    // minutes.
    EXPECT_EQ(profile->lastConnected, std::chrono::sys_days(std::chrono::year(2026) / 3 / 1) +
                                          std::chrono::hours(9) + std::chrono::minutes(30));
    // Because each field is set, the round trip also covers the optional keys that the encoder
    // leaves out of a default profile.
    EXPECT_EQ(decodeHostProfile(encodeHostProfile(*profile)), profile) << "encoding reads back";
}

// One row per line of the decoding table: what a key does when present with a wrong type or a
// value outside its set.
TEST(HostProfileCoding, WrongValuesFailTheProfile) {
    // Values are not converted: "22" is no port, 1 is no boolean and 0 is no date. A port must be
    // a whole number that fits, so 22.5 and 1e30 both fail. Dates take whole seconds only, so the
    // ".5Z" form is refused. One wrong element, as in ["a",1], fails the whole list and with it
    // the profile. The last row is valid JSON but not an object.
    const char* failing[] = {
        R"({})",
        R"({"destination":null})",
        R"({"destination":7})",
        R"({"destination":"db1","displayName":1})",
        R"({"destination":"db1","group":true})",
        R"({"destination":"db1","port":"22"})",
        R"({"destination":"db1","port":22.5})",
        R"({"destination":"db1","port":1e30})",
        R"({"destination":"db1","agentSocket":[]})",
        R"({"destination":"db1","notes":{}})",
        R"({"destination":"db1","lastConnected":"2026-03-01T09:30:00.5Z"})",
        R"({"destination":"db1","lastConnected":"yesterday"})",
        R"({"destination":"db1","lastConnected":0})",
        R"({"destination":"db1","tags":"a"})",
        R"({"destination":"db1","tags":["a",1]})",
        R"({"destination":"db1","jumps":{}})",
        R"({"destination":"db1","tmuxSession":5})",
        R"({"destination":"db1","remoteIntegration":"yes"})",
        R"({"destination":"db1","autoReconnect":1})",
        R"("db1")",
    };
    for (const char* text : failing) EXPECT_FALSE(decode(text)) << text;
}

TEST(HostProfileCoding, WrongValuesFallBackToDefaults) {
    // A custom environment needs both label and color as strings, or it becomes none. Forwards
    // stand or fall together: in the row with two, the first is valid, but the second lacks
    // "enabled", so the list ends up empty and the good one goes too.
    const char* fallingBack[] = {
        R"({"destination":"db1","environment":"production"})",
        R"({"destination":"db1","environment":{"kind":"qa"}})",
        R"({"destination":"db1","environment":{"kind":"none"}})",
        R"({"destination":"db1","environment":{"kind":3}})",
        R"({"destination":"db1","environment":{"kind":"custom","label":"x"}})",
        R"({"destination":"db1","environment":{"kind":"custom","label":"x","color":5}})",
        R"({"destination":"db1","forwards":"8080"})",
        R"({"destination":"db1","forwards":[{"kind":"local","spec":"8080:a:80","enabled":true},{"kind":"local","spec":"1:a:2"}]})",
        R"({"destination":"db1","forwards":[{"kind":"sideways","spec":"8080:a:80","enabled":true}]})",
        R"({"destination":"db1","forwards":[{"kind":"local","spec":8080,"enabled":true}]})",
        R"({"destination":"db1","forwards":[{"kind":"local","spec":"8080:a:80","enabled":"yes"}]})",
        R"({"destination":"db1","forwards":[7]})",
        R"({"destination":"db1","transport":"telnet"})",
        R"({"destination":"db1","transport":1})",
        R"({"destination":"db1","persistence":"screen"})",
        R"({"destination":"db1","persistence":false})",
    };
    for (const char* text : fallingBack) EXPECT_EQ(decode(text), defaultProfile()) << text;
    // The label matters only for the custom kind, so a wrong type there does not disturb staging.
    EXPECT_EQ(decode(R"({"destination":"db1","environment":{"kind":"staging","label":1}})")->environment,
              HostEnvironment::staging());
    // 22.0 has no fraction and is accepted, where 22.5 fails the profile.
    EXPECT_EQ(decode(R"({"destination":"db1","port":22.0})")->port, 22) << "a whole number written with a point";
    EXPECT_EQ(decode(R"({"destination":"db1","port":70000})")->port, 70000) << "range is validation's, not decoding's";
}

TEST(HostProfileCoding, AFailingProfileFailsItsList) {
    EXPECT_EQ(decodeHostProfiles(Json::parse(R"([{"destination":"a"},{"destination":"b"}])"))->size(), 2u);
    // The first entry is valid, yet the result is empty rather than a list of one, so a caller
    // cannot mistake a partial list for the full one.
    EXPECT_FALSE(decodeHostProfiles(Json::parse(R"([{"destination":"a"},{"destination":"b","port":"22"}])")));
    // A single profile object is not taken as a list of one.
    EXPECT_FALSE(decodeHostProfiles(Json::parse(R"({"destination":"a"})")));
}

TEST(HostProfileCoding, DefaultProfileEncoding) {
    // Empty lists and default choices are written out, while unset optional values such as port,
    // group and notes are left out and not written as null.
    EXPECT_EQ(encodeHostProfile(defaultProfile()), Json::parse(R"({"destination":"db1","tags":[],"jumps":[],
        "forwards":[],"environment":{"kind":"none"},"transport":"ssh","persistence":"none","tmuxSession":"ombry",
        "remoteIntegration":true,"autoReconnect":true})"));
}

}  // namespace
