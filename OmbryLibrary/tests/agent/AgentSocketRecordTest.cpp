// The agent socket's request and response records: required and optional members, null rules,
// round trips and mistyped members.
#include <gtest/gtest.h>

#include <string>

#include "OmbryLibrary/agent/AgentSocketRequest.h"
#include "OmbryLibrary/agent/AgentSocketResponse.h"
#include "OmbryLibrary/agent/StrictJSONObject.h"

namespace OmbryLibrary {
namespace {

std::optional<AgentSocketRequest> readRequest(std::string_view text) {
    const auto document = StrictJSONObject::readDocument(text);
    return document ? AgentSocketRequest::read(*document) : std::nullopt;
}

std::optional<AgentSocketResponse> readResponse(std::string_view text) {
    const auto document = StrictJSONObject::readDocument(text);
    return document ? AgentSocketResponse::read(*document) : std::nullopt;
}

TEST(AgentSocketRequest, MinimalRequestWritesBackItsThreeMembers) {
    const auto request = readRequest(R"({"v":1,"token":"t","method":"status"})");
    ASSERT_TRUE(request);
    EXPECT_EQ(*request, AgentSocketRequest::make("t", std::nullopt, "status"));
    EXPECT_EQ(request->json(), nlohmann::json::parse(R"({"v":1,"token":"t","method":"status"})"));
    EXPECT_TRUE(request->json()["v"].is_number_integer());
    // Null optional members read as absent; unknown members are ignored; v is not judged here.
    EXPECT_EQ(readRequest(R"({"v":7,"token":"t","method":"m","pane":null,"arguments":null,"x":[]})")
                  ->json(),
              nlohmann::json::parse(R"({"v":7,"token":"t","method":"m"})"));
}

TEST(AgentSocketRequest, MistypedOrMissingMembersFail) {
    const char* refused[] = {
        R"({"v":1,"method":"m"})",
        R"({"v":"1","token":"t","method":"m"})",
        R"({"v":1.5,"token":"t","method":"m"})",
        R"({"token":"t","method":"m"})",
        R"({"v":1,"token":"t"})",
        R"({"v":1,"token":5,"method":"m"})",
        R"({"v":1,"token":"t","method":"m","pane":3})",
        R"({"v":1,"token":"t","method":"m","capability":true})",
        R"({"v":1,"token":"t","method":"m","arguments":[1]})",
        R"({"v":1,"token":"t","method":"m","arguments":"a"})",
        R"({"v":18446744073709551615,"token":"t","method":"m"})",
        R"([{"v":1,"token":"t","method":"m"}])",
        R"({"v":1,"v":1,"token":"t","method":"m"})",
    };
    for (const char* text : refused) EXPECT_FALSE(readRequest(text)) << text;
}

TEST(AgentSocketRequest, ArgumentsRoundTripAsJSONValues) {
    const auto request = readRequest(
        R"({"v":1,"token":"t","pane":"p","method":"m","payload":"x","capability":"c",)"
        R"("arguments":{"n":{"a":[1,"b",null,true]},"big":9007199254740993,"z":null}})");
    ASSERT_TRUE(request);
    ASSERT_TRUE(request->arguments);
    EXPECT_EQ(request->arguments->at("n"),
              JSONValue(JSONValue::Object{{"a", JSONValue::Array{1.0, "b", JSONValue(), true}}}));
    EXPECT_EQ(request->arguments->at("big"), JSONValue(9007199254740992.0));
    EXPECT_TRUE(request->arguments->at("z").isNull());
    const auto text = StrictJSONObject::writeCompact(request->json());
    ASSERT_TRUE(text);
    EXPECT_EQ(readRequest(*text), request);
}

TEST(AgentSocketResponse, FailureAndNullResults) {
    const auto failure = AgentSocketResponse::failure("no such pane");
    EXPECT_EQ(failure.json(), nlohmann::json::parse(R"({"ok":false,"error":"no such pane"})"));
    EXPECT_EQ(readResponse(failure.json().dump()), failure);

    const AgentSocketResponse nullResult{true, "out", std::nullopt, JSONValue()};
    EXPECT_EQ(nullResult.json(),
              nlohmann::json::parse(R"({"ok":true,"output":"out","result":null})"));
    const AgentSocketResponse noResult{true, "out", std::nullopt, std::nullopt};
    EXPECT_FALSE(noResult.json().contains("result"));
    EXPECT_EQ(readResponse(nullResult.json().dump()), noResult);
    EXPECT_EQ(readResponse(noResult.json().dump()), noResult);

    const AgentSocketResponse structured{true, std::nullopt, std::nullopt,
                                         JSONValue(JSONValue::Array{1.0, "x"})};
    EXPECT_EQ(readResponse(structured.json().dump()), structured);
    for (const char* text : {R"({"ok":"true"})", R"({})", R"({"ok":true,"output":1})",
                             R"({"ok":false,"error":[]})", R"(true)"})
        EXPECT_FALSE(readResponse(text)) << text;
}

}  // namespace
}  // namespace OmbryLibrary
