// A failure of the SSH hosts file: why its hosts were not read, or why a change was not written,
// with the sentence shown to the user.
#pragma once

#include <exception>
#include <string>

#include "common/CaseFailure.h"

namespace OmbryLibrary {

enum class HostProfileStoreFailureCase {
    unreadable,
    notARegularFile,
    tooLarge,
    undecodable,
    folderNotCreated,
    notWritten,
    notMovedAside,
};

class HostProfileStoreFailure final : public OmbryCommon::CaseFailure<HostProfileStoreFailureCase> {
public:
    HostProfileStoreFailure(Case failureCase, std::string sentence)
        : CaseFailure(failureCase), sentence_(std::move(sentence)) {}

    const char* what() const noexcept override { return sentence_.c_str(); }

private:
    std::string sentence_;
};

}  // namespace OmbryLibrary
