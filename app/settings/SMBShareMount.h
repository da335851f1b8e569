// The SMB mount of "Connect to SMB Server": the share mounted through the desktop's virtual file
// system, its password questions answered by a credentials dialog on the main thread (the
// password goes to GIO only and is never stored), and the outcome brought back to the main
// thread as the mounted folder or a failure.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "OmbryLibrary/ssh/SMBMount.h"

namespace Ombry {

void mountSMBShare(const OmbryLibrary::SMBMount::Address& address,
                   std::function<void(std::optional<std::string> folder,
                                      std::optional<OmbryLibrary::SMBMount::Failure>)>
                       completion);

}  // namespace Ombry
