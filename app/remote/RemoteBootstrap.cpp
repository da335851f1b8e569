// The bootstrap command, built once.
#include "app/remote/RemoteBootstrap.h"

#include "OmbryLibrary/ssh/RemoteShellBootstrap.h"

namespace Ombry {

const std::optional<std::string>& RemoteBootstrap::command() const {
    // A failed load is remembered too: command_ stays empty, and later calls do not read the
    // scripts again.
    std::call_once(built_, [this] {
        if (const auto scripts = OmbryLibrary::RemoteShellBootstrap::Scripts::load())
            command_ = OmbryLibrary::RemoteShellBootstrap::command(*scripts);
    });
    return command_;
}

}  // namespace Ombry
