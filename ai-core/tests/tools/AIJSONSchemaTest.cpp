/*
 * Fixes three contracts of AIJSONSchema: which schemas count as supported, which values satisfy a
 * schema, and what the readers and builders return. Most schemas and values are written as JSON
 * text and go through AIToolValue::parseJSON first, so these tests also rely on that parser. Table
 * rows print their JSON when they fail. The tests share no state and can run in any order.
 */
#include <gtest/gtest.h>

#include "ai-core/schema/AIJSONSchema.h"

using namespace VarekAICore;
using V = AIToolValue;

namespace {
AIJSONSchema parse(const char* text) {
    // objectValue() is dereferenced unchecked, so text must hold a JSON object. Nothing here asks
    // whether the schema is supported, which lets the tests build bad ones on purpose.
    return AIJSONSchema{*V::parseJSON(text).objectValue()};
}
}  // namespace

TEST(AIJSONSchemaTest, SupportedSubset) {
    struct Case {
        const char* schema;
        bool supported;
    };
    // A schema needs a known type, so {} and a lone description fail. An array must describe its
    // items, and "items" on an object is refused. "required" may list only declared property
    // names, as strings and once each, though an empty list is fine without properties. Length
    // bounds must be whole, not negative and in order: minLength 3 with maxLength 2 fails. A
    // keyword outside the subset, such as "pattern", makes the schema unsupported instead of being
    // ignored.
    const Case cases[] = {
        {"{}", false},
        {R"({"description":"x"})", false},
        {R"({"type":"date"})", false},
        {R"({"type":"string","pattern":"a+"})", false},
        {R"({"type":"array"})", false},
        {R"({"type":"object","items":{"type":"string"}})", false},
        {R"({"type":"object","properties":{"a":{"type":"string"}},"required":["b"]})", false},
        {R"({"type":"object","properties":{"a":{"type":"string"}},"required":["a","a"]})", false},
        {R"({"type":"object","properties":{"a":{"type":"string"}},"required":[1]})", false},
        {R"({"type":"object","required":[]})", true},
        {R"({"type":"string","minLength":2.5})", false},
        {R"({"type":"string","minLength":-1})", false},
        {R"({"type":"string","minLength":"2"})", false},
        {R"({"type":"number","multipleOf":0})", false},
        {R"({"type":"string","minLength":3,"maxLength":2})", false},
        {R"({"type":"array","items":{"type":"integer"},"minItems":1,"maxItems":3,"title":"t","default":[]})",
         true},
        {R"({"type":"string","enum":[]})", false},
        {R"({"type":"boolean","additionalProperties":true})", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(AIJSONSchema::isSupported(0, parse(c.schema)), c.supported) << c.schema;
    // Wraps one string schema in depth arrays, which gives depth + 1 levels in all.
    auto nested = [](int depth) {
        AIJSONSchema schema = AIJSONSchema::string();
        for (int i = 0; i < depth; ++i) schema = AIJSONSchema::array(schema);
        return schema;
    };
    // 31 arrays around a string make 32 levels, the deepest that passes; one more array is
    // refused.
    EXPECT_TRUE(AIJSONSchema::isSupported(0, nested(31)));
    EXPECT_FALSE(AIJSONSchema::isSupported(0, nested(32)));
}

TEST(AIJSONSchemaTest, Conformance) {
    auto object = parse(
        R"({"type":"object","properties":{"a":{"type":"number"},"b":{"type":"number"}},"required":["a"]})");
    // A separate schema that differs in additionalProperties alone. The same value with an extra
    // member is later refused by object and accepted by open.
    auto open = object;
    open.raw["additionalProperties"] = V::boolean(true);
    struct Case {
        const char* schema;
        const char* value;
        bool conforms;
    };
    // Integers are judged by value, so 3.0 passes. 0.3 / 0.1 is slightly below 3 in doubles, so
    // multipleOf has to tolerate rounding yet still refuse 0.35, whose quotient is 3.5. maxLength
    // counts code points: U+00E9 is two bytes but one code point, while e plus U+0301 is two and
    // exceeds 1. A numeric enum entry does not match its text form, so "1" fails against [1,2].
    const Case cases[] = {
        {R"({"type":"integer"})", "3.0", true},
        {R"({"type":"integer"})", "3.5", false},
        {R"({"type":"number"})", "2", true},
        {R"({"type":"string"})", "true", false},
        {R"({"type":"boolean"})", "true", true},
        {R"({"type":"number","exclusiveMinimum":0})", "0", false},
        {R"({"type":"number","exclusiveMinimum":0})", "0.0001", true},
        {R"({"type":"number","minimum":0})", "0", true},
        {R"({"type":"number","multipleOf":0.1})", "0.3", true},
        {R"({"type":"number","multipleOf":0.1})", "2", true},
        {R"({"type":"number","multipleOf":0.1})", "0.35", false},
        {R"({"type":"number","multipleOf":3})", "1", false},
        {R"({"type":"string","maxLength":1})", "\"\u00e9\"", true},
        {R"({"type":"string","maxLength":1})", "\"e\u0301\"", false},
        {R"({"type":"string","enum":["x","y"]})", "\"x\"", true},
        {R"({"type":"string","enum":["x","y"]})", "\"z\"", false},
        {R"({"type":"string","enum":[1,2]})", "\"1\"", false},
        {R"({"type":"array","items":{"type":"integer"},"maxItems":2})", "[1,2,3]", false},
        {R"({"type":"array","items":{"type":"integer"}})", "[1,2.5]", false},
        {R"({"type":"string"})", "null", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(AIJSONSchema::validates(V::parseJSON(c.value), 0, parse(c.schema)), c.conforms)
            << c.schema << " " << c.value;
    EXPECT_TRUE(AIJSONSchema::conforms(V::parseJSON(R"({"a":1})"), 0, object));
    EXPECT_FALSE(AIJSONSchema::conforms(V::parseJSON(R"({"b":1})"), 0, object));
    // Null in an optional property counts as leaving it out, although null is not a number.
    EXPECT_TRUE(AIJSONSchema::conforms(V::parseJSON(R"({"a":1,"b":null})"), 0, object));
    // For a required property, null is no substitute for a value.
    EXPECT_FALSE(AIJSONSchema::conforms(V::parseJSON(R"({"a":null})"), 0, object));
    // object says nothing about additionalProperties, and silence means that undeclared members
    // are refused.
    EXPECT_FALSE(AIJSONSchema::conforms(V::parseJSON(R"({"a":1,"c":2})"), 0, object));
    EXPECT_TRUE(AIJSONSchema::conforms(V::parseJSON(R"({"a":1,"c":2})"), 0, open));
}

TEST(AIJSONSchemaTest, ReadersAndBuilders) {
    auto built = AIJSONSchema::object(
        {{"zeta", AIJSONSchema::string()}, {"alpha", AIJSONSchema::integer("n")}});
    // With no required list given, all properties become required, in key order and not in the
    // order written.
    EXPECT_EQ(built.required(), (std::vector<std::string>{"alpha", "zeta"}));
    EXPECT_EQ(
        AIJSONSchema::object({{"zeta", AIJSONSchema::string()}, {"alpha", AIJSONSchema::string()}},
                             std::vector<std::string>{"zeta"})
            .required(),
        std::vector<std::string>{"zeta"});
    EXPECT_EQ(built.properties().at("alpha").description(), "n");
    EXPECT_TRUE(AIJSONSchema::isSupported(0, built));
    // The empty lists are written out too, and the keys come in sorted order, so the text can be
    // compared exactly.
    EXPECT_EQ(AIJSONSchema::emptyObject().jsonText(),
              R"({"additionalProperties":false,"properties":{},"required":[],"type":"object"})");
    // An empty enumeration stays distinct from having none, which reads as nullopt in the next
    // check.
    EXPECT_EQ(AIJSONSchema::string(std::nullopt, std::vector<std::string>{}).enumValues(),
              std::vector<std::string>{});
    EXPECT_EQ(AIJSONSchema::string().enumValues(), std::nullopt);
    auto array = AIJSONSchema::array(AIJSONSchema::boolean(), 1, 4);
    EXPECT_EQ(array.raw.at("maxItems"), V::number(4));
    EXPECT_EQ(array.items()->type(), "boolean");
    // Readers skip what has the wrong type instead of failing. Property "a" is the number 1 and is
    // dropped, leaving one; the 2 in "required" is dropped; a numeric type and a string enum read
    // as absent.
    auto odd = parse(
        R"({"type":3,"properties":{"a":1,"b":{"type":"string"}},"required":["a",2],"enum":"x"})");
    EXPECT_EQ(odd.type(), std::nullopt);
    EXPECT_EQ(odd.properties().size(), 1u);
    EXPECT_EQ(odd.required(), std::vector<std::string>{"a"});
    EXPECT_EQ(odd.enumValues(), std::nullopt);
}
