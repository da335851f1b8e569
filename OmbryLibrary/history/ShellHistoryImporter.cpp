// Reading a shell history file safely and storing its commands once.
#include "OmbryLibrary/history/ShellHistoryImporter.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "OmbryLibrary/history/HistoryStore.h"
#include "common/OwnedDescriptor.h"

namespace OmbryLibrary::ShellHistoryImporter {
namespace {

std::vector<char> readHistoryFile(const std::filesystem::path& url) {
    std::error_code error;
    const auto resolved = std::filesystem::canonical(url, error);
    if (error) throw HistoryStoreError::sql(cannotOpenText);
    const OmbryCommon::OwnedDescriptor file(
        ::open(resolved.c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY));
    if (file.get() < 0) throw HistoryStoreError::sql(cannotOpenText);
    struct stat status {};
    if (::fstat(file.get(), &status) != 0 || !S_ISREG(status.st_mode) ||
        static_cast<std::uint64_t>(status.st_size) > maximumFileBytes) {
        throw HistoryStoreError::sql(notRegularText);
    }
    std::vector<char> bytes;
    bytes.reserve(static_cast<std::size_t>(status.st_size));
    char chunk[readChunkBytes];
    for (;;) {
        const auto wanted = std::min(readChunkBytes, maximumFileBytes + 1 - bytes.size());
        const auto count = ::read(file.get(), chunk, wanted);
        if (count < 0 && errno == EINTR) continue;
        if (count < 0) throw HistoryStoreError::sql(cannotReadText);
        if (count == 0) break;
        bytes.insert(bytes.end(), chunk, chunk + count);
        if (bytes.size() >= maximumFileBytes + 1) throw HistoryStoreError::sql(grewText);
    }
    return bytes;
}

}  // namespace

std::optional<std::filesystem::path> defaultURL(HistoryEntry::Source source,
                                                const std::filesystem::path& home) {
    switch (source) {
        case HistoryEntry::Source::zsh:
            if (const char* histfile = std::getenv("HISTFILE")) {
                const std::filesystem::path path(histfile);
                return path.empty() || path.is_absolute() ? path
                                                          : std::filesystem::current_path() / path;
            }
            return home / ".zsh_history";
        case HistoryEntry::Source::bash:
            return home / ".bash_history";
        case HistoryEntry::Source::fish:
            return home / ".local/share/fish/fish_history";
        case HistoryEntry::Source::ombry:
            return std::nullopt;
    }
    return std::nullopt;
}

std::size_t importHistory(HistoryEntry::Source source, const std::filesystem::path& url,
                          const std::optional<std::string>& host, HistoryStore& store, double now) {
    if (source == HistoryEntry::Source::ombry) return 0;
    if (store.hasImported(source)) return 0;
    const auto bytes = readHistoryFile(url);
    std::vector<HistoryEntry> kept;
    for (auto& entry : parse(bytes, source, host, now)) {
        if (store.accepts(entry.command)) kept.push_back(std::move(entry));
    }
    return store.recordImport(source, kept, url, now);
}

}  // namespace OmbryLibrary::ShellHistoryImporter
