#pragma once

#include <cstdint>
#include <exception>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "common/CaseFailure.h"
#include "common/Locked.h"

namespace OmbryDefaults {

// A store of small typed settings (Boolean, integer, string, list of strings, double, data) by key,
// kept in one JSON object file and rewritten whole, atomically, on every change. Registered
// defaults answer for keys that hold no stored value; they are never written. Safe from any thread.
//
// A change takes effect at once and never throws: when the file cannot be written (a full disk,
// a read-only folder) the change stays in memory for the process, the write observer is told
// once, and the next change or saveUnsaved() writes everything again; the file always holds a
// whole earlier state, never part of one.
//
// A file that cannot be read as a JSON object is left in place until the first change, which
// first moves it aside as "<name>.invalid" so nothing the user had is lost.
class UserDefaults final {
  public:
    // Bytes, stored as the tagged object {"$data": "<standard padded Base64>"}. A tagged object
    // whose text is not canonical Base64 is not read, like any other kind this store does not hold.
    struct Data {
        std::vector<std::uint8_t> bytes;
        bool operator==(const Data&) const = default;
    };
    static constexpr const char* kDataTag = "$data";

    using Value =
        std::variant<bool, std::int64_t, std::string, std::vector<std::string>, double, Data>;

    // A write that did not reach the file: the folder it was to go into and the system's error
    // number; what() is the sentence told to the user.
    enum class FailureCase { writeFailed };
    struct WriteProblem {
        std::filesystem::path folder;
        int error = 0;
        bool operator==(const WriteProblem&) const = default;
    };
    class Failure final : public OmbryCommon::CaseFailure<FailureCase, WriteProblem> {
      public:
        Failure(std::filesystem::path folder, int error);
        const char* what() const noexcept override { return sentence_.c_str(); }

      private:
        std::string sentence_;
    };
    static constexpr const char* kUnsavedOutcome =
        "Your changes stay in force and are saved once the folder can be written again.";
    // Told when the file stops holding every change (the failure; again when the cause changes)
    // and when it holds them again (none). Called on the thread that wrote, outside the store's
    // lock; it may read the store.
    using WriteObserver = std::function<void(const std::optional<Failure>&)>;

    // The file name inside the configuration folder.
    static constexpr const char* kFileName = "defaults.json";

    explicit UserDefaults(std::filesystem::path file);
    // The store of this user: "defaults.json" in the configuration folder (the folder of the
    // settings file OMBRY_CONFIG names when it is absolute, else $XDG_CONFIG_HOME/ombry when
    // absolute, else ~/.config/ombry).
    static std::shared_ptr<UserDefaults> standard();
    static std::filesystem::path configurationFolder();

    // The stored value, else the registered default; nothing when neither exists.
    std::optional<Value> object(const std::string& key) const;
    std::optional<bool> boolean(const std::string& key) const;
    std::optional<std::int64_t> integer(const std::string& key) const;
    std::optional<std::string> string(const std::string& key) const;
    std::optional<std::vector<std::string>> stringArray(const std::string& key) const;
    // A double, or an integer read as one.
    std::optional<double> number(const std::string& key) const;
    // The value as data; nothing when no value is stored or the value is not data (object() tells
    // the two apart).
    std::optional<Data> data(const std::string& key) const;

    // Each change is in force at once and written to the file before it returns; a write that
    // fails keeps the change in memory (see above).
    void set(const std::string& key, Value value);
    // Several values in one write; nothing is written when every value is already stored and
    // the file holds every change.
    void set(const std::map<std::string, Value>& values);
    void remove(const std::string& key);
    void registerDefaults(const std::map<std::string, Value>& defaults);

    // Writes the changes a failed write left in memory; true when the file holds every change.
    bool saveUnsaved();
    // Why the file does not hold every change; none when it does.
    std::optional<Failure> writeFailure() const;
    // Replaces the observer (none: nobody is told).
    void setWriteObserver(WriteObserver observer);

    const std::filesystem::path& file() const { return file_; }

  private:
    struct State {
        std::map<std::string, Value> stored;
        std::map<std::string, Value> registered;
        bool fileUnreadable = false;
        // The cause of the last failed write while memory holds changes the file lacks.
        std::optional<Failure> unsaved;
    };
    // Writes the state; the system's error number of the step that failed, 0 when written.
    int write(State& state);
    // Applies the edit (false: it changed nothing and nothing is written), writes, and tells the
    // observer when the file's holding every change changed.
    template <typename Edit>
    void change(Edit edit);
    void tell(const std::optional<Failure>& before, const std::optional<Failure>& after);

    const std::filesystem::path file_;
    mutable OmbryCommon::Locked<State> state_;
    OmbryCommon::Locked<WriteObserver> observer_;
};

}  // namespace OmbryDefaults
