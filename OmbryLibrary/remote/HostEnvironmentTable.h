// Which environment a host name seen in a working-directory report belongs to, from the saved
// host profiles and the user's ssh configuration: each profile with an environment names its
// destination's host, its display name and the configuration's HostName for that host. Full
// names go to the last profile naming them, first labels to the first.
#pragma once

#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "OmbryLibrary/ssh/HostEnvironment.h"
#include "OmbryLibrary/ssh/HostProfile.h"
#include "OmbryLibrary/ssh/SSHConfigHosts.h"

namespace OmbryLibrary {

class HostEnvironmentTable {
  public:
    HostEnvironmentTable() = default;
    // Profiles in the store's order (sorted by destination).
    HostEnvironmentTable(const std::vector<HostProfile>& profiles,
                         const std::vector<SSHConfigHosts::Entry>& configuration);

    // The full lower-cased name, else its first label; none when neither is known.
    HostEnvironment environment(std::string_view host) const;

    bool operator==(const HostEnvironmentTable&) const = default;

  private:
    std::map<std::string, HostEnvironment, std::less<>> byName_;
};

}  // namespace OmbryLibrary
