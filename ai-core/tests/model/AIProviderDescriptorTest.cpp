/*
 * Pins down which arguments a provider descriptor accepts, what the ready-made Apple descriptors
 * contain, how a consent requirement looks as JSON, and how model capabilities are looked up and
 * compared. The acceptance rules run as a table through a helper that turns success or failure
 * into a code string, so both outcomes are checked by one comparison. The JSON checks compare
 * exact text when encoding and parse fresh text when decoding. The tests share no state and do not
 * depend on their order.
 */
#include "ai-core/base/AIDecodingError.h"
#include "ai-core/model/AIModelCapabilities.h"
#include "ai-core/tests/support/AITestSupport.h"

using namespace VarekAICore;
using namespace VarekAICore::Testing;

namespace {

// Turns one validation attempt into a string: the failure's code, or "no error" when nothing was
// thrown. The id and the empty set of data classes are fixed, so a refusal can only come from the
// five arguments passed in.
std::string validate(std::string name, AITier tier, AIConsentRequirement consent,
                     std::optional<std::string> model, bool allowOffDevice) {
    return failureCode([&] {
        // The result of validating is dereferenced without a check, so the id used here has to be
        // one that it accepts.
        AIProviderDescriptor::validated(*AIProviderID::validating("local.model"), name, tier, {},
                                        consent, model, allowOffDevice);
    });
}

}  // namespace

TEST(AIProviderDescriptorTest, ValidatingConstructorRules) {
    const auto none = AIConsentRequirement::notRequired();
    // One row of the table. The label appears only in the failure message, and accepted selects
    // between "no error" and "policy-denied".
    struct Case {
        std::string label;
        std::string name;
        AITier tier;
        AIConsentRequirement consent;
        std::optional<std::string> model;
        bool allowOffDevice;
        bool accepted;
    };
    // Limits are tested in pairs, one value on the limit and one just past it: 80 and 81 for the
    // name, 128 and 129 for the model. Rows about tiers change the off-device flag or the consent
    // while the name stays plain, so that a refusal points to a single rule. A third-party tier is
    // refused with the flag alone, yet passes with consent version 1 and no flag.
    const Case cases[] = {
        {"80 characters", std::string(80, 'n'), AITier::onDevice, none, std::nullopt, false, true},
        {"81 characters", std::string(81, 'n'), AITier::onDevice, none, std::nullopt, false, false},
        {"80 accented characters",
         [] {
             // Each "é" takes two bytes in UTF-8, so this name is 160 bytes long but 80
             // characters. Its acceptance shows that the limit counts characters; a byte count
             // would refuse it.
             std::string s;
             for (int i = 0; i < 80; ++i) s += "\xC3\xA9";
             return s;
         }(),
         AITier::onDevice, none, std::nullopt, false, true},
        {"spaces only", "   \n", AITier::onDevice, none, std::nullopt, false, false},
        {"tab inside", "a\tb", AITier::onDevice, none, std::nullopt, false, false},
        {"on device, no flag", "Name", AITier::onDevice, none, std::nullopt, false, true},
        {"private cloud, no flag", "Name", AITier::privateCloudCompute, none, std::nullopt, false,
         false},
        {"private cloud, flag", "Name", AITier::privateCloudCompute, none, std::nullopt, true,
         true},
        {"local network, flag", "Name", AITier::localNetwork, none, std::nullopt, true, true},
        {"third party, flag", "Name", AITier::thirdPartyCloud, none, std::nullopt, true, false},
        {"unknown tier, flag", "Name", AITier("moon"), none, std::nullopt, true, false},
        {"required 0", "Name", AITier::onDevice, AIConsentRequirement::required(0), std::nullopt,
         true, false},
        {"required -3", "Name", AITier::thirdPartyCloud, AIConsentRequirement::required(-3),
         std::nullopt, true, false},
        {"required 1 third party", "Name", AITier::thirdPartyCloud,
         AIConsentRequirement::required(1), std::nullopt, false, true},
        {"model 128", "Name", AITier::onDevice, none, std::string(128, 'm'), false, true},
        {"model 129", "Name", AITier::onDevice, none, std::string(129, 'm'), false, false},
        {"model empty", "Name", AITier::onDevice, none, std::string(), false, false},
        {"model with :/@", "Name", AITier::onDevice, none, std::string("org/model:q4@2"), false,
         true},
        {"model with space", "Name", AITier::onDevice, none, std::string("a b"), false, false},
        {"model non-ASCII", "Name", AITier::onDevice, none, std::string("mod\xC3\xA9l"), false,
         false},
    };
    // Every refusal carries the same code, so the code alone cannot tell which rule fired; the
    // label identifies the row.
    for (const auto& c : cases)
        EXPECT_EQ(validate(c.name, c.tier, c.consent, c.model, c.allowOffDevice),
                  c.accepted ? "no error" : "policy-denied")
            << c.label;

    // White space and line breaks are trimmed from both ends of the name, while the space between
    // the two words stays.
    auto made = AIProviderDescriptor::validated(
        *AIProviderID::validating("p"), " \n Local Model\n ", AITier::onDevice, {},
        AIConsentRequirement::notRequired(), std::nullopt, false);
    EXPECT_EQ(made.displayName, "Local Model");
}

TEST(AIProviderDescriptorTest, BuiltInDescriptors) {
    auto onDevice = AIProviderDescriptor::appleOnDevice({AIDataClass::userText});
    EXPECT_EQ(onDevice.id, AIProviderID::appleOnDevice);
    EXPECT_EQ(onDevice.displayName, "On-device model");
    EXPECT_EQ(onDevice.tier, AITier::onDevice);
    EXPECT_FALSE(onDevice.consent.isRequired());
    // A policy version below 1 is raised to 1 instead of being refused, so 0 and -4 both give
    // required(1), while 5 below passes unchanged.
    for (std::int64_t given : {0, -4})
        EXPECT_EQ(AIProviderDescriptor::applePrivateCloudCompute({}, given).consent,
                  AIConsentRequirement::required(1));
    EXPECT_EQ(AIProviderDescriptor::applePrivateCloudCompute({}, 5).consent,
              AIConsentRequirement::required(5));
    // A missing version is different from version 0: it means that no consent is required at all.
    EXPECT_EQ(AIProviderDescriptor::applePrivateCloudCompute({}, std::nullopt).consent,
              AIConsentRequirement::notRequired());
}

TEST(AIProviderDescriptorTest, ConsentJSON) {
    // The case name is the single key and its payload is an object, which stays present but empty
    // for notRequired.
    EXPECT_EQ(nlohmann::ordered_json(AIConsentRequirement::required(3)).dump(),
              R"({"required":{"policyVersion":3}})");
    EXPECT_EQ(nlohmann::ordered_json(AIConsentRequirement::notRequired()).dump(),
              R"({"notRequired":{}})");
    // Decoding does not apply the constructor's range rule: version -2 survives the round trip,
    // although a descriptor with a negative version is refused above.
    for (auto consent : {AIConsentRequirement::required(3), AIConsentRequirement::notRequired(),
                         AIConsentRequirement::required(-2)})
        EXPECT_EQ(nlohmann::json::parse(nlohmann::ordered_json(consent).dump())
                      .get<AIConsentRequirement>(),
                  consent);
    // The extra key "note" is ignored, so only the known case names count towards the one key that
    // is expected.
    EXPECT_EQ(nlohmann::json::parse(R"({"required":{"policyVersion":2},"note":1})")
                  .get<AIConsentRequirement>(),
              AIConsentRequirement::required(2));
    // No case name and two case names are both errors, reported with the same kind and the same
    // message.
    for (const char* bad : {"{}", R"({"required":{"policyVersion":1},"notRequired":{}})"}) {
        try {
            (void)nlohmann::json::parse(bad).get<AIConsentRequirement>();
            // Reached only when decoding did not throw. The failure is not fatal, so the other
            // input is still tried.
            ADD_FAILURE() << bad;
        } catch (const AIDecodingError& error) {
            EXPECT_EQ(error.kind(), AIDecodingError::Kind::typeMismatch);
            EXPECT_STREQ(error.what(), "Invalid number of keys found, expected one.");
        }
    }
    // The key is right in both of these inputs but the payload is not: the first lacks its
    // version, the second is a number instead of an object.
    EXPECT_THROW((void)nlohmann::json::parse(R"({"required":{}})").get<AIConsentRequirement>(),
                 AIDecodingError);
    EXPECT_THROW((void)nlohmann::json::parse(R"({"notRequired":3})").get<AIConsentRequirement>(),
                 AIDecodingError);
}

TEST(AIProviderDescriptorTest, CapabilitiesLookupEqualityAndHash) {
    auto descriptor = AIProviderDescriptor::appleOnDevice({});
    // With both maps empty, a lookup answers unknown instead of failing, for built-in and custom
    // capabilities alike.
    AIModelCapabilities empty(descriptor);
    AICapability custom("custom-capability");
    for (const auto& capability :
         {AICapability::toolCalls, AICapability::memoryReservation, custom}) {
        EXPECT_EQ(empty.adapterSupport(capability), AICapabilitySupport::unknown);
        EXPECT_EQ(empty.runtimeSupport(capability), AICapabilitySupport::unknown);
    }
    // Only the adapter map is filled. The runtime lookup for tool calls must still say unknown,
    // because neither map stands in for the other.
    AIModelCapabilities partial(descriptor, std::nullopt, std::nullopt,
                                {{AICapability::toolCalls, AICapabilitySupport::unsupported},
                                 {custom, AICapabilitySupport::supported}});
    EXPECT_EQ(partial.adapterSupport(AICapability::toolCalls), AICapabilitySupport::unsupported);
    EXPECT_EQ(partial.runtimeSupport(AICapability::toolCalls), AICapabilitySupport::unknown);
    EXPECT_EQ(partial.adapterSupport(custom), AICapabilitySupport::supported);

    std::map<AICapability, AICapabilitySupport> first, second;
    // The same two entries go in in opposite order. The map sorts by key, so equality and hash
    // must not depend on the order of insertion.
    first[AICapability::branching] = AICapabilitySupport::supported;
    first[AICapability::persistence] = AICapabilitySupport::unsupported;
    second[AICapability::persistence] = AICapabilitySupport::unsupported;
    second[AICapability::branching] = AICapabilitySupport::supported;
    AIModelCapabilities a(descriptor, "proto", "1.0", first, {});
    AIModelCapabilities b(descriptor, "proto", "1.0", second, {});
    EXPECT_EQ(a, b);
    EXPECT_EQ(a.hashValue(), b.hashValue());
    // Only the version text differs, which is enough for inequality. The hashes are not compared,
    // since unequal values may share one.
    AIModelCapabilities c(descriptor, "proto", "1.1", second, {});
    EXPECT_NE(a, c);

    // The match is exact, including case; unrecognised text gives an empty result and no error.
    EXPECT_EQ(capabilitySupport("supported"), AICapabilitySupport::supported);
    EXPECT_EQ(capabilitySupport("SUPPORTED"), std::nullopt);
}
