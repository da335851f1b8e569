/*
 * Checks from tables that text stays bare only when a shell would read it unchanged, and that
 * paths inside a given home folder start with a tilde.
 */
#include <gtest/gtest.h>

#include "TermShell/quote/ShellQuote.h"

namespace TermShell::ShellQuote {
namespace {

TEST(ShellQuoteTest, QuotesOnlyWhatAShellWouldReadDifferently) {
    const std::pair<const char*, const char*> cases[] = {
        {"src/main.cpp", "src/main.cpp"},
        {"a-b_c.d/e+f@g%h:i,j", "a-b_c.d/e+f@g%h:i,j"},
        {"my file", "'my file'"},
        {"~/x", "'~/x'"},
        {"*.txt", "'*.txt'"},
        {"caf\xc3\xa9", "'caf\xc3\xa9'"},
        {"a'b", "'a'\\''b'"},
        {"", "''"},
        {"a=b", "'a=b'"},
        {"$HOME", "'$HOME'"},
        {"back\\slash", "'back\\slash'"},
    };
    for (const auto& [text, word] : cases) {
        EXPECT_EQ(quote(text), word) << text;
        // The empty string is the exception: quote() gives '' while needsQuoting() is false, hence
        // the look at the first character.
        EXPECT_EQ(needsQuoting(text), std::string(text) != word && *text != '\0') << text;
    }
    EXPECT_FALSE(needsQuoting(""));
}

TEST(ShellQuoteTest, PathsInsideHomeAreAbbreviated) {
    const std::string home = "/home/ann";
    // The tilde and its slash stay outside the quotes, where a shell still expands them.
    // "/home/anna" merely begins with the same letters, so it is not shortened.
    const std::pair<std::string, const char*> cases[] = {
        {"/home/ann", "~"},
        {"/home/ann/notes.txt", "~/notes.txt"},
        {"/home/ann/my notes", "~/'my notes'"},
        {"/home/ann/", "~/''"},
        {"/home/anna/x", "/home/anna/x"},
        {"/home/anne file", "'/home/anne file'"},
        {"/etc/hosts", "/etc/hosts"},
    };
    for (const auto& [path, word] : cases) {
        EXPECT_EQ(quotePath(path, home), word) << path;
    }
    // Without a home folder nothing is abbreviated.
    EXPECT_EQ(quotePath("/x", ""), "/x");
}

}  // namespace
}  // namespace TermShell::ShellQuote
