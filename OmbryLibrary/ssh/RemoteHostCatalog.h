// The hosts the SSH hosts window lists: one row per destination, joining the hosts of the user's
// ssh configuration with the saved host profiles, with what the window shows of each row (title,
// subtitle, section), the order of the sections, the search over the rows and the most recently
// connected rows. A plain value that reads and writes nothing.
//
// Invariants: destinations are unique and every row's destination equals its profile's;
// configuration hosts keep their configuration order and come first, saved profiles replace the
// default profile of the configuration host with the same destination in place, and the other
// profiles follow in the order given.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "OmbryLibrary/library/FuzzyMatcher.h"
#include "OmbryLibrary/ssh/HostProfile.h"
#include "OmbryLibrary/ssh/SSHConfigHosts.h"

namespace OmbryLibrary {

class RemoteHostCatalog final {
  public:
    // The sections of ungrouped hosts, always listed after the named groups in this order.
    static constexpr const char* configSection = "SSH Config";
    static constexpr const char* savedSection = "Saved";

    struct Row {
        std::string destination;
        HostProfile profile;
        std::optional<SSHConfigHosts::Entry> config;

        // The display name when set and not empty, else the destination.
        const std::string& title() const;
        // The address, port and jump of the configuration entry (or the profile's port), then
        // the profile's jumps, "Mosh" and "tmux"; may be empty.
        std::string subtitle() const;
        // The profile's group when set and not empty, else configSection or savedSection.
        std::string_view section() const;

        friend bool operator==(const Row&, const Row&) = default;
    };

    RemoteHostCatalog() = default;
    RemoteHostCatalog(const std::vector<SSHConfigHosts::Entry>& entries,
                      const std::vector<HostProfile>& profiles);

    const std::vector<Row>& rows() const { return rows_; }
    // The distinct sections of the rows: named groups in the locale's order (case ignored, digit
    // runs by value), then configSection, then savedSection.
    std::vector<std::string> sections() const;
    // Every row for a text that is blank after trimming horizontal blanks; otherwise the rows
    // that match in one of their nine searchable texts, best score first, ties in catalog order.
    std::vector<Row> search(std::string_view text) const;
    // The same as positions in rows(), without copying rows.
    std::vector<std::size_t> searchPositions(std::string_view text) const;
    // The rows with a last connection time, latest first, at most limit of them.
    std::vector<Row> recent(std::size_t limit) const;

    // A profile of the destination alone, every other field at its default.
    static HostProfile defaultProfile(const std::string& destination);
    // The best score of the row's searchable texts; nothing when none matches.
    static std::optional<FuzzyMatcher::Score> score(const FuzzyMatcher::Query& query,
                                                    const Row& row);

    friend bool operator==(const RemoteHostCatalog&, const RemoteHostCatalog&) = default;

  private:
    std::vector<Row> rows_;
};

}  // namespace OmbryLibrary
