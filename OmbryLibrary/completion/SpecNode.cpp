// Decoding a specification's JSON: keys are single letters, every key optional, null counts as
// absent, flags are numbers that are true only when exactly 1, and any other type fails the whole
// specification.
#include "OmbryLibrary/completion/SpecNode.h"

#include <cmath>
#include <nlohmann/json.hpp>

#include "OmbryLibrary/json/DepthLimitedJSON.h"
#include "OmbryLibrary/json/OptionalMember.h"

namespace OmbryLibrary {
namespace {

using nlohmann::json;

using JSONMembers::member;
using JSONMembers::WrongType;

std::optional<std::string> text(const json& object, const char* key) {
    const json* value = member(object, key);
    if (!value) return std::nullopt;
    if (!value->is_string()) throw WrongType{};
    return value->get<std::string>();
}

bool flag(const json& object, const char* key) {
    const json* value = member(object, key);
    if (!value) return false;
    if (value->is_number_integer() || value->is_number_unsigned()) return *value == 1;
    if (value->is_number_float()) {
        const double number = value->get<double>();
        if (std::floor(number) != number) throw WrongType{};
        return number == 1;
    }
    throw WrongType{};
}

std::vector<std::string> texts(const json& object, const char* key) {
    const json* value = member(object, key);
    if (!value) return {};
    if (!value->is_array()) throw WrongType{};
    std::vector<std::string> out;
    for (const auto& each : *value) {
        if (!each.is_string()) throw WrongType{};
        out.push_back(each.get<std::string>());
    }
    return out;
}

SpecNodeRef node(const json& value);

std::vector<SpecNodeRef> nodes(const json& object, const char* key) {
    const json* value = member(object, key);
    if (!value) return {};
    if (!value->is_array()) throw WrongType{};
    std::vector<SpecNodeRef> out;
    for (const auto& each : *value) out.push_back(node(each));
    return out;
}

SpecArg argument(const json& value) {
    if (!value.is_object()) throw WrongType{};
    SpecArg arg;
    arg.name = text(value, "n");
    arg.summary = text(value, "d");
    arg.isOptional = flag(value, "o");
    arg.isVariadic = flag(value, "v");
    arg.isCommand = flag(value, "c");
    for (const auto& each : texts(value, "t")) {
        if (each == "filepaths") arg.templates.push_back(SpecArg::Template::filepaths);
        if (each == "folders") arg.templates.push_back(SpecArg::Template::folders);
    }
    arg.isDynamic = flag(value, "g");
    arg.suggestions = texts(value, "s");
    arg.loadSpec = text(value, "l");
    if (const json* inlined = member(value, "ls")) arg.inlineSpec = node(*inlined);
    return arg;
}

SpecNodeRef node(const json& value) {
    if (!value.is_object()) throw WrongType{};
    auto made = std::make_shared<SpecNode>();
    made->names = texts(value, "n");
    made->summary = text(value, "d");
    made->subcommands = nodes(value, "s");
    made->options = nodes(value, "o");
    if (const json* args = member(value, "a")) {
        if (!args->is_array()) throw WrongType{};
        for (const auto& each : *args) made->args.push_back(argument(each));
    }
    made->isPersistent = flag(value, "p");
    made->isRepeatable = flag(value, "r");
    made->requiresEquals = flag(value, "e");
    made->loadSpec = text(value, "l");
    return made;
}

}  // namespace

SpecNodeRef SpecNode::decode(std::string_view text) {
    // The depth is refused while parsing, before the recursive reading below can see it.
    const json value = DepthLimitedJSON::parse(text, maximumJSONDepth);
    if (value.is_discarded()) return nullptr;
    try {
        return node(value);
    } catch (const WrongType&) {
        return nullptr;
    } catch (const json::exception&) {
        return nullptr;
    }
}

}  // namespace OmbryLibrary
