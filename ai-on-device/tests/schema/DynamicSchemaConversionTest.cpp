/*
 * Checks the conversion of JSON schemas into dynamic generation schemas: node names, the depth
 * limit, array bounds, and which types and enums are accepted. makeDynamicSchema walks the schema
 * recursively, with one counter running through the whole walk and the current depth as its last
 * argument. makeGenerationSchema adds a further stage that can refuse what the walk accepted.
 * Refusals are thrown, and failureCode turns them into a code, or into "no error" when nothing was
 * thrown.
 */
#include <gtest/gtest.h>

#include "ai-on-device/schema/DynamicSchemaConversion.h"
#include "ai-on-device/tests/support/OnDeviceTestSupport.h"

namespace VarekAIFoundationModels {
namespace {

using OmbryFoundationModels::DynamicGenerationSchema;
using Testing::failureCode;
using VarekAICore::AIJSONSchema;
using VarekAICore::AIToolValue;
using Kind = DynamicGenerationSchema::Kind;

const std::string unsupported = "provider.unsupported-capability";

// Writes straight into the raw members, so a test can build schemas the factory functions would
// not give. The schema is taken by value, which leaves the caller's own copy unchanged.
AIJSONSchema withMember(AIJSONSchema schema, const char* name, AIToolValue value) {
    schema.raw[name] = std::move(value);
    return schema;
}

// Each call starts a new counter at depth zero, so the root takes number 1 and names do not depend
// on earlier conversions.
DynamicGenerationSchema convert(const AIJSONSchema& schema, const std::string& name = "answer") {
    std::int64_t counter = 0;
    return makeDynamicSchema(schema, name, counter, 0);
}

TEST(DynamicSchemaConversionTest, NamesCountEveryNodeDepthFirstInNameOrder) {
    const auto schema =
        AIJSONSchema::object({{"b", AIJSONSchema::object({{"c", AIJSONSchema::string()}}, std::vector<std::string>{})},
                              {"a", AIJSONSchema::integer()}},
                             std::vector<std::string>{"b"}, "the answer");
    std::int64_t counter = 0;
    // The numbers follow the walk: the root takes 1, "a" 2, "b" 3 and the "c" inside it 4. "a"
    // comes before "b" although it is written second, and value nodes use up a number too, which
    // is why the inner object is b_3 and the counter ends at 4.
    const auto converted = makeDynamicSchema(schema, "answer", counter, 0);
    EXPECT_EQ(counter, 4);
    ASSERT_EQ(converted.kind(), Kind::object);
    EXPECT_EQ(converted.name(), "answer_1");
    EXPECT_EQ(converted.description(), "the answer");
    const auto& properties = converted.properties();
    ASSERT_EQ(properties.size(), 2u);
    EXPECT_EQ(properties[0].name, "a");
    // Only "b" is in the root's required list, so "a" is optional. The inner object has an empty
    // list, which makes its "c" optional as well.
    EXPECT_TRUE(properties[0].isOptional);
    EXPECT_EQ(properties[0].schema->kind(), Kind::value);
    EXPECT_EQ(properties[1].name, "b");
    EXPECT_FALSE(properties[1].isOptional);
    EXPECT_EQ(properties[1].schema->name(), "b_3");
    EXPECT_TRUE(properties[1].schema->properties()[0].isOptional);

    // An array of objects: the array takes n, its items object list_(n + 1) from the base name.
    const auto list = AIJSONSchema::object(
        {{"list", AIJSONSchema::array(AIJSONSchema::object({{"x", AIJSONSchema::boolean()}}))}});
    const auto listed = convert(list);
    const auto* items = listed.properties()[0].schema->items();
    ASSERT_NE(items, nullptr);
    // The root takes 1 and the array 2, so the items object is number 3.
    EXPECT_EQ(items->name(), "list_3");
    // No properties: an empty list.
    EXPECT_TRUE(
        convert(AIJSONSchema{{{"type", AIToolValue::string("object")}}}).properties().empty());
}

TEST(DynamicSchemaConversionTest, DepthLimit) {
    // The count includes the string at the centre: one level is a bare string, and 16 levels are
    // 15 objects around it. The root has depth 0, so the string lies at depth 15 for 16 levels,
    // the last one accepted, and at depth 16 for 17 levels.
    const auto nested = [](int levels) {
        AIJSONSchema schema = AIJSONSchema::string();
        for (int level = 1; level < levels; ++level) schema = AIJSONSchema::object({{"n", schema}});
        return schema;
    };
    EXPECT_EQ(failureCode([&] { convert(nested(16)); }), "no error");
    EXPECT_EQ(failureCode([&] { convert(nested(17)); }), unsupported);
    std::int64_t counter = 0;
    // The limit applies to the node itself, so even a plain string is refused when the walk enters
    // it at depth 16.
    EXPECT_EQ(failureCode([&] { makeDynamicSchema(AIJSONSchema::string(), "s", counter, 16); }),
              unsupported);
}

TEST(DynamicSchemaConversionTest, ArrayBoundsTypesAndEnums) {
    const auto items = AIJSONSchema::string();
    const auto array = AIJSONSchema::array(items);
    // A bound must be a whole, non-negative number that fits a signed 64-bit integer. 2^63 - 1024
    // is the largest double below 2^63 and converts exactly, while 2^63 is one past the integer
    // maximum. The range has to be tested before the cast, because converting a double that does
    // not fit is undefined behaviour in C++. Text and booleans are not turned into numbers.
    const struct {
        const char* name;
        AIToolValue value;
        std::optional<std::int64_t> bound;  // absent: refused
    } bounds[] = {
        {"2.0", AIToolValue::number(2.0), 2},
        {"0", AIToolValue::number(0), 0},
        {"2^63 - 1024", AIToolValue::number(9223372036854774784.0), 9223372036854774784},
        {"2.5", AIToolValue::number(2.5), std::nullopt},
        {"-1", AIToolValue::number(-1), std::nullopt},
        {"1e19", AIToolValue::number(1e19), std::nullopt},
        {"2^63", AIToolValue::number(9223372036854775808.0), std::nullopt},
        {"text 2", AIToolValue::string("2"), std::nullopt},
        {"true", AIToolValue::boolean(true), std::nullopt},
    };
    for (const auto& row : bounds) {
        // Both members follow the same rules, so each row is tried once as the minimum and once as
        // the maximum.
        for (const char* member : {"minItems", "maxItems"}) {
            const auto schema = withMember(array, member, row.value);
            if (!row.bound) {
                EXPECT_EQ(failureCode([&] { convert(schema); }), unsupported) << row.name << member;
                continue;
            }
            const auto converted = convert(schema);
            const auto bound = std::string(member) == "minItems" ? converted.minimumElements()
                                                                 : converted.maximumElements();
            EXPECT_EQ(bound, row.bound) << row.name << member;
        }
    }
    // An array that does not say what its items are is refused.
    EXPECT_EQ(failureCode([&] {
                  convert(AIJSONSchema{{{"type", AIToolValue::string("array")}}});
              }),
              unsupported);
    // Type names are matched exactly, so "Object" with a capital is as unknown as "date".
    for (const auto* type : {"null", "Object", "date"})
        EXPECT_EQ(failureCode([&] {
                      convert(AIJSONSchema{{{"type", AIToolValue::string(type)}}});
                  }),
                  unsupported)
            << type;
    EXPECT_EQ(failureCode([&] {
                  convert(AIJSONSchema{{{"type", AIToolValue::number(1)}}});
              }),
              unsupported);
    // A schema without a type is refused; no default type is assumed.
    EXPECT_EQ(failureCode([&] { convert(AIJSONSchema{}); }), unsupported);

    const auto choice =
        convert(AIJSONSchema::string("pick", std::vector<std::string>{"b", "a"}), "kind");
    EXPECT_EQ(choice.kind(), Kind::anyOf);
    EXPECT_EQ(choice.name(), "kind_1");
    // The choices keep the order they were given in, unlike object properties, which come out in
    // name order.
    EXPECT_EQ(choice.choices(), (std::vector<std::string>{"b", "a"}));
    // An empty enum is still a choice; the layer then refuses the schema.
    EXPECT_EQ(convert(AIJSONSchema::string(std::nullopt, std::vector<std::string>{})).kind(),
              Kind::anyOf);
    // The same empty enum passes the walk just above, so this refusal comes from the second stage.
    EXPECT_EQ(failureCode([&] {
                  makeGenerationSchema(
                      AIJSONSchema::string(std::nullopt, std::vector<std::string>{}), "e");
              }),
              unsupported);
    // "enum" on an integer node is ignored.
    const auto integer =
        withMember(AIJSONSchema::integer(), "enum", AIToolValue::array({AIToolValue::string("1")}));
    EXPECT_EQ(convert(integer).kind(), Kind::value);
    // Huge bounds are valid schema but beyond what the layer constrains.
    EXPECT_EQ(failureCode([&] {
                  makeGenerationSchema(withMember(array, "maxItems", AIToolValue::number(1e6)),
                                       "a");
              }),
              unsupported);
}

}  // namespace
}  // namespace VarekAIFoundationModels
