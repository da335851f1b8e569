// The judges of shell commands: the whole line, one simple command, a program with its
// arguments and the families of tools judged by subcommand, and the small tests they share.
// All are pure, never fail and may be called from any thread.
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "OmbryLibrary/safety/RiskAssessment.h"
#include "OmbryLibrary/safety/ShellTokenizer.h"

namespace OmbryLibrary {

struct CommandRisk {
    using Arguments = std::span<const std::string>;

    // xargs and find -exec hand their command to the program rules again; past this many
    // nested programs the rest of the chain is reported as tooDeeplyNested instead.
    static constexpr std::size_t maxNestedPrograms = 16;
    static constexpr std::string_view tooDeeplyNested = "too many nested commands";

    // The whole command line: tokenizer findings, each simple command, background jobs.
    static RiskAssessment assess(std::string_view line);
    // One simple command: assignments and wrappers, redirections, pipes into interpreters,
    // expansions and sensitive paths, then the program rules.
    static RiskAssessment assessCommand(const ShellTokenizer::SimpleCommand& command);
    // The program rules, keyed on the program's base name.
    static RiskAssessment assessProgram(std::string_view name, Arguments arguments);
    static RiskAssessment assessGit(Arguments arguments);
    static RiskAssessment assessContainerTool(std::string_view name, Arguments arguments);
    static RiskAssessment assessClusterTool(std::string_view name, Arguments arguments);
    static RiskAssessment assessHomebrew(Arguments arguments);
    static RiskAssessment assessPackageTool(std::string_view name,
                                            std::optional<std::string_view> subcommand,
                                            Arguments arguments);

    // Whether a word names a file or folder that holds secrets (keys, cloud credentials,
    // keyrings, .env files and the like).
    static bool isSensitivePath(std::string_view word);
    // Whether an environment variable name names a credential.
    static bool isCredentialName(std::string_view name);
    // SHA-256 of the line's UTF-8 bytes as 64 lowercase hexadecimal digits.
    static std::string fingerprint(std::string_view line);
};

}  // namespace OmbryLibrary
