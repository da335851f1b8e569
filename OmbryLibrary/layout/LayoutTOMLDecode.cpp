// Reading a layout file: the TOML document into raw tables, then the rules in their fixed order.
#include <toml++/toml.h>

#include <cstdint>
#include <optional>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "OmbryLibrary/layout/LayoutTOML.h"
#include "ai-core/base/UUID.h"
#include "ai-core/base/UnicodeText.h"

namespace OmbryLibrary {
namespace {

using Case = LayoutTOML::FailureCase;

// A type error anywhere in the document.
struct Unreadable {};

// Values as they stand in the file; the path is checked in decode, the axis and ratio only when
// TreeBuilder reaches the split.
struct RawSplit {
    std::string path;
    std::string axis;
    double ratio = 0;
};

// The optionals keep a missing key apart from an empty or false one until TreeBuilder::leaf
// settles what absence means.
struct RawPane {
    std::string path;
    std::optional<std::string> id, name, color, directory, command, host, profile;
    std::optional<bool> runCommand;
};

// The numbers keep TOML's 64-bit width, so the range checks see the value as written and not one
// cut down to int.
struct RawLayout {
    std::optional<std::int64_t> version;
    std::string name;
    std::optional<std::int64_t> shortcut;
    std::optional<std::string> openIn;
    std::vector<RawSplit> splits;
    std::vector<RawPane> panes;
};

LayoutTOML::Failure invalid(std::string detail) {
    return LayoutTOML::Failure(Case::invalid, std::move(detail));
}

// A missing key gives nothing, while a present key of the wrong type throws Unreadable. The two
// must stay distinct, or a mistyped optional would pass as absent.
template <typename T>
std::optional<T> optionalValue(const toml::table& table, std::string_view key) {
    const toml::node* node = table.get(key);
    if (!node) return std::nullopt;
    // A ratio may also be written as an integer. "ratio = 1" gets through here as 1.0 and is
    // refused later by TreeBuilder for its range.
    if constexpr (std::is_same_v<T, double>) {
        if (!node->is_floating_point() && !node->is_integer()) throw Unreadable{};
    }
    // value_exact does not convert, so shortcut = 3.0 or shortcut = "3" is an error and not the
    // digit 3.
    auto value = node->value_exact<T>();
    if constexpr (std::is_same_v<T, double>) {
        if (!value) value = node->value<double>();
    }
    if (!value) throw Unreadable{};
    return value;
}

template <typename T>
T requiredValue(const toml::table& table, std::string_view key) {
    auto value = optionalValue<T>(table, key);
    if (!value) throw Unreadable{};
    return *value;
}

// The tables of an array of tables; absent gives none.
std::vector<const toml::table*> tables(const toml::table& root, std::string_view key,
                                       bool required) {
    // The pointers refer into root and hold only while it lives; readRaw copies everything out of
    // them before it returns.
    std::vector<const toml::table*> out;
    const toml::node* node = root.get(key);
    if (!node) {
        if (required) throw Unreadable{};
        return out;
    }
    const toml::array* array = node->as_array();
    // A single [pane] table is not an array and fails here; the header has to be [[pane]].
    if (!array) throw Unreadable{};
    for (const toml::node& element : *array) {
        const toml::table* table = element.as_table();
        if (!table) throw Unreadable{};
        out.push_back(table);
    }
    return out;
}

// Turns syntax errors, missing required keys and wrong types alike into Unreadable, for which
// decode has one message. Keys it does not ask for are ignored.
RawLayout readRaw(std::string_view text) {
    toml::table root;
    try {
        root = toml::parse(text);
    } catch (const toml::parse_error&) {
        throw Unreadable{};
    }
    RawLayout raw;
    raw.version = optionalValue<std::int64_t>(root, "version");
    raw.name = requiredValue<std::string>(root, "name");
    raw.shortcut = optionalValue<std::int64_t>(root, "shortcut");
    raw.openIn = optionalValue<std::string>(root, "open_in");
    // A layout of one pane has no splits, so that array may be absent; the pane array may not. An
    // empty pane array passes here and fails decode's count.
    for (const toml::table* table : tables(root, "split", false)) {
        raw.splits.push_back({requiredValue<std::string>(*table, "path"),
                              requiredValue<std::string>(*table, "axis"),
                              requiredValue<double>(*table, "ratio")});
    }
    for (const toml::table* table : tables(root, "pane", true)) {
        RawPane pane;
        pane.path = requiredValue<std::string>(*table, "path");
        pane.id = optionalValue<std::string>(*table, "id");
        pane.name = optionalValue<std::string>(*table, "name");
        pane.color = optionalValue<std::string>(*table, "color");
        pane.directory = optionalValue<std::string>(*table, "directory");
        pane.command = optionalValue<std::string>(*table, "command");
        pane.runCommand = optionalValue<bool>(*table, "run_command");
        pane.host = optionalValue<std::string>(*table, "host");
        pane.profile = optionalValue<std::string>(*table, "profile");
        raw.panes.push_back(std::move(pane));
    }
    return raw;
}

// The empty path passes, since it names the root; "012" does not.
bool isNodePath(std::string_view path) {
    return path.find_first_not_of("01") == std::string_view::npos;
}

// Builds the tree from the root down by looking up paths. It keeps references to both maps, whose
// pointers lead into the raw layout, so all of these must outlive it. The count and the ids add up
// over its lifetime, so each document needs a fresh builder.
class TreeBuilder {
  public:
    TreeBuilder(const std::unordered_map<std::string, const RawSplit*>& splits,
                const std::unordered_map<std::string, const RawPane*>& panes)
        : splits_(splits), panes_(panes) {}

    // Looks for a pane at the path first, then for a split, whose children are sought at the path
    // with "0" and "1" added. A root split with panes at "0" and "1" takes three calls and leaves
    // used() at 3.
    LayoutShape<PaneSpec> build(const std::string& path) {
        // A path of 16 digits is still allowed and 17 is refused, which bounds the recursion.
        if (path.size() > LayoutTOML::maximumPathLength) throw invalid("too deep");
        if (auto pane = panes_.find(path); pane != panes_.end()) return leaf(*pane->second);
        auto split = splits_.find(path);
        if (split == splits_.end()) throw invalid("missing node " + (path.empty() ? "root" : path));
        ++used_;
        const RawSplit& raw = *split->second;
        const auto axis = layoutAxisFromRawValue(raw.axis);
        if (!axis) throw invalid("axis " + raw.axis);
        if (!(raw.ratio > 0 && raw.ratio < 1)) throw invalid("ratio");  // NaN fails too
        // Separate statements fix the order: problems in the first subtree are reported before
        // those in the second. As arguments of one call the two could run in either order.
        auto first = build(path + '0');
        auto second = build(path + '1');
        return LayoutShape<PaneSpec>::split(*axis, raw.ratio, std::move(first), std::move(second));
    }

    std::size_t used() const { return used_; }

  private:
    // The colour is checked before the id, so a pane with both wrong is reported for its colour.
    LayoutShape<PaneSpec> leaf(const RawPane& raw) {
        ++used_;
        PaneSpec pane;
        if (raw.color) {
            pane.color = paneColorFromRawValue(*raw.color);
            if (!pane.color) throw invalid("colour " + *raw.color);
        }
        // A pane without an id gets a random one, so decoding the same text twice gives specs that
        // differ in that id.
        pane.id = raw.id ? *raw.id : VarekAICore::UUID::random().text();
        // Ids that differ only in how an accent is composed count as duplicates. The composed form
        // serves this test alone; the pane keeps its id as written.
        if (!ids_.insert(VarekAICore::canonicalComposition(pane.id)).second)
            throw invalid("duplicate pane id");
        pane.name = raw.name;
        pane.directory = raw.directory;
        pane.command = raw.command;
        pane.runCommand = raw.runCommand.value_or(false);
        pane.host = raw.host;
        pane.profile = raw.profile;
        return LayoutShape<PaneSpec>::leaf(std::move(pane));
    }

    const std::unordered_map<std::string, const RawSplit*>& splits_;
    const std::unordered_map<std::string, const RawPane*>& panes_;
    std::unordered_set<std::string> ids_;
    std::size_t used_ = 0;
};

}  // namespace

// Checks size, syntax and types, version, pane count, shortcut, open_in, split paths, pane paths
// and then the tree. The order decides which sentence a file with several problems gets.
LayoutSpec LayoutTOML::decode(std::string_view text) {
    // Checked before parsing, so the parser never gets more than 65536 bytes.
    if (text.size() > maximumFileSize) throw Failure(Case::tooLarge);
    RawLayout raw;
    try {
        raw = readRaw(text);
    } catch (const Unreadable&) {
        throw invalid("unreadable TOML");
    }
    // A missing version counts as the current one; any other number, lower or higher, is refused.
    if (raw.version && *raw.version != LayoutSpec::currentVersion)
        throw Failure(Case::unsupportedVersion);
    if (raw.panes.empty() || raw.panes.size() > maximumPaneCount) throw invalid("1 to 64 panes");
    if (raw.shortcut && (*raw.shortcut < 1 || *raw.shortcut > 9))
        throw invalid("shortcut must be 1–9");
    auto openIn = LayoutSpec::OpenTarget::newTab;
    if (raw.openIn) {
        const auto target = LayoutSpec::openTargetFromRawValue(*raw.openIn);
        if (!target) throw invalid("open_in");
        openIn = *target;
    }
    // The maps hold pointers to elements of raw.splits and raw.panes, so neither vector may change
    // until the tree is built.
    std::unordered_map<std::string, const RawSplit*> splits;
    for (const RawSplit& split : raw.splits) {
        // emplace does not insert when the path is already there, so its false result reveals a
        // second split at the same path.
        if (!isNodePath(split.path) || !splits.emplace(split.path, &split).second)
            throw invalid("split path " + split.path);
    }
    std::unordered_map<std::string, const RawPane*> panes;
    for (const RawPane& pane : raw.panes) {
        // A path may belong to a split or to a pane, never to both; this lets TreeBuilder look in
        // the pane map first without hiding a split.
        if (!isNodePath(pane.path) || splits.contains(pane.path) ||
            !panes.emplace(pane.path, &pane).second)
            throw invalid("pane path " + pane.path);
    }
    TreeBuilder builder(splits, panes);
    auto root = builder.build("");
    // Nodes the walk never met make the count fall short. With panes at "" and "0" the root is
    // already a leaf, so used() is 1 against 2 and the file is refused.
    if (builder.used() != raw.splits.size() + raw.panes.size()) throw invalid("unreachable nodes");
    std::optional<int> shortcut;
    // The range check above leaves 1 to 9, so the narrowing loses nothing.
    if (raw.shortcut) shortcut = int(*raw.shortcut);
    return LayoutSpec(std::move(raw.name), shortcut, openIn, std::move(root));
}

}  // namespace OmbryLibrary
