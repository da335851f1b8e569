/*
 * Runs an external script that exchanges JSON through files, waits for it to end and removes its
 * folder afterwards.
 */
#pragma once

#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

extern char** environ;

namespace VarekSecurity::Testing {

// Runs `program script input.json output.json [extra...]` in a private temporary folder and
// gives back the parsed output, or nothing when the program cannot run or exits with a failure.
inline std::optional<nlohmann::json> runScript(const std::string& program,
                                               const std::string& script,
                                               const nlohmann::json& input,
                                               const std::vector<std::string>& extra = {}) {
    std::string pattern =
        (std::filesystem::temp_directory_path() / "varek-interop-XXXXXX").string();
    // Replaces the X characters in pattern with the name of the folder it created.
    if (::mkdtemp(pattern.data()) == nullptr) return std::nullopt;
    const std::filesystem::path folder(pattern);
    const auto inputPath = (folder / "input.json").string();
    const auto outputPath = (folder / "output.json").string();
    // The temporary stream closes at the end of this statement, so the input is fully written
    // before the child starts.
    std::ofstream(inputPath) << input.dump();

    std::vector<std::string> arguments{program, script, inputPath, outputPath};
    arguments.insert(arguments.end(), extra.begin(), extra.end());
    std::vector<char*> argv;
    // The pointers refer to the strings in arguments, which must not change until the child is
    // spawned.
    for (auto& argument : arguments) argv.push_back(argument.data());
    argv.push_back(nullptr);
    pid_t child = 0;
    // If the spawn fails, -1 stays here and does not count as a normal exit, so the result is
    // empty.
    int status = -1;
    if (::posix_spawn(&child, program.c_str(), nullptr, nullptr, argv.data(), environ) == 0) {
        // A signal can interrupt the wait, which is then repeated.
        while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
        }
    }
    std::optional<nlohmann::json> output;
    if (WIFEXITED(status) && WEXITSTATUS(status) == 0) {
        std::ifstream stream(outputPath);
        // Parsing without exceptions marks missing or malformed output as discarded, which becomes
        // an empty result.
        output = nlohmann::json::parse(stream, nullptr, false);
        if (output->is_discarded()) output.reset();
    }
    std::filesystem::remove_all(folder);
    return output;
}

}  // namespace VarekSecurity::Testing
