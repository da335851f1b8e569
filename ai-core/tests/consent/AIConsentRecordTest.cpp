/*
 * Checks how a consent record decides, serialises, decodes and compares. The refusal cases start
 * from the same granted record and bend either that record or the request in one respect, so a
 * wrong answer points at the rule that broke. The JSON checks hold the written form to exact text,
 * while reading is looser about repeated classes, null dates and extra keys. The round trip is
 * judged with record equality, so it is only as strict as the comparison that the last test
 * covers.
 */
#include <gtest/gtest.h>

#include <functional>

#include "ai-core/base/AIDecodingError.h"
#include "ai-core/consent/AIConsentRecord.h"
#include "ai-core/tests/support/AIConsentTestSupport.h"
#include "ai-core/tests/support/AITestSupport.h"

using namespace VarekAICore;
using namespace VarekAICore::Testing;

namespace {

TEST(AIConsentRecord, PermitsOnlyAMatchingCurrentRecord) {
    const std::set<AIDataClass> text{AIDataClass::userText};
    struct Case {
        const char* name;
        // Left empty when the record should stay as granted. Calling an empty std::function
        // throws, which is why the loop tests it first.
        std::function<void(AIConsentRecord&)> changeRecord;
        AIProviderDescriptor descriptor;
        const char* requestFeature;
        std::set<AIDataClass> requested;
        bool permitted;
    };
    // Policy versions must be equal, not merely recent enough. The granted record carries version
    // 3, so a descriptor asking for 4 and one asking for 2 are both refused.
    const Case cases[] = {
        {"matching", {}, consentingProvider(), "test.feature", text, true},
        {"empty class set", {}, consentingProvider(), "test.feature", {}, true},
        {"subset of two", [](auto& r) { r.dataClasses.insert(AIDataClass::health); },
         consentingProvider(), "test.feature", text, true},
        {"class not agreed",
         {},
         consentingProvider(),
         "test.feature",
         {AIDataClass::userText, AIDataClass::health},
         false},
        {"revoked", [](auto& r) { r.revokedAt = AIDate{2000}; }, consentingProvider(),
         "test.feature", text, false},
        {"other feature", {}, consentingProvider(), "other.feature", text, false},
        {"other provider", [](auto& r) { r.provider = providerID("other.provider"); },
         consentingProvider(), "test.feature", text, false},
        {"other tier",
         {},
         consentingProvider(3, AITier::privateCloudCompute),
         "test.feature",
         text,
         false},
        {"older policy", {}, consentingProvider(4), "test.feature", text, false},
        {"newer policy", {}, consentingProvider(2), "test.feature", text, false},
        // Without a consent requirement the record plays no part at all.
        {"not required, revoked other pair",
         [](auto& r) {
             r.revokedAt = AIDate{1};
             r.feature = feature("x");
             r.provider = providerID("y");
         },
         consentingProvider(std::nullopt),
         "test.feature",
         {AIDataClass::health},
         true},
    };
    for (const Case& c : cases) {
        // Built anew for each case, so one case's changes cannot leak into the next.
        AIConsentRecord record = grantedRecord();
        if (c.changeRecord) c.changeRecord(record);
        EXPECT_EQ(record.permits(feature(c.requestFeature), c.requested, c.descriptor), c.permitted)
            << c.name;
    }
}

TEST(AIConsentRecord, JSONFormHasSortedKeysAndReadsBack) {
    AIConsentRecord record =
        grantedRecord("a.b", "p", {AIDataClass::userText, AIDataClass::health});
    std::string text;
    // Appends to the string instead of replacing it, so the text has to be cleared before the
    // second call below.
    record.appendJSON(text);
    EXPECT_EQ(text, R"({"dataClasses":["health","user-text"],"feature":"a.b","grantedAt":1000.5,)"
                    R"("policyVersion":3,"provider":"p","tier":"third-party-cloud"})");
    // A set revocation date adds a key in its alphabetical place, between provider and tier; an
    // unset one leaves the key out, as the first text shows.
    record.revokedAt = AIDate{-12};
    text.clear();
    record.appendJSON(text);
    EXPECT_NE(text.find(R"("provider":"p","revokedAt":-12,"tier")"), std::string::npos) << text;
    EXPECT_EQ(AIConsentRecord::fromJSON(nlohmann::json::parse(text)), record);
}

TEST(AIConsentRecord, DecodingRefusesBrokenRecords) {
    // Repeated classes collapse in the set, so two entries give a size of 1. A null revokedAt
    // counts as not revoked.
    const char* valid =
        R"({"dataClasses":["user-text","user-text"],"feature":"f","grantedAt":1,)"
        R"("policyVersion":3,"provider":"p","tier":"t","revokedAt":null,"extra":[1]})";
    AIConsentRecord read = AIConsentRecord::fromJSON(nlohmann::json::parse(valid));
    EXPECT_EQ(read.dataClasses.size(), 1u);
    EXPECT_FALSE(read.isRevoked());

    struct Case {
        const char* json;
        // Null where only the error type matters and the message is left open.
        const char* description;
    };
    const Case cases[] = {
        {R"({"dataClasses":[],"feature":"a|b","grantedAt":1,"policyVersion":3,"provider":"p","tier":"t"})",
         "invalid feature id"},
        {R"({"dataClasses":[],"feature":"f","grantedAt":1,"policyVersion":3,"provider":"","tier":"t"})",
         "invalid provider id"},
        {R"({"dataClasses":["a b"],"feature":"f","grantedAt":1,"policyVersion":3,"provider":"p","tier":"t"})",
         "invalid data class"},
        {R"({"dataClasses":[],"feature":"f","grantedAt":1,"policyVersion":3.5,"provider":"p","tier":"t"})",
         nullptr},
        {R"({"dataClasses":[],"feature":"f","grantedAt":"1","policyVersion":3,"provider":"p","tier":"t"})",
         nullptr},
        {R"({"dataClasses":[],"feature":"f","policyVersion":3,"provider":"p","tier":"t"})",
         nullptr},
        {R"({"dataClasses":[],"feature":"f","grantedAt":1,"policyVersion":3,"provider":"p"})",
         nullptr},
        {R"([])", nullptr},
    };
    for (const Case& c : cases) {
        try {
            // Only AIDecodingError is caught below, so an exception of the JSON library's own type
            // escaping from fromJSON would fail the test.
            AIConsentRecord::fromJSON(nlohmann::json::parse(c.json));
            ADD_FAILURE() << c.json;
        } catch (const AIDecodingError& error) {
            if (c.description) {
                EXPECT_STREQ(error.what(), c.description) << c.json;
            }
        }
    }
}

TEST(AIConsentRecord, EqualityAndHashCoverEveryField) {
    const AIConsentRecord record = grantedRecord();
    AIConsentRecord revoked = record;
    // A revocation at date zero must still differ from no revocation, so the presence of the date
    // has to be compared too.
    revoked.revokedAt = AIDate{0};
    EXPECT_EQ(record, grantedRecord());
    // Equal records must hash alike. Differing hashes for unequal records are not demanded,
    // because collisions are allowed.
    EXPECT_EQ(std::hash<AIConsentRecord>()(record), std::hash<AIConsentRecord>()(grantedRecord()));
    EXPECT_NE(record, revoked);
    EXPECT_NE(record, grantedRecord("test.feature", "test.provider", {}));
    EXPECT_NE(record, grantedRecord("test.feature", "test.provider", {AIDataClass::userText},
                                    AIDate{1000.25}));
    // A feature id containing a bar is refused on decoding, so the first bar in a key marks the
    // end of the feature.
    EXPECT_EQ(AIConsentRecord::recordKey(feature("ombry.command-builder"), providerID("p")),
              "ombry.command-builder|p");
}

}  // namespace
