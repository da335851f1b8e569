// The remote shell bootstrap every ssh launch carries when the remote shell integration is on:
// built from the installed integration scripts on first use, once however many threads ask
// first, then the same command for every later launch; none when the scripts cannot be read.
// Owned by the tab services, whose panes the ssh launches open.
#pragma once

#include <mutex>
#include <optional>
#include <string>

namespace Ombry {

class RemoteBootstrap final {
  public:
    RemoteBootstrap() = default;
    RemoteBootstrap(const RemoteBootstrap&) = delete;
    RemoteBootstrap& operator=(const RemoteBootstrap&) = delete;

    const std::optional<std::string>& command() const;

  private:
    mutable std::once_flag built_;
    mutable std::optional<std::string> command_;
};

}  // namespace Ombry
