// The parsed arguments of `ombry edit`: whether to wait, and the files with their optional line
// and column ("+N file", "file:line", "file:line:column").
// Invariants: parse() never returns an empty file list; every path is absolute and standardised.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "common/CaseFailure.h"

namespace OmbryLibrary {

struct EditArguments {
    struct File {
        std::string path;
        std::optional<std::int64_t> line;
        std::optional<std::int64_t> column;
        friend bool operator==(const File&, const File&) = default;
    };

    enum class ParseErrorCase { unknownOption, noFile };
    // unknownOption carries the argument; noFile carries nothing (empty).
    class ParseError final : public OmbryCommon::CaseFailure<ParseErrorCase, std::string> {
      public:
        ParseError(Case failureCase, std::string argument);
        const char* what() const noexcept override { return text_.c_str(); }

      private:
        std::string text_;
    };

    bool wait = false;
    std::vector<File> files;

    friend bool operator==(const EditArguments&, const EditArguments&) = default;

    using FileExists = std::function<bool(const std::string& path)>;
    // The arguments after "edit", the tool's current directory and an existence test. Throws
    // ParseError.
    static EditArguments parse(const std::vector<std::string>& arguments,
                               const std::string& currentDirectory, const FileExists& exists);

    // An optional sign and decimal digits, as a whole; none otherwise or on overflow.
    static std::optional<std::int64_t> integer(std::string_view text);
    // An initial tilde expanded, empty and "." components dropped, ".." resolved.
    static std::string standardizedPath(const std::string& path);
};

}  // namespace OmbryLibrary
