/*
 * Checks the JSON text that EditRequest and EditResponse exchange, by encoding, decoding and
 * comparing whole values. Decoding and location checking are separate steps for a request: decode
 * throws on wrong shape or types, while hasValidLocation judges the path, line and column of a
 * value that decoded well. A caller therefore needs both before it uses a request.
 */
#include <gtest/gtest.h>

#include <string>

#include "OmbryLibrary/editor/EditRequest.h"
#include "OmbryLibrary/editor/EditResponse.h"

namespace OmbryLibrary {
namespace {

const std::string token(48, 'a');

TEST(EditRequestTest, RoundTripsEveryFieldAndLeavesAbsentOnesOut) {
    EditRequest full{token, "/tmp/a b", 3, 4, true, true, "p", "vim", "focus"};
    EXPECT_EQ(EditRequest::decode(full.encode()), full);
    EditRequest minimal{token, "/x", {}, {}, false, {}, {}, {}, {}};
    // The exact text pins two rules: keys come out in alphabetical order, and an absent optional
    // leaves no key behind, while wait is written even when false.
    EXPECT_EQ(minimal.encode(), R"({"path":"/x","token":")" + token + R"(","wait":false})");
    EXPECT_EQ(EditRequest::decode(minimal.encode()), minimal);
}

TEST(EditRequestTest, UnknownKeysAreIgnoredAndNullIsAbsent) {
    auto request =
        EditRequest::decode(R"({"token":"t","path":"/p","wait":true,"extra":[1,{}],"line":null})");
    EXPECT_EQ(request.path, "/p");
    EXPECT_FALSE(request.line);
}

TEST(EditRequestTest, MalformedAndHostileLinesAreBadRequests) {
    // Nesting this deep would exhaust the stack of a decoder that recurses without a limit. The
    // second form hides it under an unknown key, so ignored values must be bounded too.
    const std::string deep(70000, '[');
    const std::string deepObject = R"({"token":"t","path":"/p","wait":true,"x":)" + deep;
    // Each line breaks one rule: not an object, a required key left out, a wrong type, a number
    // out of range (18446744073709551615 is above the signed 64-bit maximum), bytes that are not
    // UTF-8, or a stray byte after a complete object.
    for (const std::string& line :
         {std::string(), std::string("{"), std::string("[]"), std::string("\"x\""),
          std::string("null"), std::string(R"({"token":"t","path":"/p"})"),
          std::string(R"({"token":"t","wait":true})"), std::string(R"({"path":"/p","wait":true})"),
          std::string(R"({"token":1,"path":"/p","wait":true})"),
          std::string(R"({"token":"t","path":"/p","wait":"yes"})"),
          std::string(R"({"token":"t","path":"/p","wait":true,"line":1.5})"),
          std::string(R"({"token":"t","path":"/p","wait":true,"line":"3"})"),
          std::string(R"({"token":"t","path":"/p","wait":true,"line":18446744073709551615})"),
          std::string(R"({"token":"t","path":"/p","wait":true,"split":1})"),
          std::string(R"({"token":"t","path":"/p","wait":true,"pane":{}})"),
          std::string("{\"token\":\"\xff\",\"path\":\"/p\",\"wait\":true}"), deep, deepObject,
          std::string("{\"token\":\"t\",\"path\":\"/p\",\"wait\":true}\x01")}) {
        EXPECT_THROW(EditRequest::decode(line), EditRequest::Failure) << line.substr(0, 80);
    }
}

TEST(EditRequestTest, LocationCheck) {
    struct Case {
        std::string path;
        std::optional<std::int64_t> line, column;
        bool valid;
    };
    // The slash counts towards the limit, so this path has exactly maximumPathBytes bytes and
    // passes. One more byte fails.
    const std::string longest = "/" + std::string(EditRequest::maximumPathBytes - 1, 'a');
    // Lines and columns start at 1. The NUL path is built with its length 4, since a plain literal
    // would end at the NUL and pass as "/a".
    for (const auto& c :
         {Case{"/a", {}, {}, true}, Case{"a", {}, {}, false}, Case{"", {}, {}, false},
          Case{longest, {}, {}, true}, Case{longest + "a", {}, {}, false},
          Case{std::string("/a\0b", 4), {}, {}, false}, Case{"/a", 1, 1, true},
          Case{"/a", 0, {}, false}, Case{"/a", {}, 0, false}, Case{"/a", -5, 1, false}}) {
        EditRequest request{token, c.path, c.line, c.column, false, {}, {}, {}, {}};
        EXPECT_EQ(request.hasValidLocation(), c.valid) << c.path.size();
    }
    // A NUL sent as an escape decodes and is then refused by the location check.
    EXPECT_FALSE(
        EditRequest::decode(R"({"token":"t","path":"/a\u0000b","wait":true})").hasValidLocation());
}

TEST(EditResponseTest, RoundTripsAndRejectsUnknownResults) {
    for (auto result : {EditResponse::Result::opened, EditResponse::Result::saved,
                        EditResponse::Result::unchanged, EditResponse::Result::discarded}) {
        EditResponse response{result, std::nullopt};
        EXPECT_EQ(EditResponse::decode(response.encode()), response);
    }
    EditResponse refused{EditResponse::Result::refused, "bad request"};
    EXPECT_EQ(refused.encode(), R"({"message":"bad request","result":"refused"})");
    EXPECT_EQ(EditResponse::decode(refused.encode()), refused);
    // An unknown result must throw and not fall back to a known one.
    EXPECT_THROW(EditResponse::decode(R"({"result":"maybe"})"), EditResponse::Failure);
    EXPECT_THROW(EditResponse::decode(R"({"result":"opened","message":2})"), EditResponse::Failure);
    EXPECT_THROW(EditResponse::decode("garbage"), EditResponse::Failure);
}

}  // namespace
}  // namespace OmbryLibrary
