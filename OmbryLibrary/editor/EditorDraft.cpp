#include "OmbryLibrary/editor/EditorDraft.h"

#include <chrono>
#include <cmath>
#include <nlohmann/json.hpp>

#include "OmbryLibrary/editor/EditJSON.h"
#include "OmbryLibrary/editor/EditorDraftFailure.h"
#include "platform/crypto/Base64.h"

namespace OmbryLibrary {
namespace {

using Case = EditorDraftFailureCase;

// Seconds between 1970-01-01 and 2001-01-01.
constexpr double referenceDateOffset = 978'307'200;

[[noreturn]] void invalid() {
    throw EditorDraftFailure(Case::invalidDraft);
}

EditorDocument::Encoding encodingOf(const nlohmann::json& object, const char* key) {
    const auto raw = EditJSON::readRequired<std::string>(object, key);
    const auto encoding = EditorDocument::encodingNamed(raw);
    if (!encoding) invalid();
    return *encoding;
}

std::uint64_t unsignedOf(const nlohmann::json& value) {
    if (!value.is_number_integer() ||
        (value.is_number_integer() && !value.is_number_unsigned() && value.get<std::int64_t>() < 0))
        invalid();
    return value.get<std::uint64_t>();
}

EditorDocument::Revision revisionOf(const nlohmann::json& object) {
    const nlohmann::json* baseline = JSONMembers::member(object, "baseline");
    if (!baseline || !baseline->is_object()) invalid();
    EditorDocument::Revision revision;
    revision.resolvedPath = EditJSON::readRequired<std::string>(*baseline, "resolvedPath");
    if (const auto digest = EditJSON::readOptional<std::string>(*baseline, "digest")) {
        const auto bytes = OmbryCrypto::Base64::decode(*digest);
        if (!bytes || bytes->size() != 32) invalid();
        revision.digest.emplace();
        std::copy(bytes->begin(), bytes->end(), revision.digest->begin());
    }
    if (const nlohmann::json* device = JSONMembers::member(*baseline, "device"))
        revision.device = static_cast<dev_t>(unsignedOf(*device));
    if (const nlohmann::json* inode = JSONMembers::member(*baseline, "inode"))
        revision.inode = static_cast<ino_t>(unsignedOf(*inode));
    return revision;
}

}  // namespace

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
    return path == document.path().string() && baseline == document.revision();
}

void EditorDraft::validate() const {
    if (version != currentVersion) invalid();
    if (!path.starts_with('/') || path.find('\0') != std::string::npos ||
        path.size() > maximumPathBytes)
        invalid();
    if (text.size() > maximumTextBytes) invalid();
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
        return record.dump();
    } catch (const nlohmann::json::exception&) {
        invalid();  // text that is not UTF-8
    }
}

EditorDraft EditorDraft::decoded(std::string_view json) {
    const auto object = EditJSON::parseObject(json);
    if (!object) invalid();
    try {
        EditorDraft draft;
        draft.version = EditJSON::readRequired<std::int64_t>(*object, "version");
        const auto id =
            VarekAICore::UUID::parse(EditJSON::readRequired<std::string>(*object, "id"));
        if (!id) invalid();
        draft.id = *id;
        draft.path = EditJSON::readRequired<std::string>(*object, "path");
        draft.baseline = revisionOf(*object);
        draft.originalEncoding = encodingOf(*object, "originalEncoding");
        draft.encoding = encodingOf(*object, "encoding");
        draft.text = EditJSON::readRequired<std::string>(*object, "text");
        const nlohmann::json* updatedAt = JSONMembers::member(*object, "updatedAt");
        if (!updatedAt || !updatedAt->is_number()) invalid();
        draft.updatedAt = updatedAt->get<double>();
        return draft;
    } catch (const EditJSON::Mismatch&) {
        invalid();
    }
}

double editorDraftNow() {
    const auto now = std::chrono::system_clock::now().time_since_epoch();
    return std::chrono::duration<double>(now).count() - referenceDateOffset;
}

}  // namespace OmbryLibrary
