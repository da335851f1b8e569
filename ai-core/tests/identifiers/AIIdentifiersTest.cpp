/*
 * Checks how identifier texts are validated, decoded from JSON, compared and hashed, and how tiers
 * differ from them. Validating and decoding apply the same form rule, but the first returns an
 * empty optional on bad input and the second throws AIDecodingError.
 */
#include <gtest/gtest.h>

#include "ai-core/base/AIDecodingError.h"
#include "ai-core/identifiers/AIIdentifiers.h"

using namespace VarekAICore;

TEST(AIIdentifiersTest, IdentifierRuleCountsBytesAndAllowsOnlyItsCharacters) {
    struct Case {
        std::string text;
        bool valid;
    };
    // The limit is in bytes: 64 pass and 65 fail. The 32 bytes of \xC3 are well within it, so that
    // case fails on its characters alone.
    const Case cases[] = {
        {"", false},           {std::string(64, 'a'), true}, {std::string(65, 'a'), false},
        {"Az09._-", true},     {"caf\xC3\xA9", false},  // one accented letter, two bytes
        {"with space", false}, {"slash/no", false},          {std::string(32, '\xC3'), false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(isValidIdentifier(c.text), c.valid) << c.text;
        auto made = AIFeatureID::validating(c.text);
        EXPECT_EQ(made.has_value(), c.valid) << c.text;
        if (made) {
            EXPECT_EQ(made->rawValue, c.text);
        }
    }
}

TEST(AIIdentifiersTest, DecodingChecksTheFormNotTheConstantTable) {
    EXPECT_EQ(nlohmann::json("user-text").get<AIDataClass>(), AIDataClass::userText);
    EXPECT_EQ(nlohmann::json("made-up.class").get<AIDataClass>().rawValue, "made-up.class");
    struct Case {
        std::function<void()> decode;
        std::string description;
    };
    // Each decode sits in a lambda so that it throws inside the try below and not while this table
    // is being built.
    const Case failures[] = {
        {[] { (void)nlohmann::json("").get<AIDataClass>(); }, "invalid data class"},
        {[] { (void)nlohmann::json("a b").get<AIFeatureID>(); }, "invalid feature id"},
        {[] { (void)nlohmann::json(std::string(65, 'p')).get<AIProviderID>(); },
         "invalid provider id"},
    };
    for (const auto& failure : failures) {
        try {
            failure.decode();
            ADD_FAILURE() << "decoded " << failure.description;
        } catch (const AIDecodingError& error) {
            EXPECT_EQ(error.kind(), AIDecodingError::Kind::dataCorrupted);
            EXPECT_EQ(std::string(error.what()), failure.description);
        }
    }
    // A JSON value of the wrong type must also surface as AIDecodingError, not as the JSON
    // library's own exception.
    EXPECT_THROW((void)nlohmann::json(5).get<AIDataClass>(), AIDecodingError);
    EXPECT_EQ(nlohmann::json(AIProviderID::appleOnDevice).dump(), "\"apple.on-device\"");
}

TEST(AIIdentifiersTest, TiersAcceptAnyTextAndOnlyOnDeviceStays) {
    // Tiers have no form check, so unknown or empty text is accepted and counts as leaving the
    // device.
    AITier odd = nlohmann::json("moon-base").get<AITier>();
    EXPECT_EQ(odd.description(), "moon-base");
    EXPECT_TRUE(odd.leavesDevice());
    EXPECT_TRUE(AITier("").leavesDevice());
    EXPECT_FALSE(AITier::onDevice.leavesDevice());
    // This must be an ASSERT, because the lines below index up to element 3.
    ASSERT_EQ(AITier::all().size(), 4u);
    EXPECT_EQ(AITier::all()[0], AITier::onDevice);
    EXPECT_EQ(AITier::all()[3], AITier::thirdPartyCloud);
}

TEST(AIIdentifiersTest, EqualityIsByExactText) {
    EXPECT_EQ(*AIProviderID::validating("apple.on-device"), AIProviderID::appleOnDevice);
    // Upper case is valid in an identifier, so this dereference holds a value, yet it differs from
    // the lower-case constant.
    EXPECT_NE(*AIProviderID::validating("Apple.On-Device"), AIProviderID::appleOnDevice);
    EXPECT_EQ(std::hash<AIDataClass>()(AIDataClass::image),
              std::hash<AIDataClass>()(*AIDataClass::validating("image")));
}
