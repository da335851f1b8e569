/*
 * Pins down which clusters are laid out, at which columns, and what ends the layout: the column
 * limit, a control or directional character, or too many bytes.
 */
#include "TermText/inline/TerminalInlineText.h"

#include <gtest/gtest.h>

namespace Inline = TermEngine::TerminalInlineText;
using Cluster = Inline::Cluster;

namespace {

TEST(TerminalInlineText, LaysOutClustersWithWidthsAndLimits) {
    EXPECT_EQ(Inline::clusters("abc", 10), (std::vector<Cluster>{{"a", 0, 1}, {"b", 1, 1}, {"c", 2, 1}}));
    EXPECT_EQ(Inline::clusters("\xe4\xb8\xadx", 10), (std::vector<Cluster>{{"\xe4\xb8\xad", 0, 2}, {"x", 2, 1}}));
    EXPECT_EQ(Inline::clusters("abc", 2), (std::vector<Cluster>{{"a", 0, 1}, {"b", 1, 1}}));
    // The wide character would end at column 3, past the limit of 2, and the "x" behind it is not
    // moved up.
    EXPECT_EQ(Inline::clusters("a\xe4\xb8\xadx", 2), (std::vector<Cluster>{{"a", 0, 1}}));
    EXPECT_EQ(Inline::clusters("e\xcc\x81!", 10), (std::vector<Cluster>{{"e\xcc\x81", 0, 1}, {"!", 1, 1}}));
    EXPECT_EQ(Inline::clusters("ab\tc", 10), (std::vector<Cluster>{{"a", 0, 1}, {"b", 1, 1}}));
    EXPECT_EQ(Inline::clusters("a\nb", 10), (std::vector<Cluster>{{"a", 0, 1}}));
    // The literal is split because "b" is a hexadecimal digit and would extend the escape.
    EXPECT_EQ(Inline::clusters("a\xe2\x80\x8f" "b", 10), (std::vector<Cluster>{{"a", 0, 1}}));
    EXPECT_TRUE(Inline::clusters("abc", 0).empty());
    EXPECT_TRUE(Inline::clusters("", 5).empty());
    EXPECT_TRUE(Inline::clusters(std::string(4097, 'a'), 1000).empty());
    // 4096 bytes are still accepted, but columns stop at 512 whatever the caller asks for.
    EXPECT_EQ(Inline::clusters(std::string(4096, 'a'), 1000).size(), 512u);
}

}  // namespace
