/*
 * Turns a destination and an optional port into parsed ssh options by running ssh, and remembers
 * each answer together with the configuration digests it was read under. A blocking resolve checks
 * the destination, digests the files, tries the cache, and on a miss runs ssh and digests the
 * files again before storing. The detached resolve runs that same path elsewhere, so both share
 * one cache. The file list and the runner are injected functions, which lets either be replaced.
 */
#include "OmbryLibrary/ssh/SSHResolver.h"

#include "OmbryLibrary/process/LossyText.h"
#include "OmbryLibrary/ssh/SSHConfigHosts.h"
#include "OmbryLibrary/ssh/SSHDestination.h"
#include "OmbryLibrary/ssh/UserHome.h"

namespace OmbryLibrary {
namespace {

std::string_view trimBlanksAndLineEnds(std::string_view text) {
    // The early return covers blank text, so the second search cannot fail. For " ab\n" first is 1
    // and the last match 2, giving a length of 2.
    const auto first = text.find_first_not_of(" \t\r\n");
    if (first == std::string_view::npos) return {};
    return text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
}

}  // namespace

SSHResolver::SSHResolver(std::string ssh, Files files, Run run)
    : ssh_(std::move(ssh)), files_(std::move(files)), run_(std::move(run)) {}

SSHResolver& SSHResolver::shared() {
    static SSHResolver resolver;
    return resolver;
}

ProcessRunner::Output SSHResolver::runWithProcessRunner(const std::string& program,
                                                        const std::vector<std::string>& arguments, double timeout) {
    return ProcessRunner::runBlocking(program, arguments, std::nullopt, std::nullopt, timeout);
}

std::vector<std::string> SSHResolver::defaultConfigFiles() {
    auto files = SSHConfigHosts::load(userHome()).files;
    files.emplace_back(systemConfig);
    return files;
}

std::optional<SSHResolver::Digests> SSHResolver::currentDigests() const { return digests(files_()); }

SSHResolvedConfig SSHResolver::resolveBlocking(const std::string& destination, std::optional<std::int64_t> port) {
    if (!SSHDestination::isValid(destination)) throw Failure::invalidDestination();
    // The port is part of the key because options can depend on it: "web" with port 2222 is cached
    // as "web:2222", apart from plain "web".
    const std::string key = port ? destination + ":" + std::to_string(*port) : destination;

    // Digests are taken before ssh runs, so an edit made during the run shows up as a difference
    // afterwards.
    const auto before = currentDigests();
    if (before) {
        auto cached = cache_.withLock([&](auto& cache) -> std::optional<SSHResolvedConfig> {
            const auto found = cache.find(key);
            if (found == cache.end() || found->second.first != *before) return std::nullopt;
            return found->second.second;
        });
        if (cached) return std::move(*cached);
    }

    std::vector<std::string> arguments{"-G"};
    if (port) {
        arguments.emplace_back("-p");
        arguments.push_back(std::to_string(*port));
    }
    arguments.emplace_back("--");
    arguments.push_back(destination);
    const auto output = run_(ssh_, arguments, sshTimeout);
    if (output.status != 0 || output.timedOut)
        throw Failure::failed(std::string(trimBlanksAndLineEnds(lossyUTF8(output.stderr))));
    auto config = SSHResolvedConfig::parsing(output.text());

    // Without a first digest there is nothing to compare, so the second is not computed and the
    // entry for this key is dropped instead of stored.
    const auto after = before ? currentDigests() : std::nullopt;
    cache_.withLock([&](auto& cache) {
        if (after && *after == *before)
            cache.insert_or_assign(key, std::make_pair(*before, config));
        else
            cache.erase(key);
    });
    return config;
}

void SSHResolver::resolve(std::string destination, std::optional<std::int64_t> port,
                          std::shared_ptr<OmbryDispatch::SerialQueue> queue,
                          std::function<void(AsyncResult<SSHResolvedConfig>)> completion) {
    runDetached<SSHResolvedConfig>(
        [this, destination = std::move(destination), port] { return resolveBlocking(destination, port); },
        std::move(queue), std::move(completion));
}

void SSHResolver::invalidate() {
    cache_.withLock([](auto& cache) { cache.clear(); });
}

}  // namespace OmbryLibrary
