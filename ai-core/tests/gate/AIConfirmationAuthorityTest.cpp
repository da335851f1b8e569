/*
 * Checks the authority that turns an action proposal into a byte message and signs that message
 * into a receipt. The message layout is compared byte by byte, and the digest and tag are computed
 * again by the openssl command line, so the expected values do not come from the program's own
 * crypto code. Further tests change a sample proposal field by field to show what the message
 * depends on. A field outside the message is not protected by the tag, so whoever accepts a
 * receipt has to compare it separately.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "ai-core/gate/AIConfirmationAuthority.h"
#include "ai-core/tests/support/AIFakeTool.h"
#include "platform/crypto/SymmetricKey.h"

using namespace VarekAICore;
using namespace VarekAICore::Testing;

namespace {

// Fixed values make the message the same on each run. Classes and arguments are listed out of
// alphabetical order on purpose, so a message that skipped sorting would be noticed. The quarter
// second is exact in binary and therefore prints as plain ".25".
AIActionProposal sampleProposal() {
    AIActionProposal proposal;
    proposal.id = *UUID::parse("0a1b2c3d-4e5f-4a6b-8c7d-9e0f1a2b3c4d");
    proposal.turn = AITurnID{42};
    proposal.call = toolCall(
        "call-1", "write_file",
        {{"path", AIToolValue::string("notes.txt")}, {"overwrite", AIToolValue::boolean(true)}});
    proposal.effect = AIToolEffect::write;
    proposal.dataClasses = {AIDataClass::userText, AIDataClass::health};
    proposal.preview = "write_file";
    proposal.expiresAt = 1781234567.25;
    proposal.expiresAtUptime = 1000;
    return proposal;
}

// Writes two lowercase digits per byte, high half first, so 0xA3 becomes "a3". The lowercase form
// matters because the result is compared with openssl's output as text.
std::string hex(const std::vector<std::uint8_t>& bytes) {
    static constexpr char digits[] = "0123456789abcdef";
    std::string out;
    for (auto byte : bytes) {
        out += digits[byte >> 4];
        out += digits[byte & 15];
    }
    return out;
}

// Runs a command and gives what it printed.
std::string commandOutput(const std::string& command) {
    std::string out;
    FILE* pipe = popen(command.c_str(), "r");
    // An empty result still works with substr(0, 64) in the callers, so a command that cannot
    // start shows up as a failed comparison instead of an exception.
    if (!pipe) return out;
    char buffer[256];
    while (std::size_t read = fread(buffer, 1, sizeof buffer, pipe)) out.append(buffer, read);
    pclose(pipe);
    return out;
}

}  // namespace

TEST(AIConfirmationAuthorityTest, MessageByteForByte) {
    AIActionProposal proposal = sampleProposal();
    std::string message = AIConfirmationAuthority::message(proposal);
    // The sample id was parsed from lowercase text, but the message must carry it in uppercase.
    std::string head = "0A1B2C3D-4E5F-4A6B-8C7D-9E0F1A2B3C4D";
    // The separator is appended as a char because appending the literal "\0" as a C string would
    // add nothing.
    head += '\0';
    head += "42";
    head += '\0';
    head += "write";
    head += '\0';
    ASSERT_EQ(message.substr(0, head.size()), head);
    std::string tail;
    tail += '\0';
    tail += R"(["health","user-text"])";
    tail += '\0';
    tail += "1781234567.25";
    // The 32 bytes in between are the raw digest. They may contain a NUL themselves, so the tail
    // is found by position and not by searching for separators.
    ASSERT_EQ(message.size(), head.size() + 32 + tail.size());
    EXPECT_EQ(message.substr(head.size() + 32), tail);

    // The call digest is SHA-256 of name NUL arguments JSON, as the command line computes it.
    auto folder =
        std::filesystem::path(::testing::TempDir()) / ("authority-" + std::to_string(getpid()));
    // The process id in the folder name keeps test processes running side by side from overwriting
    // each other's files.
    std::filesystem::create_directories(folder);
    {
        // The block closes the stream, which flushes the bytes before openssl reads the file.
        std::ofstream call(folder / "call", std::ios::binary);
        // Argument names are sorted in the JSON, so "overwrite" comes first although the sample
        // lists "path" first.
        call << "write_file" << '\0' << R"({"overwrite":true,"path":"notes.txt"})";
    }
    std::string printed = commandOutput("openssl dgst -sha256 -r " + (folder / "call").string());
    std::vector<std::uint8_t> digestBytes(message.begin() + head.size(),
                                          message.begin() + head.size() + 32);
    // With -r, openssl prints the digest before the file name, and 32 bytes make 64 hex digits.
    EXPECT_EQ(printed.substr(0, 64), hex(digestBytes));
    std::filesystem::remove_all(folder);
}

TEST(AIConfirmationAuthorityTest, DateTextIsShortestWithAFraction) {
    // Whole numbers gain ".0", and large values are written out without an exponent. The sum 0.1 +
    // 0.2 needs all 17 digits to read back as the same double, so the text may not be rounded
    // further.
    EXPECT_EQ(AIConfirmationAuthority::dateText(12), "12.0");
    EXPECT_EQ(AIConfirmationAuthority::dateText(12.25), "12.25");
    EXPECT_EQ(AIConfirmationAuthority::dateText(1781234567.1), "1781234567.1");
    EXPECT_EQ(AIConfirmationAuthority::dateText(0.1 + 0.2), "0.30000000000000004");
    EXPECT_EQ(AIConfirmationAuthority::dateText(1e22), "10000000000000000000000.0");
}

// The tag is HMAC-SHA-256 of the message under the key, as an outside program computes it.
TEST(AIConfirmationAuthorityTest, TagMatchesTheCommandLineHMAC) {
    // The key bytes run 3, 10, 17 and so on up to 31 * 7 + 3 = 220, so none overflows a byte. The
    // same key goes to the authority directly and to openssl as hex.
    std::vector<std::uint8_t> key(32);
    for (std::size_t index = 0; index < key.size(); ++index)
        key[index] = static_cast<std::uint8_t>(index * 7 + 3);
    AIConfirmationAuthority authority{OmbryCrypto::SymmetricKey(key)};
    AIActionProposal proposal = sampleProposal();
    AIConfirmationReceipt receipt = authority.receipt(proposal);
    EXPECT_EQ(receipt.proposalID, proposal.id);
    ASSERT_EQ(receipt.tag.size(), 32u);

    auto folder =
        std::filesystem::path(::testing::TempDir()) / ("hmac-" + std::to_string(getpid()));
    std::filesystem::create_directories(folder);
    {
        // Binary mode and the closing of this block both matter: openssl has to read exactly the
        // bytes that were signed, including the NULs.
        std::ofstream out(folder / "message", std::ios::binary);
        out << AIConfirmationAuthority::message(proposal);
    }
    std::string printed =
        commandOutput("openssl dgst -sha256 -mac HMAC -macopt hexkey:" + hex(key) + " -r " +
                      (folder / "message").string());
    EXPECT_EQ(printed.substr(0, 64), hex(receipt.tag));
    std::filesystem::remove_all(folder);
}

TEST(AIConfirmationAuthorityTest, WhatTheMessageCovers) {
    AIActionProposal base = sampleProposal();
    std::string message = AIConfirmationAuthority::message(base);
    // Each function changes one field that the message must reflect. A receipt made before such a
    // change therefore no longer fits the proposal.
    std::vector<std::function<void(AIActionProposal&)>> covered = {
        [](auto& p) { p.effect = AIToolEffect::destructive; },
        [](auto& p) { p.call.name = "write_files"; },
        [](auto& p) { p.call.arguments["path"] = AIToolValue::string("other.txt"); },
        [](auto& p) { p.dataClasses.erase(AIDataClass::health); },
        [](auto& p) { p.turn = AITurnID{43}; },
        [](auto& p) { p.id = UUID::random(); },
        [](auto& p) { p.expiresAt += 0.5; },
    };
    for (std::size_t index = 0; index < covered.size(); ++index) {
        // Starting from a fresh copy keeps the changes from adding up, so a failure points to a
        // single field.
        AIActionProposal changed = base;
        covered[index](changed);
        EXPECT_NE(AIConfirmationAuthority::message(changed), message) << index;
    }
    // Changing these leaves the message, and so the tag, as it was. The gate therefore has to
    // compare call id, preview and uptime expiry with the proposal it holds.
    std::vector<std::function<void(AIActionProposal&)>> notCovered = {
        [](auto& p) { p.call.id = "call-2"; },
        [](auto& p) { p.preview = "other"; },
        [](auto& p) { p.expiresAtUptime = 5; },
        [](auto& p) {  // the same members and classes built in another order
            p.call.arguments = {{"overwrite", AIToolValue::boolean(true)},
                                {"path", AIToolValue::string("notes.txt")}};
            p.dataClasses = {AIDataClass::health, AIDataClass::userText};
        },
    };
    for (std::size_t index = 0; index < notCovered.size(); ++index) {
        AIActionProposal changed = base;
        notCovered[index](changed);
        EXPECT_EQ(AIConfirmationAuthority::message(changed), message) << index;
    }
    AIActionProposal none = base;
    none.dataClasses.clear();
    // An empty set is written as "[]" and not left out, so the number and order of the fields stay
    // the same.
    EXPECT_NE(AIConfirmationAuthority::message(none).find(std::string("[]") + '\0'),
              std::string::npos);
}

TEST(AIConfirmationAuthorityTest, ReceiptsBelongToTheirAuthority) {
    AIConfirmationAuthority first, second;
    AIActionProposal proposal = sampleProposal();
    // Signing uses no time or random input, so repeating it gives an equal receipt. Two
    // authorities built without a key must still differ, which means each has a key of its own.
    EXPECT_EQ(first.receipt(proposal), first.receipt(proposal));
    EXPECT_NE(first.receipt(proposal).tag, second.receipt(proposal).tag);
    EXPECT_EQ(AIToolGateError::dataClassNotPermitted.description(),
              "AIToolGateError(data-class-not-permitted)");
    EXPECT_EQ(AIToolGateError("anything").description(), "AIToolGateError(anything)");
    // Errors compare by raw value, so one built from text equals the named constant.
    EXPECT_EQ(AIToolGateError("stale-turn"), AIToolGateError::staleTurn);
}
