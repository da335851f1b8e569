/*
 * Runs a table of texts through both the returning and the appending escape function, then checks
 * the mode that keeps quotes and the lookup for single characters. That lookup is tested with
 * static assertions, so it must stay usable in constant expressions.
 */
#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "common/HtmlEscape.h"

namespace {

TEST(HtmlEscapeTest, EscapesHtmlSyntaxAndKeepsEveryOtherByte) {
    struct Case {
        std::string_view text;
        std::string_view escaped;
    };
    // Input is never taken as already escaped, so "&amp;" gains a second "amp;". The text with a
    // NUL needs its length of 8 spelled out, or the view would stop after "nul".
    const Case cases[] = {
        {"", ""},
        {"plain text", "plain text"},
        {"a & b < c > d", "a &amp; b &lt; c &gt; d"},
        {R"(<a href="x" title='y'>)", "&lt;a href=&quot;x&quot; title=&#39;y&#39;&gt;"},
        {"&amp;", "&amp;amp;"},
        {"caf\u00e9 \u2588 \r\n\t", "caf\u00e9 \u2588 \r\n\t"},
        {std::string_view("nul\0byte", 8), std::string_view("nul\0byte", 8)},
    };
    for (const Case& each : cases) {
        EXPECT_EQ(OmbryCommon::htmlEscaped(each.text), each.escaped) << each.text;
        std::string appended = "kept:";
        OmbryCommon::appendHtmlEscaped(appended, each.text);
        EXPECT_EQ(appended, "kept:" + std::string(each.escaped));
    }
    // Between tags the quotes may stay.
    using OmbryCommon::HtmlQuotes;
    EXPECT_EQ(OmbryCommon::htmlEscaped(R"(say "it's" <b> & go)", HtmlQuotes::kept),
              R"(say "it's" &lt;b&gt; &amp; go)");
    // One character at a time, as the terminal core writes code points.
    static_assert(OmbryCommon::htmlEntity(U'&') == "&amp;");
    static_assert(OmbryCommon::htmlEntity(U'\'') == "&#39;");
    static_assert(OmbryCommon::htmlEntity(U'\'', OmbryCommon::HtmlQuotes::kept).empty());
    static_assert(OmbryCommon::htmlEntity(U'>', OmbryCommon::HtmlQuotes::kept) == "&gt;");
    static_assert(OmbryCommon::htmlEntity(U'\u00e9').empty());
    // The low 16 bits of 0x10026 are 0x26, the ampersand, so a lookup that narrowed the code point
    // would wrongly match here.
    static_assert(OmbryCommon::htmlEntity(0x10026).empty());
}

}  // namespace
