// The in-memory model of one command-line completion specification: a tree of commands,
// subcommands and options (SpecNode) with their argument slots (SpecArg), decoded from the
// single-letter JSON of the pack. Nodes are shared by reference once decoded and never change.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace OmbryLibrary {

struct SpecNode;
using SpecNodeRef = std::shared_ptr<const SpecNode>;

struct SpecArg {
    enum class Template : std::uint8_t { filepaths, folders };

    std::optional<std::string> name;
    std::optional<std::string> summary;
    bool isOptional = false;
    bool isVariadic = false;
    bool isCommand = false;
    std::vector<Template> templates;
    bool isDynamic = false;
    std::vector<std::string> suggestions;
    std::optional<std::string> loadSpec;
    SpecNodeRef inlineSpec;
};

struct SpecNode {
    // Nodes nested deeper than this (counted in JSON levels) make a specification unreadable.
    static constexpr int maximumJSONDepth = 96;

    std::vector<std::string> names;
    std::optional<std::string> summary;
    std::vector<SpecNodeRef> subcommands;
    std::vector<SpecNodeRef> options;
    std::vector<SpecArg> args;
    bool isPersistent = false;
    bool isRepeatable = false;
    bool requiresEquals = false;
    std::optional<std::string> loadSpec;

    // The node of a specification's JSON text; nothing when it is not valid JSON, nests too
    // deeply or holds a value of the wrong type.
    static SpecNodeRef decode(std::string_view json);
};

}  // namespace OmbryLibrary
