// Pane and layout specs as keyed records.
#include "OmbryLibrary/layout/LayoutKeyedCoding.h"

namespace OmbryLibrary {
namespace {

void putOptional(nlohmann::json& out, const char* key, const std::optional<std::string>& value) {
    if (value) out[key] = *value;
}

std::optional<std::string> optionalText(const nlohmann::json& in, const char* key) {
    auto found = in.find(key);
    if (found == in.end() || found->is_null()) return std::nullopt;
    return found->get<std::string>();
}

}  // namespace

void to_json(nlohmann::json& out, const PaneSpec& pane) {
    out = nlohmann::json::object();
    out["id"] = pane.id;
    putOptional(out, "name", pane.name);
    if (pane.color) out["color"] = std::string(paneColorRawValue(*pane.color));
    putOptional(out, "directory", pane.directory);
    putOptional(out, "command", pane.command);
    out["runCommand"] = pane.runCommand;
    putOptional(out, "host", pane.host);
    putOptional(out, "profile", pane.profile);
}

void from_json(const nlohmann::json& in, PaneSpec& pane) {
    pane.id = in.at("id").get<std::string>();
    pane.name = optionalText(in, "name");
    pane.color.reset();
    if (auto color = optionalText(in, "color")) {
        pane.color = paneColorFromRawValue(*color);
        if (!pane.color) throw LayoutCodingFailure("color", "unknown colour " + *color);
    }
    pane.directory = optionalText(in, "directory");
    pane.command = optionalText(in, "command");
    pane.runCommand = in.at("runCommand").get<bool>();
    pane.host = optionalText(in, "host");
    pane.profile = optionalText(in, "profile");
}

}  // namespace OmbryLibrary

void nlohmann::adl_serializer<OmbryLibrary::LayoutSpec>::to_json(
    nlohmann::json& out, const OmbryLibrary::LayoutSpec& spec) {
    using OmbryLibrary::LayoutSpec;
    out = nlohmann::json::object();
    out["version"] = spec.version;
    out["name"] = spec.name;
    if (spec.shortcut) out["shortcut"] = *spec.shortcut;
    out["openIn"] = std::string(LayoutSpec::openTargetRawValue(spec.openIn));
    out["root"] = spec.root;
}

OmbryLibrary::LayoutSpec nlohmann::adl_serializer<OmbryLibrary::LayoutSpec>::from_json(
    const nlohmann::json& in) {
    using OmbryLibrary::LayoutSpec;
    const int version = in.at("version").get<int>();
    auto name = in.at("name").get<std::string>();
    std::optional<int> shortcut;
    if (auto found = in.find("shortcut"); found != in.end() && !found->is_null())
        shortcut = found->get<int>();
    const auto targetText = in.at("openIn").get<std::string>();
    const auto target = LayoutSpec::openTargetFromRawValue(targetText);
    if (!target) throw OmbryLibrary::LayoutCodingFailure("openIn", "unknown target " + targetText);
    auto root = in.at("root").get<OmbryLibrary::LayoutShape<OmbryLibrary::PaneSpec>>();
    LayoutSpec spec(std::move(name), shortcut, *target, std::move(root));
    spec.version = version;
    return spec;
}
