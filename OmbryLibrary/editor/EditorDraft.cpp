/*
 * Builds drafts from an open document, checks their limits and converts them to and from JSON.
 * Writing uses nlohmann's ordered JSON and reading uses simdjson, so the key names in encoded()
 * and decoded() must be kept in step by hand. The small readers turn a missing or mistyped value
 * into invalidDraft, whichever key it was. Decoding checks only the record's form; validate() has
 * to follow before the version, path, sizes and time can be relied on.
 */
#include "OmbryLibrary/editor/EditorDraft.h"

#include <simdjson.h>

#include <chrono>
#include <cmath>
#include <nlohmann/json.hpp>

#include "OmbryLibrary/editor/EditorDraftFailure.h"
#include "platform/crypto/Base64.h"

namespace OmbryLibrary {
namespace {

using Case = EditorDraftFailureCase;

// Seconds between 1970-01-01 and 2001-01-01.
constexpr double referenceDateOffset = 978'307'200;

// Being noreturn, it lets callers use an optional straight after testing it, and lets encoded()
// end in its handler without a return.
[[noreturn]] void invalid() {
    throw EditorDraftFailure(Case::invalidDraft);
}

// Reads the record with simdjson: a draft of 20 MiB is read at memory speed, and every save
// reads every other draft.
using Element = simdjson::dom::element;
using Object = simdjson::dom::object;

// A member, or nothing when it is missing or null.
std::optional<Element> member(const Object& object, std::string_view key) {
    Element value;
    // Null counts as missing, so required() refuses it too. A value of the wrong type passes here
    // and is caught by the typed reader that follows.
    if (object.at_key(key).get(value) != simdjson::SUCCESS || value.is_null()) return std::nullopt;
    return value;
}

Element required(const Object& object, std::string_view key) {
    const auto value = member(object, key);
    if (!value) invalid();
    return *value;
}

// The view points into the parser's buffers, which the next parse on the same thread reuses;
// callers that keep the text copy it into a std::string.
std::string_view stringOf(const Element& value) {
    std::string_view text;
    if (value.get(text) != simdjson::SUCCESS) invalid();
    return text;
}

std::uint64_t unsignedOf(const Element& value) {
    std::uint64_t number = 0;
    // A negative or fractional number fails here instead of being converted.
    if (value.get(number) != simdjson::SUCCESS) invalid();
    return number;
}

EditorDocument::Encoding encodingOf(const Object& object, std::string_view key) {
    const auto encoding = EditorDocument::encodingNamed(stringOf(required(object, key)));
    if (!encoding) invalid();
    return *encoding;
}

// Only the resolved path is required. Digest, device and inode may each be absent and then stay
// empty, mirroring encoded(), which leaves them out.
EditorDocument::Revision revisionOf(const Object& record) {
    Object baseline;
    if (required(record, "baseline").get(baseline) != simdjson::SUCCESS) invalid();
    EditorDocument::Revision revision;
    revision.resolvedPath = std::string(stringOf(required(baseline, "resolvedPath")));
    if (const auto digest = member(baseline, "digest")) {
        const auto bytes = OmbryCrypto::Base64::decode(stringOf(*digest));
        // The length is checked before the copy, which writes every decoded byte and has no bound
        // of its own.
        if (!bytes || bytes->size() != 32) invalid();
        revision.digest.emplace();
        std::copy(bytes->begin(), bytes->end(), revision.digest->begin());
    }
    if (const auto device = member(baseline, "device"))
        revision.device = static_cast<dev_t>(unsignedOf(*device));
    if (const auto inode = member(baseline, "inode"))
        revision.inode = static_cast<ino_t>(unsignedOf(*inode));
    return revision;
}

}  // namespace

// Takes the baseline and the original encoding from the document as it is now, so it must be
// called while the document is still at the revision the text was edited from. Nothing is checked
// here.
EditorDraft EditorDraft::make(const VarekAICore::UUID& id, const EditorDocument& document,
                              std::string text, std::optional<EditorDocument::Encoding> encoding,
                              double updatedAt) {
    EditorDraft draft;
    draft.id = id;
    draft.path = document.path().string();
    draft.baseline = document.revision();
    draft.originalEncoding = document.encoding();
    draft.encoding = encoding.value_or(document.encoding());
    draft.text = std::move(text);
    draft.updatedAt = updatedAt;
    return draft;
}

bool EditorDraft::matches(const EditorDocument& document) const {
    // Text and encodings are not compared. Equal paths are not enough: a changed revision means
    // the draft was based on other contents.
    return path == document.path().string() && baseline == document.revision();
}

void EditorDraft::validate() const {
    if (version != currentVersion) invalid();
    // The slash test also refuses an empty path. Sizes are in bytes, and a path or text exactly at
    // its maximum passes.
    if (!path.starts_with('/') || path.find('\0') != std::string::npos ||
        path.size() > maximumPathBytes)
        invalid();
    if (text.size() > maximumTextBytes) invalid();
    // JSON has no infinity or NaN: the writer would store null, and decoded() would then refuse
    // the record for lacking its time.
    if (!std::isfinite(updatedAt)) invalid();
}

std::string EditorDraft::encoded() const {
    nlohmann::ordered_json baselineRecord;
    baselineRecord["resolvedPath"] = baseline.resolvedPath.string();
    if (baseline.digest) baselineRecord["digest"] = OmbryCrypto::Base64::encode(*baseline.digest);
    if (baseline.device) baselineRecord["device"] = std::uint64_t(*baseline.device);
    if (baseline.inode) baselineRecord["inode"] = std::uint64_t(*baseline.inode);
    nlohmann::ordered_json record;
    record["version"] = version;
    record["id"] = id.text();
    record["path"] = path;
    record["baseline"] = std::move(baselineRecord);
    record["originalEncoding"] = std::string(EditorDocument::rawValue(originalEncoding));
    record["encoding"] = std::string(EditorDocument::rawValue(encoding));
    record["text"] = text;
    record["updatedAt"] = updatedAt;
    try {
        // Unlike the socket records, this dump uses the strict default and throws on invalid
        // UTF-8. Replacing bytes would silently alter the text to be recovered.
        return record.dump();
    } catch (const nlohmann::json::exception&) {
        invalid();  // text that is not UTF-8
    }
}

EditorDraft EditorDraft::decoded(std::string_view json) {
    // One parser per thread keeps its buffers: the store reads many drafts in a row.
    thread_local simdjson::dom::parser parser;
    // Element and Object only refer to the parser's data, so each string is copied into the draft
    // before this thread parses again.
    Element document;
    // The parser copies the text into its own padded buffer.
    if (parser.parse(json.data(), json.size(), true).get(document) != simdjson::SUCCESS) invalid();
    Object record;
    if (document.get(record) != simdjson::SUCCESS) invalid();
    EditorDraft draft;
    std::int64_t version = 0;
    if (required(record, "version").get(version) != simdjson::SUCCESS) invalid();
    // Any integer version is stored as found; refusing other versions is left to validate().
    draft.version = version;
    const auto id = VarekAICore::UUID::parse(stringOf(required(record, "id")));
    if (!id) invalid();
    draft.id = *id;
    draft.path = std::string(stringOf(required(record, "path")));
    draft.baseline = revisionOf(record);
    draft.originalEncoding = encodingOf(record, "originalEncoding");
    draft.encoding = encodingOf(record, "encoding");
    draft.text = std::string(stringOf(required(record, "text")));
    // A number written without a fraction is accepted as a double as well.
    if (required(record, "updatedAt").get(draft.updatedAt) != simdjson::SUCCESS) invalid();
    return draft;
}

double editorDraftNow() {
    const auto now = std::chrono::system_clock::now().time_since_epoch();
    // system_clock counts from 1970, so the offset is subtracted: 978307260 seconds becomes 60. It
    // is the wall clock, and a later call can return a smaller value if the clock is set back.
    return std::chrono::duration<double>(now).count() - referenceDateOffset;
}

}  // namespace OmbryLibrary
