/*
 * Checks which schemas can be turned into a grammar, what that grammar contains, and which texts
 * are accepted as JSON content. The grammar tests look for fragments rather than the whole text,
 * so rules can be added or moved without breaking them. Limits are read from the classes' own
 * constants and tried on both sides.
 */
#include <gtest/gtest.h>

#include "platform/foundation_models/GeneratedContent.h"
#include "platform/foundation_models/GenerationSchema.h"
#include "platform/foundation_models/LanguageModelErrors.h"

namespace OmbryFoundationModels {
namespace {

using Schema = DynamicGenerationSchema;
using ValueType = Schema::ValueType;

std::shared_ptr<const Schema> shared(Schema schema) {
    return std::make_shared<const Schema>(std::move(schema));
}

// Gives the reason a schema was refused, or nullopt when it was accepted. Another exception type
// is not caught here and fails the calling test.
std::optional<GenerationSchema::FailureCase> refusalOf(Schema root) {
    try {
        GenerationSchema schema(std::move(root), {});
        return std::nullopt;
    } catch (const GenerationSchema::Failure& failure) {
        return failure.failureCase();
    }
}

TEST(GenerationSchemaTest, GrammarKeepsSchemaOrderAndOptionalMembers) {
    const auto root = Schema::object(
        "answer_1", std::nullopt,
        {{"b", std::nullopt, shared(Schema::value(ValueType::integer)), true},
         {"a", "the a", shared(Schema::anyOf("a_3", std::nullopt, {"x\"y", "z"})), false},
         {"c", std::nullopt, shared(Schema::array(Schema::value(ValueType::boolean), 1, 3)),
          true}});
    const GenerationSchema schema(root, {});
    const auto& grammar = schema.grammar();
    // A position of 0 means the grammar starts with the root rule, not merely that it contains
    // one.
    EXPECT_EQ(grammar.find("root ::= r"), 0u) << grammar;
    // The choice's JSON text, escaped for the grammar; the array bounds as a repetition.
    EXPECT_NE(grammar.find(R"("\"x\\\"y\"" | "\"z\"")"), std::string::npos) << grammar;
    // The bounds 1 to 3 appear as 0 to 2, which leaves one element to be matched outside the
    // repetition.
    EXPECT_NE(grammar.find("{0,2}"), std::string::npos) << grammar;
    // b may lead or be left out, a is required, c may follow.
    EXPECT_NE(grammar.find(R"("\"b\"" ":" integer "," "\"a\"")"), std::string::npos) << grammar;
    EXPECT_NE(grammar.find(R"(("," "\"c\"" ":" r)"), std::string::npos) << grammar;
}

TEST(GenerationSchemaTest, RefusesWhatCannotBeConstrained) {
    using Case = GenerationSchema::FailureCase;
    const auto text = shared(Schema::value(ValueType::string));
    EXPECT_EQ(refusalOf(Schema::anyOf("e_1", std::nullopt, {})), Case::emptyChoices);
    EXPECT_EQ(refusalOf(Schema::anyOf("e_1", std::nullopt, {"a", "a"})), Case::duplicateName);
    EXPECT_EQ(refusalOf(Schema::object(
                  "o_1", std::nullopt,
                  {{"a", std::nullopt, text, false}, {"a", std::nullopt, text, true}})),
              Case::duplicateName);
    // The minimum of 3 is above the maximum of 2.
    EXPECT_EQ(refusalOf(Schema::array(Schema::value(ValueType::string), 3, 2)),
              Case::invalidBounds);
    EXPECT_EQ(refusalOf(Schema::array(Schema::value(ValueType::string), -1, std::nullopt)),
              Case::invalidBounds);
    // The element limit holds for the maximum and, in the next check, for a minimum given alone.
    // The limit itself is still accepted, as the third check shows.
    EXPECT_EQ(refusalOf(Schema::array(Schema::value(ValueType::string), std::nullopt,
                                      GenerationSchema::maximumArrayElements + 1)),
              Case::invalidBounds);
    EXPECT_EQ(refusalOf(Schema::array(Schema::value(ValueType::string),
                                      GenerationSchema::maximumArrayElements + 1, std::nullopt)),
              Case::invalidBounds);
    EXPECT_EQ(refusalOf(Schema::array(Schema::value(ValueType::string), std::nullopt,
                                      GenerationSchema::maximumArrayElements)),
              std::nullopt);
    auto deep = Schema::value(ValueType::string);
    // The loop includes its upper end, so it wraps the string in maximumDepth + 1 arrays.
    for (int level = 0; level <= GenerationSchema::maximumDepth; ++level)
        deep = Schema::array(std::move(deep), std::nullopt, 1);
    EXPECT_EQ(refusalOf(deep), Case::tooDeep);
    // The second argument is empty in the other tests; here it holds a plain string value, which
    // is refused. Only the exception type is checked, not its case.
    EXPECT_THROW(
        GenerationSchema(Schema::value(ValueType::string), {Schema::value(ValueType::string)}),
        GenerationSchema::Failure);
    // An object without members is allowed, unlike a choice without options.
    EXPECT_EQ(refusalOf(Schema::object("o_1", std::nullopt, {})), std::nullopt);
}

TEST(GeneratedContentTest, ReadsJSONAndRefusesTheRest) {
    // The text that comes back is normalized: spaces are dropped and members are ordered by name,
    // so "a" comes before "b".
    EXPECT_EQ(GeneratedContent(R"( {"b": [1, 2.5], "a": "x"} )").jsonString(),
              R"({"a":"x","b":[1,2.5]})");
    // In order: nothing at all, an unclosed object, a missing value, a trailing comma, a cut-off
    // literal, a UTF-8 lead byte without its continuation, and two values in one text.
    for (const std::string text : {"", "{", "{\"a\":}", "[1,]", "tru", "\"\xC3\"", "{} {}"}) {
        try {
            GeneratedContent content(text);
            ADD_FAILURE() << text;
        } catch (const GeneratedContentParsingError& error) {
            EXPECT_EQ(error.failureCase(), GeneratedContentParsingErrorCase::notJSON) << text;
        }
    }
    // The brackets are balanced, so depth is the only reason for refusal. One level more than the
    // limit throws, and exactly the limit, tried next, does not.
    const std::string deep(GeneratedContent::maximumDepth + 1, '[');
    EXPECT_THROW(GeneratedContent(deep + std::string(deep.size(), ']')),
                 GeneratedContentParsingError);
    const std::string fits(GeneratedContent::maximumDepth, '[');
    EXPECT_NO_THROW(GeneratedContent(fits + std::string(fits.size(), ']')));
}

}  // namespace
}  // namespace OmbryFoundationModels
