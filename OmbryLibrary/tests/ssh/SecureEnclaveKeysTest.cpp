/*
 * Checks how key listings printed by sc_auth are parsed, which labels yield a creation command,
 * and when the listing tool is run at all. Parsing is tested on strings in memory; running is
 * tested through Tools paths that point into a temporary folder, where a shell script takes the
 * tool's place. The script prints the same threeColumns text the parser test uses, so its expected
 * count follows from that test. It also leaves a marker file, which tells an empty result from a
 * tool that was never started.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "OmbryLibrary/ssh/SecureEnclaveKeys.h"
#include "OmbryLibrary/tests/support/TemporaryFolder.h"

namespace Keys = OmbryLibrary::SecureEnclaveKeys;
using Identity = Keys::Identity;
using OmbryLibrary::Testing::TemporaryFolder;
using OmbryLibrary::Testing::writeFile;
using OmbryLibrary::Testing::writeScript;

namespace {

// sc_auth list-ctk-identities outputs.
const std::string headerOnly =
    "Key Type    Public Key Hash    Prefs    Label    Common Name    Email Address    Valid To    "
    "Valid\n";
// Two spaces part the columns of the first row and four those of the second. The single space in
// "work laptop" belongs to the label, so splitting at every space would cut it to "work".
const std::string threeColumns =
    "Key Type  Public Key Hash  Label\n"
    "ec-256  8B1F66E3A1D7C0F2E9B4A5C6D7E8F90112233445  ombry-ssh\n"
    "ec-256    0123456789ABCDEF0123456789ABCDEF01234567    work laptop\n";
// A single tab parts columns just as two spaces do. In these rows the third field is bio or none,
// which must not be taken for the label.
const std::string tabbedWide =
    "Key Type\tPublic Key Hash\tPrefs\tLabel\tCommon Name\n"
    "ec-256\tAAAA1111BBBB2222CCCC3333DDDD4444EEEE5555\tbio\tsigning key\tOmbry\n"
    "short  row\n"
    "ec-256  FFFF0000FFFF0000FFFF0000FFFF0000FFFF0000  none  deploy  Ombry Deploy\n";

TEST(SecureEnclaveKeys, ListingsGiveTheirIdentities) {
    const struct {
        const std::string& listing;
        std::vector<Identity> identities;
    } cases[] = {
        {headerOnly, {}},
        {threeColumns,
         {{"ec-256", "8B1F66E3A1D7C0F2E9B4A5C6D7E8F90112233445", "ombry-ssh"},
          {"ec-256", "0123456789ABCDEF0123456789ABCDEF01234567", "work laptop"}}},
        // Wide lines take the fourth column; a short line is skipped and later ones still read.
        {tabbedWide,
         {{"ec-256", "AAAA1111BBBB2222CCCC3333DDDD4444EEEE5555", "signing key"},
          {"ec-256", "FFFF0000FFFF0000FFFF0000FFFF0000FFFF0000", "deploy"}}},
    };
    for (const auto& entry : cases)
        EXPECT_EQ(Keys::identities(std::string_view(entry.listing)), entry.identities)
            << entry.listing;
    EXPECT_TRUE(Keys::identities(std::string_view("")).empty());
}

TEST(SecureEnclaveKeys, CreateCommandOnlyForPlainLabels) {
    EXPECT_EQ(Keys::createCommand("ombry-ssh"),
              "sc_auth create-ctk-identity -l ombry-ssh -k p-256-ne -t bio");
    // Forty characters is the longest label accepted; the first refused one below has 41.
    EXPECT_TRUE(Keys::createCommand(std::string(40, 'k')).has_value());
    // The label stands unquoted in a shell command: a space would split it into two arguments, and
    // "a;rm" would begin a second command. Empty, dotted, non-ASCII and newline-ended labels are
    // refused as well.
    for (const std::string& refused :
         {std::string(41, 'k'), std::string(), std::string("my key"), std::string("key.1"),
          std::string("cl\xc3\xa9"), std::string("a;rm"), std::string("-l\n")})
        EXPECT_EQ(Keys::createCommand(refused), std::nullopt) << refused;
}

TEST(SecureEnclaveKeys, FixedTexts) {
    EXPECT_EQ(Keys::configLines(Keys::defaultIdentityFile),
              "    SecurityKeyProvider /usr/lib/ssh-keychain.dylib\n"
              "    IdentityFile ~/.ssh/id_ecdsa_sk_rk\n");
    // ssh-keygen -K writes the key files to the current directory, so the cd must come first for
    // them to land in ~/.ssh.
    EXPECT_EQ(std::string(Keys::exportCommand),
              "cd ~/.ssh && ssh-keygen -w /usr/lib/ssh-keychain.dylib -K -N \"\"");
}

// The listing runs only when both system pieces are there; its output is read whatever the
// tool's exit status.
TEST(SecureEnclaveKeys, ListsOnlyWithBothTools) {
    EXPECT_FALSE(Keys::isAvailable());  // not shipped on this system
    EXPECT_TRUE(Keys::identities().empty());

    TemporaryFolder folder;
    const auto marker = folder.path / "started";
    const Keys::Tools tools{(folder.path / "provider.so").string(),
                            (folder.path / "sc_auth").string()};
    // The marker is made before anything is printed, so its absence proves the script did not get
    // past its argument check. The quoted 'END' keeps the shell from expanding the listing.
    writeScript(tools.smartCardTool, "[ \"$1\" = list-ctk-identities ] || exit 9\n: > '" +
                                         marker.string() + "'\ncat <<'END'\n" + threeColumns +
                                         "END\nexit 1\n");
    // The tool could run by now, but the provider file does not exist yet.
    EXPECT_FALSE(Keys::isAvailable(tools));
    EXPECT_TRUE(Keys::identities(tools).empty());
    EXPECT_FALSE(std::filesystem::exists(marker));

    // An empty provider is enough, since only its presence matters here.
    writeFile(tools.provider, "");
    // Without an execute bit the tool exists but cannot be started, which must count as
    // unavailable.
    std::filesystem::permissions(tools.smartCardTool, std::filesystem::perms::owner_read);
    EXPECT_FALSE(Keys::isAvailable(tools));
    EXPECT_TRUE(Keys::identities(tools).empty());
    EXPECT_FALSE(std::filesystem::exists(marker));

    std::filesystem::permissions(tools.smartCardTool, std::filesystem::perms::owner_all);
    ASSERT_TRUE(Keys::isAvailable(tools));
    EXPECT_EQ(Keys::identities(tools).size(), 2u);
    EXPECT_TRUE(std::filesystem::exists(marker));
}

}  // namespace

namespace {

TEST(SecureEnclaveKeys, HostileListingsParseWithoutReadingPastThem) {
    // The explicit lengths keep the embedded NUL bytes, at which a plain literal would end. The
    // first two texts stop on the lead byte of a UTF-8 sequence with no continuation bytes after
    // it.
    const std::string cases[] = {
        std::string("header\nec-256  hash  label\xe2", 27),
        std::string("header\n \t \t  \t\n\xc2", 16),
        std::string("header\n") + std::string(100000, ' ') + "a  b  c",
        std::string("h\nx\0y  z\0w  v\n", 14),
    };
    EXPECT_EQ(Keys::identities(std::string_view(cases[0])).size(), 1u);
    EXPECT_TRUE(Keys::identities(std::string_view(cases[1])).empty());
    // The 100000 leading spaces are trimmed; they do not make an empty first field.
    EXPECT_EQ(Keys::identities(std::string_view(cases[2])),
              (std::vector<Identity>{{"a", "b", "c"}}));
    // NUL is an ordinary character inside a field: the row still has three, and ending it at the
    // first NUL would leave one and no identity.
    EXPECT_EQ(Keys::identities(std::string_view(cases[3])).size(), 1u);
}

}  // namespace
