// Mounts a network share (an smb:// address) through GIO, which hands it to the desktop's virtual
// file system. Credentials are asked of the caller when the server wants them; the password goes
// to GIO only, is never saved by it and is wiped here once handed over.
//
// Invariants: each mount runs on a thread of its own with its own GLib main context; the prompt
// and the completion are called on that thread, the completion exactly once. Without GVfs's SMB
// backend (or without the session bus it needs) the outcome is unavailable, before anything is
// asked; a mount with no local (FUSE) folder is unavailable too.
#pragma once

#include <functional>
#include <optional>
#include <string>

namespace OmbrySMB {

struct CredentialRequest {
    std::string message;  // the server's own question
    std::string defaultUser;
    std::string defaultDomain;
    bool needsUser = false;
    bool needsDomain = false;
    bool needsPassword = false;
    bool anonymousAllowed = false;
};

struct Credentials {
    bool anonymous = false;
    std::string user;
    std::string domain;
    std::string password;
};

struct MountOutcome {
    enum class Kind { mounted, cancelled, failed, unavailable };
    Kind kind = Kind::failed;
    std::string folder;   // mounted: the share's local folder
    int code = 0;         // failed: GIO's error code
    std::string message;  // failed, unavailable: GIO's own sentence, when it gave one
};

class ShareMount final {
  public:
    // reply(none) cancels the mount. May be answered later, from any thread.
    using CredentialPrompt = std::function<void(
        const CredentialRequest&, std::function<void(std::optional<Credentials>)> reply)>;

    // Whether the virtual file system of this session knows the smb scheme.
    static bool smbSupported();
    // Starts the mount and returns at once.
    static void mount(std::string uri, CredentialPrompt prompt,
                      std::function<void(MountOutcome)> completion);
};

}  // namespace OmbrySMB
