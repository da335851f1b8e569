// The read-only pack of command-line completion specifications: a header, a JSON index that maps
// command names to specification keys and keys to compressed blobs, and the blob area. The index
// is decoded when the pack is opened; each specification is inflated and decoded on first use
// and kept in a cache. Look-ups never fail loudly: anything missing or malformed gives nothing.
// Invariants: blobs and the index never change after construction; the cache is the only shared
// mutable state and no inflating or decoding runs inside its lock. An inflated blob is at most
// maximumInflatedBytes; a blob's end is computed in 64 bits.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "OmbryLibrary/completion/SpecCompletion.h"
#include "OmbryLibrary/completion/SpecNode.h"
#include "common/CaseFailure.h"
#include "common/Locked.h"

namespace OmbryLibrary {

enum class SpecPackErrorCase { badMagic, badVersion, badIndex };

class SpecIndex final {
  public:
    static constexpr std::string_view magic = "OXSP";
    static constexpr std::uint32_t version = 1;
    static constexpr std::size_t headerBytes = 12;
    static constexpr std::size_t maximumInflatedBytes = 16 * 1024 * 1024;
    // Loads followed while resolving one node.
    static constexpr int maximumLoads = 4;
    // The pack shipped with the application, below a data folder.
    static constexpr const char* packFolder = "Specs";
    static constexpr const char* packName = "FigSpecs.pack";

    class PackError final : public OmbryCommon::CaseFailure<SpecPackErrorCase> {
      public:
        explicit PackError(Case why) : CaseFailure(why) {}
        const char* what() const noexcept override;
    };

    struct Source {
        std::string repo;
        std::string commit;
        std::string license;
    };
    struct Index {
        std::int64_t v = 0;
        Source source;
        std::vector<std::string> excluded;
        std::map<std::string, std::string> commands;
        std::map<std::string, std::vector<std::int64_t>> specs;
    };

    // Over a copy of the whole pack's bytes. Throws PackError.
    explicit SpecIndex(std::span<const std::uint8_t> pack);
    // Over a pack file, memory-mapped. Throws PackError, and std::system_error when the file
    // cannot be read.
    static std::shared_ptr<SpecIndex> mapped(const std::filesystem::path& file);
    // The pack shipped with the application; null when it is missing or refused. Made once.
    static std::shared_ptr<SpecIndex> shared();

    SpecNodeRef node(std::string_view commandWord);
    SpecNodeRef nodeForKey(const std::string& key);
    std::vector<std::string> commandNames() const;
    std::size_t specCount() const { return index_.specs.size(); }
    const Index& index() const { return index_; }

    // What may come next at the end of the line, at most limit rows.
    std::vector<SpecCompletion> completions(std::string_view line, int limit);

    struct Words {
        std::vector<std::string> finished;
        std::string current;
        friend bool operator==(const Words&, const Words&) = default;
    };
    // Splits a line as a shell would: quotes, backslash, command separators.
    static Words tokenize(std::string_view line);

    // The walk from a command's root node over the finished words after the command word.
    std::vector<SpecCompletion> complete(const SpecNodeRef& root,
                                         std::span<const std::string> words,
                                         const std::string& current, int limit);

  private:
    explicit SpecIndex(std::shared_ptr<const std::vector<std::uint8_t>> copy);
    SpecIndex(std::shared_ptr<const void> owner, std::span<const std::uint8_t> pack);
    SpecNodeRef resolve(SpecNodeRef node);

    std::shared_ptr<const void> owner_;  // keeps the bytes blobs_ points into
    std::span<const std::uint8_t> blobs_;
    Index index_;
    std::unordered_map<std::string, std::string> commandKeys_;  // canonical name to key
    OmbryCommon::Locked<std::unordered_map<std::string, SpecNodeRef>> cache_;
};

}  // namespace OmbryLibrary
