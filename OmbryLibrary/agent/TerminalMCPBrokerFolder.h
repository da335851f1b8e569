// The broker's private folder: "ombry-mcp-" + process id + "-" + eight random characters inside
// $XDG_RUNTIME_DIR/ombry. The runtime folder is made 0700 when missing; it and the new folder
// must belong to this process's real user, have mode 0700 exactly and carry no extended ACL.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <utility>

#include "common/OwnedDescriptor.h"

namespace OmbryLibrary {

class TerminalMCPBrokerFolder final {
  public:
    static constexpr std::size_t randomCharacters = 8;
    // Names tried before giving up when every one is taken.
    static constexpr int maximumNameAttempts = 64;

    // The new folder, open; none when there is no runtime folder or a check fails (nothing
    // is left behind).
    static std::optional<TerminalMCPBrokerFolder> make();

    // Removes the folders (and their socket) that instances which have ended left behind: named
    // as make() names them, owned by this user, their process gone and nobody answering on the
    // socket. Other entries, and folders of live instances, stay.
    static void sweepAbandoned();

    TerminalMCPBrokerFolder(TerminalMCPBrokerFolder&& other) noexcept = default;
    TerminalMCPBrokerFolder& operator=(TerminalMCPBrokerFolder&&) = delete;
    TerminalMCPBrokerFolder(const TerminalMCPBrokerFolder&) = delete;

    const std::string& path() const { return path_; }
    // The open folder (read-only, no symbolic link followed); closed with this object.
    int descriptor() const { return descriptor_.get(); }

  private:
    TerminalMCPBrokerFolder(std::string path, int descriptor)
        : path_(std::move(path)), descriptor_(descriptor) {}

    std::string path_;
    OmbryCommon::OwnedDescriptor descriptor_;
};

}  // namespace OmbryLibrary
