// One snippet exported by Mirat's "Export as Terminal Command" action, turned into one library
// command: identifier, title and template. Only Mirat's basic syntax ({field:NAME} and
// {choice:NAME|OPTION...}) is accepted, and only when the library's own template reading sees the
// same fill-ins with the same options, so nothing changes meaning on the way in. A file carrying a
// secret is refused. Pure: bytes in, a record or a Failure out; no file, no state.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "ai-core/base/UUID.h"
#include "common/CaseFailure.h"

namespace OmbryLibrary {

struct MiratCommandImport {
    enum class FailureCase { invalidFile, unsupportedFormat, unsupportedTemplate, secretLiteral };
    class Failure final : public OmbryCommon::CaseFailure<FailureCase> {
      public:
        explicit Failure(Case failureCase) : CaseFailure(failureCase) {}
        const char* what() const noexcept override;
    };

    // The import refuses more data than this; the import panel refuses a larger file unread.
    static constexpr std::size_t maximumFileBytes = 16'384;
    static constexpr std::size_t maximumNameBytes = 256;
    static constexpr std::size_t maximumContentBytes = 4'096;
    // Placeholders in one command, and the UTF-16 lengths of a placeholder's body and name.
    static constexpr std::size_t maximumPlaceholders = 50;
    static constexpr std::size_t maximumBodyUnits = 400;
    static constexpr std::size_t maximumNameUnits = 100;

    static constexpr std::string_view schema = "com.vareklab.mirat.command-snippets";
    static constexpr std::int64_t version = 2;
    static constexpr std::string_view templateSyntax = "mirat-basic-v1";
    static constexpr std::string_view rowKind = "command";

    VarekAICore::UUID id;
    std::string title;
    std::string commandTemplate;

    // Throws Failure; the tests run in a fixed order and the first failing one decides.
    explicit MiratCommandImport(std::string_view data);
    MiratCommandImport(VarekAICore::UUID id, std::string title, std::string commandTemplate)
        : id(id), title(std::move(title)), commandTemplate(std::move(commandTemplate)) {}

    friend bool operator==(const MiratCommandImport&, const MiratCommandImport&) = default;
};

}  // namespace OmbryLibrary
