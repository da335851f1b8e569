// User defaults: loading the JSON file, typed reads, and atomic rewrites that keep a change in
// memory when the file cannot take it.
#include "platform/defaults/UserDefaults.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "common/PrivateFile.h"
#include "common/UnsavedText.h"
#include "platform/crypto/Base64.h"

namespace OmbryDefaults {
namespace {

using Json = nlohmann::json;

// Only an object whose single member is the tag counts as data: {"$data": "AP9bXX8="} gives five
// bytes. A second member, a value that is not a string or text the decoder refuses gives nothing,
// and the loading loop then skips the entry.
std::optional<UserDefaults::Value> dataOf(const Json& json) {
    if (json.size() != 1) return std::nullopt;
    const auto tagged = json.find(UserDefaults::kDataTag);
    if (tagged == json.end() || !tagged->is_string()) return std::nullopt;
    auto bytes = OmbryCrypto::Base64::decode(tagged->get_ref<const std::string&>());
    if (!bytes) return std::nullopt;
    return UserDefaults::Data{std::move(*bytes)};
}

// The kind follows how a number is written: 80 becomes an integer and 14.0 a double, which lets a
// whole double keep its kind across a reload.
std::optional<UserDefaults::Value> valueOf(const Json& json) {
    if (json.is_object()) return dataOf(json);
    if (json.is_boolean()) return json.get<bool>();
    if (json.is_number_integer()) return json.get<std::int64_t>();
    if (json.is_number_float()) return json.get<double>();
    if (json.is_string()) return json.get<std::string>();
    // An empty array passes, since all_of holds when there are no elements; one element of another
    // kind rejects the whole array.
    if (json.is_array() &&
        std::all_of(json.begin(), json.end(), [](const Json& e) { return e.is_string(); })) {
        return json.get<std::vector<std::string>>();
    }
    return std::nullopt;  // kinds this store does not hold are left out
}

Json jsonOf(const UserDefaults::Value& value) {
    return std::visit(
        [](const auto& v) -> Json {
            if constexpr (std::is_same_v<std::decay_t<decltype(v)>, UserDefaults::Data>) {
                return Json{{UserDefaults::kDataTag, OmbryCrypto::Base64::encode(v.bytes)}};
            } else {
                return Json(v);
            }
        },
        value);
}

// The kind must match exactly, without conversion: asking for an integer when the value holds true
// gives nothing.
template <typename Kind>
std::optional<Kind> as(const std::optional<UserDefaults::Value>& value) {
    if (!value) return std::nullopt;
    if (const Kind* found = std::get_if<Kind>(&*value)) return *found;
    return std::nullopt;
}

}  // namespace

UserDefaults::UserDefaults(std::filesystem::path file) : file_(std::move(file)) {
    std::ifstream in(file_, std::ios::binary);
    // With no file yet, the store starts empty and fileUnreadable stays false, so the first write
    // moves nothing aside.
    if (!in) return;
    std::stringstream text;
    text << in.rdbuf();
    // With exceptions turned off, a syntax error gives a discarded value, which is not an object.
    // Broken text and valid JSON of another shape, such as a bare list, therefore take the same
    // path below.
    const Json json = Json::parse(text.str(), nullptr, false);
    state_.withLock([&](State& state) {
        if (!json.is_object()) {
            state.fileUnreadable = true;
            return;
        }
        for (const auto& [key, entry] : json.items()) {
            if (auto value = valueOf(entry)) state.stored.emplace(key, std::move(*value));
        }
    });
}

// A variable counts only when it starts with a slash, so an unset, empty or relative one falls
// through to the next choice. With neither usable and HOME unset, the result is /.config/ombry.
std::filesystem::path UserDefaults::configurationFolder() {
    // OMBRY_CONFIG names the settings file (what the application gives its shells); the store
    // lives beside it.
    if (const char* settingsFile = std::getenv("OMBRY_CONFIG");
        settingsFile != nullptr && *settingsFile == '/') {
        return std::filesystem::path(settingsFile).parent_path();
    }
    if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg != nullptr && *xdg == '/') {
        return std::filesystem::path(xdg) / "ombry";
    }
    const char* home = std::getenv("HOME");
    return std::filesystem::path(home != nullptr ? home : "/") / ".config" / "ombry";
}

// The environment is read on the first call only; changing the variables later does not move the
// store.
std::shared_ptr<UserDefaults> UserDefaults::standard() {
    // Never destroyed: pane threads that still run at exit read settings through it, and every
    // change is already on disk.
    static const std::shared_ptr<UserDefaults>& store = *new std::shared_ptr<UserDefaults>(
        std::make_shared<UserDefaults>(configurationFolder() / kFileName));
    return store;
}

std::optional<UserDefaults::Value> UserDefaults::object(const std::string& key) const {
    // A stored value hides the registered default whatever its kind: with a string stored under a
    // key whose default is an integer, integer() gives nothing. The result is copied while the
    // lock is held.
    return state_.withLock([&](const State& state) -> std::optional<Value> {
        if (const auto found = state.stored.find(key); found != state.stored.end())
            return found->second;
        if (const auto found = state.registered.find(key); found != state.registered.end())
            return found->second;
        return std::nullopt;
    });
}

std::optional<bool> UserDefaults::boolean(const std::string& key) const {
    return as<bool>(object(key));
}
std::optional<std::int64_t> UserDefaults::integer(const std::string& key) const {
    return as<std::int64_t>(object(key));
}
std::optional<std::string> UserDefaults::string(const std::string& key) const {
    return as<std::string>(object(key));
}
std::optional<std::vector<std::string>> UserDefaults::stringArray(const std::string& key) const {
    return as<std::vector<std::string>>(object(key));
}
std::optional<UserDefaults::Data> UserDefaults::data(const std::string& key) const {
    return as<Data>(object(key));
}
std::optional<double> UserDefaults::number(const std::string& key) const {
    // One lookup serves both kind checks, so a change on another thread cannot fall between them.
    const auto value = object(key);
    if (const auto integer = as<std::int64_t>(value)) return static_cast<double>(*integer);
    return as<double>(value);
}

// The base is initialized first and takes over the folder, so the sentence has to read it back
// through payload(); the parameter has been moved from by then.
UserDefaults::Failure::Failure(std::filesystem::path folder, int error)
    : CaseFailure(Case::writeFailed, WriteProblem{std::move(folder), error}),
      sentence_(OmbryCommon::unsavedText("Ombry's settings", payload().folder, error,
                                         kUnsavedOutcome)) {}

template <typename Edit>
void UserDefaults::change(Edit edit) {
    std::optional<Failure> before;
    std::optional<Failure> after;
    // The edit, the write and the update of unsaved share one lock, so two threads cannot put
    // their states into the file in the wrong order. The observer is told after the lock is
    // released, because one that reads the store takes the same lock.
    const bool changed = state_.withLock([&](State& state) {
        before = state.unsaved;
        if (!edit(state)) return false;
        const int error = write(state);
        if (error == 0)
            state.unsaved.reset();
        else
            state.unsaved.emplace(file_.parent_path(), error);
        after = state.unsaved;
        return true;
    });
    if (changed) tell(before, after);
}

void UserDefaults::set(const std::string& key, Value value) {
    change([&](State& state) {
        state.stored.insert_or_assign(key, std::move(value));
        return true;
    });
}

void UserDefaults::set(const std::map<std::string, Value>& values) {
    change([&](State& state) {
        const auto before = state.stored;
        for (const auto& [key, value] : values) state.stored.insert_or_assign(key, value);
        // Values that change nothing still call for a write while the file is unreadable or lacks
        // earlier changes. The overload for one key writes without comparing.
        return state.stored != before || state.fileUnreadable || state.unsaved;
    });
}

void UserDefaults::remove(const std::string& key) {
    // Removing a missing key writes only when earlier changes still wait for the file. A
    // registered default is untouched and answers for the key again.
    change([&](State& state) { return state.stored.erase(key) > 0 || state.unsaved; });
}

bool UserDefaults::saveUnsaved() {
    // The edit alters nothing; returning true is what makes change() write the whole state again.
    change([](State& state) { return state.unsaved.has_value(); });
    return !writeFailure();
}

std::optional<UserDefaults::Failure> UserDefaults::writeFailure() const {
    return state_.withLock([](const State& state) { return state.unsaved; });
}

void UserDefaults::setWriteObserver(WriteObserver observer) {
    observer_.withLock([&](WriteObserver& held) { held = std::move(observer); });
}

void UserDefaults::tell(const std::optional<Failure>& before, const std::optional<Failure>& after) {
    if (before.has_value() == after.has_value() && (!before || *before == *after)) return;
    // The observer is copied out and called with neither lock held, so it may even replace itself.
    const auto observer = observer_.withLock([](const WriteObserver& held) { return held; });
    if (observer) observer(after);
}

void UserDefaults::registerDefaults(const std::map<std::string, Value>& defaults) {
    state_.withLock([&](State& state) {
        for (const auto& [key, value] : defaults) state.registered.insert_or_assign(key, value);
    });
}

// Runs with the state lock held by change().
int UserDefaults::write(State& state) {
    std::error_code error;
    const std::filesystem::path folder = file_.parent_path();
    if (!folder.empty() && !std::filesystem::exists(folder, error)) {
        std::filesystem::create_directories(folder, error);
        if (error) return error.value();
        // Only a folder created here gets this mode; one that already exists keeps its own.
        if (::chmod(folder.c_str(), 0700) != 0) return errno;
    }
    // The move must come before the new file takes the same name. Clearing the flag keeps later
    // writes from moving a good file aside.
    if (state.fileUnreadable) {
        std::filesystem::rename(file_, std::filesystem::path(file_.string() + ".invalid"), error);
        if (error) return error.value();
        state.fileUnreadable = false;
    }
    Json json = Json::object();
    for (const auto& [key, value] : state.stored) json[key] = jsonOf(value);
    const std::string text = json.dump(2) + "\n";

    return OmbryCommon::writePrivateFile(file_, text);
}

}  // namespace OmbryDefaults
