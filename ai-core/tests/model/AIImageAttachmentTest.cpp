/*
 * Checks the rules for image attachments at two levels: the constructor judges a single image, and
 * validateImageAttachments() judges all images of a request against its messages and data classes.
 * Both tests are tables in which a refused case gives the code "policy-denied". Small builders
 * supply bytes that begin with a real PNG or JPEG signature and are filled up with zeros, so no
 * decodable picture is needed.
 */
#include "ai-core/model/AIImageAttachment.h"
#include "ai-core/tests/support/AITestSupport.h"

using namespace VarekAICore;
using namespace VarekAICore::Testing;
using Format = AIImageAttachment::Format;

namespace {

// The result has exactly the given size, so a size below eight would cut into the signature.
std::vector<std::uint8_t> png(std::size_t size) {
    std::vector<std::uint8_t> bytes{0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A};
    bytes.resize(std::max<std::size_t>(size, 0), 0);
    return bytes;
}

std::vector<std::uint8_t> jpeg(std::size_t size) {
    std::vector<std::uint8_t> bytes{0xFF, 0xD8, 0xFF};
    bytes.resize(size, 0);
    return bytes;
}

const std::set<AIDataClass> imageOnly{AIDataClass::image};

AIImageAttachment attachment(std::string id, std::size_t size) {
    return AIImageAttachment(std::move(id), Format::png, png(size), imageOnly);
}

}  // namespace

TEST(AIImageAttachmentTest, ConstructionChecksEveryRule) {
    // Drops the last of the eight signature bytes, so that a partial match must be refused.
    auto truncatedPNG = png(8);
    truncatedPNG.resize(7);
    struct Case {
        std::string label;
        std::string sourceID;
        Format format;
        std::vector<std::uint8_t> bytes;
        std::set<AIDataClass> classes;
        bool accepted;
    };
    // The size limit is inclusive: 4 × 1'048'576 = 4'194'304 bytes pass and one more fails. The
    // bytes must match the declared format, not just some known one. The classes must contain
    // image and may add others, but noUserData contradicts it.
    const Case cases[] = {
        {"4 MiB exactly", "shot", Format::png, png(4'194'304), imageOnly, true},
        {"one byte over", "shot", Format::png, png(4'194'305), imageOnly, false},
        {"PNG signature alone", "shot", Format::png, png(8), imageOnly, true},
        {"seven signature bytes", "shot", Format::png, truncatedPNG, imageOnly, false},
        {"JPEG signature alone", "shot", Format::jpeg, jpeg(3), imageOnly, true},
        {"JPEG FF D8 00", "shot", Format::jpeg, {0xFF, 0xD8, 0x00, 0x01}, imageOnly, false},
        {"JPEG bytes declared PNG", "shot", Format::png, jpeg(16), imageOnly, false},
        {"empty", "shot", Format::jpeg, {}, imageOnly, false},
        {"image and user content",
         "shot",
         Format::png,
         png(8),
         {AIDataClass::image, AIDataClass::userContent},
         true},
        {"user content only", "shot", Format::png, png(8), {AIDataClass::userContent}, false},
        {"image and no user data",
         "shot",
         Format::png,
         png(8),
         {AIDataClass::image, AIDataClass::noUserData},
         false},
        {"source id with space", "a shot", Format::png, png(8), imageOnly, false},
        {"empty source id", "", Format::png, png(8), imageOnly, false},
    };
    for (const auto& c : cases) {
        // failureCode gives "no error" when the constructor does not throw, so accepted and
        // refused cases go through one comparison.
        std::string code =
            failureCode([&] { AIImageAttachment(c.sourceID, c.format, c.bytes, c.classes); });
        EXPECT_EQ(code, c.accepted ? "no error" : "policy-denied") << c.label;
    }
}

TEST(AIImageAttachmentTest, RequestCheckLimitsCountSizeIdentityRoleAndClasses) {
    const std::size_t mib = 1'048'576;
    struct Case {
        std::string label;
        std::vector<AIImageAttachment> attachments;
        std::string lastRole;
        std::set<AIDataClass> requestClasses;
        bool accepted;
    };
    const std::set<AIDataClass> withImage{AIDataClass::userText, AIDataClass::image};
    // Each refused case breaks one rule. Three images of 3 MiB are within the limits for number
    // and single size, but their 9 MiB in total are too much, while four of 2 MiB, 8 MiB together,
    // pass. The two images sharing "a" differ in size, so the id alone is the clash. Without
    // attachments the role and class rules do not apply.
    const Case cases[] = {
        {"four of 2 MiB",
         {attachment("a", 2 * mib), attachment("b", 2 * mib), attachment("c", 2 * mib),
          attachment("d", 2 * mib)},
         "user",
         withImage,
         true},
        {"five small",
         {attachment("a", 8), attachment("b", 8), attachment("c", 8), attachment("d", 8),
          attachment("e", 8)},
         "user",
         withImage,
         false},
        {"three of 3 MiB",
         {attachment("a", 3 * mib), attachment("b", 3 * mib), attachment("c", 3 * mib)},
         "user",
         withImage,
         false},
        {"same source id", {attachment("a", 8), attachment("a", 9)}, "user", withImage, false},
        {"last role assistant", {attachment("a", 8)}, "assistant", withImage, false},
        {"request without image class",
         {attachment("a", 8)},
         "user",
         {AIDataClass::userText},
         false},
        {"none, any last role", {}, "assistant", {AIDataClass::userText}, true},
    };
    for (const auto& c : cases) {
        auto request = promptRequest();
        // Added after the user message that promptRequest() already holds, so the assistant case
        // shows that an earlier user message is not enough: the last one decides.
        request.messages.push_back(AIMessage::make(AIMessage::Role(c.lastRole), "x"));
        request.setDataClasses(c.requestClasses);
        request.imageAttachments = c.attachments;
        std::string code = failureCode([&] { request.validateImageAttachments(); });
        EXPECT_EQ(code, c.accepted ? "no error" : "policy-denied") << c.label;
    }
    // The class is declared and the one image is small, so only the lack of a last message can
    // cause the refusal.
    auto noMessages = promptRequest();
    noMessages.messages.clear();
    noMessages.setDataClasses({AIDataClass::image});
    noMessages.imageAttachments = {attachment("a", 8)};
    EXPECT_EQ(failureCode([&] { noMessages.validateImageAttachments(); }), "policy-denied");
}

TEST(AIImageAttachmentTest, TextFormHidesSourceAndBytes) {
    // The type and size may be shown, but the source id must not appear in the text.
    EXPECT_EQ(attachment("secret-source", 1234).description(),
              "AIImageAttachment(image/png, 1234 bytes, <private>)");
    EXPECT_EQ(AIImageAttachment::format("image/jpeg"), Format::jpeg);
    // Media types are matched by exact case, and an unmatched one gives no value instead of an
    // error.
    EXPECT_EQ(AIImageAttachment::format("IMAGE/PNG"), std::nullopt);
}
