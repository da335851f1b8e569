// A failure of the SSH hosts file: why its hosts were not read, or why a change was not written,
// with the sentence shown to the user.
#pragma once

#include <exception>
#include <string>

namespace OmbryLibrary {

class HostProfileStoreFailure final : public std::exception {
public:
    enum class Case { unreadable, notARegularFile, tooLarge, undecodable, folderNotCreated, notWritten, notMovedAside };

    HostProfileStoreFailure(Case failureCase, std::string sentence)
        : case_(failureCase), sentence_(std::move(sentence)) {}

    Case failureCase() const { return case_; }
    const char* what() const noexcept override { return sentence_.c_str(); }

private:
    Case case_;
    std::string sentence_;
};

}  // namespace OmbryLibrary
