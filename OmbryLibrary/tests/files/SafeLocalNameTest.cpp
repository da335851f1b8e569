// Names from hosts that may or may not name local files.
#include <gtest/gtest.h>

#include "OmbryLibrary/files/SafeLocalName.h"

namespace OmbryLibrary {
namespace {

TEST(SafeLocalNameTest, RefusesNamesThatCouldMisleadOrEscape) {
    for (const std::string_view name :
         {std::string_view(""), std::string_view("."), std::string_view(".."),
          std::string_view("a/b"), std::string_view("a\\b"), std::string_view("a\0b", 3),
          std::string_view("bell\x07"), std::string_view("del\x7f"), std::string_view("esc\x1b[2J"),
          std::string_view("c1\xc2\x9b"), std::string_view("bad\xff"),
          std::string_view("lossy\xef\xbf\xbd")})
        EXPECT_FALSE(isSafeLocalName(name)) << name;
    for (const std::string_view name : {"report.pdf", ".bashrc", "Grüße.txt", "a b", "…"})
        EXPECT_TRUE(isSafeLocalName(name)) << name;
}

}  // namespace
}  // namespace OmbryLibrary
