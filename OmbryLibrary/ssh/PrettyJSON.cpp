// The pretty JSON writer.
#include "OmbryLibrary/ssh/PrettyJSON.h"

#include "ai-core/base/UnicodeText.h"

namespace OmbryLibrary {
namespace {

void appendString(std::string& out, const std::string& text) {
    std::string escaped;
    VarekAICore::appendJSONString(escaped, text);
    for (char c : escaped) {
        if (c == '/') out += '\\';
        out += c;
    }
}

void append(std::string& out, const nlohmann::json& value, std::size_t depth) {
    const std::string inner((depth + 1) * 2, ' ');
    if (value.is_object() || value.is_array()) {
        const bool object = value.is_object();
        if (value.empty()) {
            out += object ? "{}" : "[]";
            return;
        }
        out += object ? "{\n" : "[\n";
        bool first = true;
        for (auto item = value.begin(); item != value.end(); ++item) {
            if (!first) out += ",\n";
            first = false;
            out += inner;
            if (object) {
                appendString(out, item.key());
                out += " : ";
            }
            append(out, item.value(), depth + 1);
        }
        out += '\n';
        out.append(depth * 2, ' ');
        out += object ? '}' : ']';
    } else if (value.is_string()) {
        appendString(out, value.get_ref<const std::string&>());
    } else {
        out += value.dump();
    }
}

}  // namespace

std::string prettyJSON(const nlohmann::json& value) {
    std::string out;
    append(out, value, 0);
    return out;
}

}  // namespace OmbryLibrary
