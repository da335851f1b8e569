// Encoding, decoding and the location check of the editor request.
#include "OmbryLibrary/editor/EditRequest.h"

#include <nlohmann/json.hpp>

#include "OmbryLibrary/editor/EditJSON.h"

namespace OmbryLibrary {

using EditJSON::readOptional;
using EditJSON::readRequired;

std::string EditRequest::encode() const {
    nlohmann::json object = {{"token", token}, {"path", path}};
    if (line) object["line"] = *line;
    if (column) object["column"] = *column;
    object["wait"] = wait;
    if (split) object["split"] = *split;
    if (pane) object["pane"] = *pane;
    if (editor) object["editor"] = *editor;
    if (action) object["action"] = *action;
    // Compact output escapes line feeds inside strings, which keeps the record on one line. The
    // replace handler puts U+FFFD in place of bytes that are not UTF-8, where the default would
    // throw.
    return object.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

EditRequest EditRequest::decode(std::string_view json) {
    const auto object = EditJSON::parseObject(json);
    if (!object) throw Failure();
    try {
        EditRequest request;
        request.token = readRequired<std::string>(*object, "token");
        request.path = readRequired<std::string>(*object, "path");
        request.line = readOptional<std::int64_t>(*object, "line");
        request.column = readOptional<std::int64_t>(*object, "column");
        request.wait = readRequired<bool>(*object, "wait");
        request.split = readOptional<bool>(*object, "split");
        request.pane = readOptional<std::string>(*object, "pane");
        request.editor = readOptional<std::string>(*object, "editor");
        request.action = readOptional<std::string>(*object, "action");
        return request;
    } catch (const EditJSON::Mismatch&) {
        // Mismatch stays internal: callers see the same Failure for text that does not parse and
        // for a key that is missing or of the wrong type.
        throw Failure();
    }
}

bool EditRequest::hasValidLocation() const {
    // The empty test must come first, because front() on an empty string is undefined.
    if (path.empty() || path.front() != '/' || path.size() > maximumPathBytes) return false;
    // JSON can carry a NUL as an escape, and a C string made from such a path would end early.
    if (path.find('\0') != std::string::npos) return false;
    // Lines and columns count from 1, so 0 is refused like a negative number; no upper bound is
    // checked here.
    if (line && *line <= 0) return false;
    if (column && *column <= 0) return false;
    return true;
}

}  // namespace OmbryLibrary
