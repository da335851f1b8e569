#include <gtest/gtest.h>

#include "OmbryLibrary/ssh/SMBMount.h"

namespace SMB = OmbryLibrary::SMBMount;

namespace {

TEST(SMBMount, AddressesAcceptedAsTyped) {
    const struct {
        const char* typed;
        SMB::Address address;
    } cases[] = {
        {"  server/share \n", {"smb://server/share", "server", std::nullopt}},
        {"SMB://Server/Share", {"SMB://Server/Share", "Server", std::nullopt}},
        {"smb://nas.local", {"smb://nas.local", "nas.local", std::nullopt}},
        {"alice@server/share", {"smb://alice@server/share", "server", "alice"}},
        {"smb://alice@192.168.1.5/home%20dir",
         {"smb://alice@192.168.1.5/home%20dir", "192.168.1.5", "alice"}},
        {"\tsmb://server:445/share", {"smb://server:445/share", "server", std::nullopt}},
    };
    for (const auto& entry : cases) EXPECT_EQ(SMB::url(entry.typed), entry.address) << entry.typed;
}

TEST(SMBMount, AddressesRefusedBeforeMounting) {
    for (const char* typed : {
             "",
             "   \n\t",
             "afp://server/share",
             "https://server/share",
             "x smb://server/share",
             "smb://alice:secret@server/share",
             "alice:secret@server/share",
             "smb://alice:@server/share",
             "/share",
             "smb:///share",
             "smb://",
             "server/share with space",
             "smb://server/sh\nare",
         })
        EXPECT_EQ(SMB::url(typed), std::nullopt) << typed;
    EXPECT_EQ(SMB::url(std::string_view("server\0/share", 13)), std::nullopt);
}

TEST(SMBMount, FailureSentences) {
    EXPECT_STREQ(SMB::Failure::failed(2).what(), "The share could not be mounted (error 2).");
    EXPECT_STREQ(SMB::Failure::failed(0).what(), "The share could not be mounted (error 0).");
    EXPECT_STREQ(SMB::Failure::invalidURL().what(),
                 "Enter a server address like smb://server/share (no password in the address).");
    EXPECT_STREQ(SMB::Failure::cancelled().what(), "Cancelled.");
    EXPECT_NE(std::string(SMB::Failure::unavailable().what()).find("gvfs-backends and gvfs-fuse"),
              std::string::npos);
    EXPECT_EQ(SMB::Failure::failed(2), SMB::Failure::failed(2));
    EXPECT_FALSE(SMB::Failure::failed(2) == SMB::Failure::failed(3));
}

}  // namespace

namespace {

// Bytes no user types still give an answer and never read past the text: truncated UTF-8 at
// the end, lone continuation bytes, NULs and control characters, a very long address.
TEST(SMBMount, HostileTextsAreRefusedOrAnswered) {
    const std::string cases[] = {
        std::string("\xe2\x80", 2),
        std::string("smb://\xff\xfe/share"),
        std::string("\x80\x80\x80"),
        std::string("smb://server/\0\0", 15),
        std::string("smb://se\x01rver/share"),
        std::string("smb://[::1/share"),
        std::string("smb://@/share"),
        std::string("smb://:445/share"),
        "smb://" + std::string(100000, 'a') + "/share",
        std::string(4096, ':') + "//",
    };
    for (const auto& text : cases) {
        const auto address = SMB::url(text);
        if (address) {
            EXPECT_FALSE(address->host.empty());
            EXPECT_TRUE(address->text.starts_with("smb://"));
        }
    }
    EXPECT_EQ(SMB::url("smb://@/share"), std::nullopt);
    EXPECT_EQ(SMB::url("smb://:445/share"), std::nullopt);
}

}  // namespace
