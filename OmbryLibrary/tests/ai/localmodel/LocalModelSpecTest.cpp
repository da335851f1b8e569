/*
 * Checks how a model specification turns into a folder name, a download address, a byte total and
 * a pinned or unpinned verdict, and how the errors and file sizes read to a person. The tests
 * build plain values and compare them with literal text, so a change of wording or format shows up
 * here. One sample specification serves as the starting point, and copies of it are spoiled one
 * property at a time.
 */
#include <gtest/gtest.h>

#include "OmbryLibrary/ai/localmodel/LocalModelError.h"
#include "OmbryLibrary/ai/localmodel/LocalModelSpec.h"

namespace OmbryLibrary {
namespace {

// Meets every condition that isPinned is tested for below: a 40-digit revision, and a size and
// digest on both files. The two digests differ in kind and length, 40 hex digits for the Git blob
// and 64 for SHA-256.
LocalModelSpec pinnedLike() {
    return {"mlx-community/Qwen3-0.6B-4bit",
            "73e3e38d981303bc594367cd910ea6eb48349da8",
            {{"config.json", 937, LocalModelSpec::File::Digest::gitBlobSHA1(std::string(40, 'a'))},
             {"model.safetensors", 335450584,
              LocalModelSpec::File::Digest::sha256(std::string(64, 'b'))}}};
}

TEST(LocalModelSpec, directoryNames) {
    struct Case {
        std::string id, revision, expected;
    };
    // Each slash becomes two hyphens, so the id yields a single path component. The revision is
    // cut to 12 characters: 0123456789abcdef gives 0123456789ab, while the shorter abc stays
    // whole.
    const std::vector<Case> cases{
        {"mlx-community/Qwen3-0.6B-4bit", "73e3e38d981303bc594367cd910ea6eb48349da8",
         "mlx-community--Qwen3-0.6B-4bit@73e3e38d9813"},
        {"a/b/c", "0123456789abcdef", "a--b--c@0123456789ab"},
        {"owner/name", "abc", "owner--name@abc"},
    };
    for (const auto& item : cases) {
        // The extra parentheses keep the preprocessor from splitting the braced initializer at its
        // commas.
        EXPECT_EQ((LocalModelSpec{item.id, item.revision, {}}.directoryName()), item.expected);
    }
}

TEST(LocalModelSpec, addressesTotalsAndPinning) {
    const auto spec = pinnedLike();
    EXPECT_EQ(spec.url(spec.files[1]),
              "https://huggingface.co/mlx-community/Qwen3-0.6B-4bit/resolve/"
              "73e3e38d981303bc594367cd910ea6eb48349da8/model.safetensors");
    EXPECT_EQ(spec.totalBytes(), 937 + 335450584);
    EXPECT_TRUE(spec.isPinned());

    // The shipped entry: one GGUF file with its published size and digest, at a full commit.
    const auto& shipped = LocalModelSpec::pinned();
    EXPECT_TRUE(shipped.isPinned());
    // Stops the test here if the count is wrong, because the lines below index files[0].
    ASSERT_EQ(shipped.files.size(), 1u);
    EXPECT_EQ(shipped.files[0].name, "qwen2.5-0.5b-instruct-q4_k_m.gguf");
    EXPECT_EQ(shipped.totalBytes(), 491400032);
    EXPECT_EQ(shipped.files[0].digest->kind, LocalModelSpec::File::Digest::Kind::sha256);
    EXPECT_EQ(shipped.files[0].digest->hex.size(), 64u);
    EXPECT_EQ(shipped.directoryName(), "Qwen--Qwen2.5-0.5B-Instruct-GGUF@9217f5db79a2");
    EXPECT_EQ(shipped.url(shipped.files[0]),
              "https://huggingface.co/Qwen/Qwen2.5-0.5B-Instruct-GGUF/resolve/"
              "9217f5db79a29953eb74d5343926648285ec7e67/qwen2.5-0.5b-instruct-q4_k_m.gguf");
    // Each copy breaks one condition only. A single file without a digest or size is enough to
    // unpin the whole specification, and so is a revision such as "main", which is a name and not
    // a full commit.
    auto noDigest = spec;
    noDigest.files[0].digest.reset();
    EXPECT_FALSE(noDigest.isPinned());
    auto noSize = spec;
    noSize.files[1].size.reset();
    EXPECT_FALSE(noSize.isPinned());
    auto shortRevision = spec;
    shortRevision.revision = "main";
    EXPECT_FALSE(shortRevision.isPinned());
}

TEST(LocalModelSpec, digestsCompareCaseAndText) {
    using Digest = LocalModelSpec::File::Digest;
    EXPECT_EQ(Digest::sha256("ab"), Digest::sha256("ab"));
    // The hex text is compared as written, so case matters; hexDigits below produces lower case.
    EXPECT_NE(Digest::sha256("ab"), Digest::sha256("AB"));
    EXPECT_NE(Digest::sha256("ab"), Digest::gitBlobSHA1("ab"));
}

TEST(LocalModelSpec, hexDigitsAndBlobHeader) {
    const std::vector<std::uint8_t> bytes{0x0a, 0xff, 0x00, 0x7f};
    EXPECT_EQ(hexDigits(bytes), "0aff007f");
    // The length is passed because the header ends in a NUL, which would otherwise end the string
    // early. "blob 937" has 8 characters, so 9 with the NUL.
    EXPECT_EQ(gitBlobHeader(0), std::string("blob 0\0", 7));
    EXPECT_EQ(gitBlobHeader(937), std::string("blob 937\0", 9));
}

TEST(LocalModelError, messagesAndEquality) {
    struct Case {
        LocalModelError error;
        std::string message;
    };
    const std::vector<Case> cases{
        {LocalModelError::integrity("vocab.json"),
         "The downloaded file vocab.json does not match its published checksum. It was deleted."},
        {LocalModelError::size("merges.txt"),
         "The downloaded file merges.txt has an unexpected size. It was deleted."},
        {LocalModelError::http(404), "The model server answered 404. Nothing was installed."},
        {LocalModelError::insufficientSpace(888254530),
         "Not enough free disk space (888.3 MB needed)."},
        {LocalModelError::unsafeDirectory(),
         "The models folder is not a private folder owned by you. Nothing was installed."},
        {LocalModelError::notInstalled(), "The local model is not installed."},
        {LocalModelError::busy(),
         "Another Ombry is downloading the model now. Try again when it has finished."},
        {LocalModelError::diskFull(),
         "The disk is full. The download was stopped and nothing was installed."},
    };
    for (const auto& item : cases) EXPECT_EQ(item.error.errorDescription(), item.message);
    EXPECT_NE(LocalModelError::integrity("a"), LocalModelError::integrity("b"));
    EXPECT_EQ(LocalModelError::integrity("a"), LocalModelError::integrity("a"));
    EXPECT_EQ(LocalModelError::unsafeDirectory(), LocalModelError::unsafeDirectory());
    EXPECT_NE(LocalModelError::unsafeDirectory(), LocalModelError::notInstalled());
    // Both carry a zero, so only the kind of error can tell them apart.
    EXPECT_NE(LocalModelError::http(0), LocalModelError::insufficientSpace(0));
}

TEST(LocalModelError, fileSizeTexts) {
    // Units step by 1000. KB shows no decimals, MB at most one and GB at most two, without
    // trailing zeros. Rounding can move a value to the next unit: 999499 is 999 KB, but 999500
    // would round to 1000 KB and so reads 1 MB.
    const std::vector<std::pair<std::int64_t, std::string>> cases{
        {0, "Zero KB"},          {1, "1 byte"},        {999, "999 bytes"},
        {1000, "1 KB"},          {1499, "1 KB"},       {999499, "999 KB"},
        {999500, "1 MB"},        {1500000, "1.5 MB"},  {888254530, "888.3 MB"},
        {351383618, "351.4 MB"}, {2000000000, "2 GB"}, {1234567890, "1.23 GB"},
    };
    for (const auto& [bytes, text] : cases) EXPECT_EQ(fileSizeText(bytes), text) << bytes;
}

}  // namespace
}  // namespace OmbryLibrary
