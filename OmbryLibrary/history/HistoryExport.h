// The history export: the limits of every bulk read out of the history and the failures that
// refuse one; the snapshot builder that turns entries into a redacted, self-describing JSON file;
// its preview text; and the owner-only writer that saves such a file so that only the user's own
// account can open it. A thrown failure always means nothing was exported.
//
// File layout (UTF-8, LF, no byte-order mark): the header line {"version":1,"entries":[, one
// compact JSON object per entry with its members sorted by name, entries separated by "," and LF,
// then LF, "]}" and LF. No entries give 29 bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "OmbryLibrary/history/HistoryEntry.h"
#include "common/CaseFailure.h"

namespace OmbryLibrary::HistoryExport {

inline constexpr std::size_t maximumEntries = 50'000;
// UTF-8 bytes of the six text fields of all entries one export may read.
inline constexpr std::size_t maximumSourceBytes = 33'554'432;
// Largest export file, separators and trailer included.
inline constexpr std::size_t maximumFileBytes = 16'777'216;

enum class FailureCase : std::uint8_t { tooManyEntries, tooLarge, invalidEntry };

class Failure final : public OmbryCommon::CaseFailure<FailureCase> {
  public:
    explicit Failure(Case failureCase) : CaseFailure(failureCase) {}
    const char* what() const noexcept override;
};

// Which metadata an export keeps; command, exit code, duration, start and source always go.
struct Options {
    bool directories = false;  // cwd
    bool repository = false;   // repoRoot and gitBranch
    bool hosts = false;        // host
    bool sessions = false;     // session
    friend bool operator==(const Options&, const Options&) = default;
};

// The complete file bytes and the number of entries in them.
struct Snapshot {
    std::string data;
    std::int64_t count = 0;
};

inline constexpr std::string_view header = "{\"version\":1,\"entries\":[\n";
inline constexpr std::string_view separator = ",\n";
inline constexpr std::string_view trailer = "\n]}\n";
// The temporary folder of a history export beside its destination.
inline constexpr const char* temporaryTemplate = ".ombry-history-export-XXXXXX";

// The export file of the entries, in their order. Limits are tested before the work they bound:
// the entry count, then per entry the source budget, the finite times and the file budget.
// Every kept text goes through the secret redaction; metadata the options do not keep is left
// out. Pure: any thread. Throws Failure; nothing partial is ever returned.
Snapshot snapshot(const std::vector<HistoryEntry>& entries, const Options& options);

// The bytes as text, every invalid UTF-8 sequence replaced by U+FFFD.
std::string previewText(std::string_view data);

// Saves export bytes with writeOwnerOnly and the history export's temporary template.
void write(std::string_view data, const std::filesystem::path& destination);

// Saves bytes at a destination so that only the owner can open them, replacing an existing file
// only when it is still the one first inspected.
//
// 1. Inspects the destination with EditorDocument::open: the folder's links are resolved, the
//    last component is never followed (a symbolic link there throws notRegular), and every other
//    failure of the opener is thrown unchanged before anything is written.
// 2. Makes a private folder from temporaryTemplate (six trailing "X") beside the destination:
//    0700 and no extended ACL; in it the file "payload", created exclusively, 0600, no extended
//    ACL, written whole and flushed.
// 3. Inspects the destination again (resolved path, SHA-256, device, inode): any difference
//    throws EditorDocument::Failure changed. Then renames "payload" over it: exclusively
//    (renameat2 RENAME_NOREPLACE) when nothing was there at first, else atomically replacing
//    it; and flushes the folder.
// 4. On every path, removes "payload" and the private folder.
// Failing system calls throw EditorDocument::Failure io with their errno. Writes in this process
// do not overlap. Blocks: never call it on the main thread.
void writeOwnerOnly(std::string_view data, const std::filesystem::path& destination,
                    const char* temporaryTemplate);
// The same with a call between the payload's flush and the second inspection: the window in
// which another process may change the destination (tests change it there).
void writeOwnerOnly(std::string_view data, const std::filesystem::path& destination,
                    const char* temporaryTemplate,
                    const std::function<void()>& beforeSecondInspection);

}  // namespace OmbryLibrary::HistoryExport
