#pragma once

#include <cstdint>
#include <exception>
#include <filesystem>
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

    enum class FailureCase { writeFailed };
    class Failure final : public OmbryCommon::CaseFailure<FailureCase> {
      public:
        explicit Failure(Case failureCase) : CaseFailure(failureCase) {}
        const char* what() const noexcept override { return "The settings could not be saved."; }
    };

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

    // Each change is written to the file before it returns; throws Failure when it cannot be.
    void set(const std::string& key, Value value);
    // Several values in one write; nothing is written when every value is already stored.
    void set(const std::map<std::string, Value>& values);
    void remove(const std::string& key);
    void registerDefaults(const std::map<std::string, Value>& defaults);

    const std::filesystem::path& file() const { return file_; }

  private:
    struct State {
        std::map<std::string, Value> stored;
        std::map<std::string, Value> registered;
        bool fileUnreadable = false;
    };
    void write(State& state);

    const std::filesystem::path file_;
    mutable OmbryCommon::Locked<State> state_;
};

}  // namespace OmbryDefaults
