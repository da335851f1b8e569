#include "platform/local_runtime/loader/LocalRuntimeModule.h"

#include <dlfcn.h>
#include <sys/stat.h>

#include <array>
#include <cstring>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <variant>

#include "platform/local_runtime/LocalLMFailure.h"
#include "platform/local_runtime/LocalRuntimeABI.h"
#include "platform/local_runtime/ProcessorSupport.h"

namespace OmbryLocalLM::LocalRuntimeModule {

namespace {

// The file a path names, as far as a rebuild changes it (the linker writes a new file).
struct FileIdentity {
    dev_t device = 0;
    ino_t inode = 0;
    timespec modified{};
    off_t size = 0;
    bool operator==(const FileIdentity& other) const {
        return device == other.device && inode == other.inode &&
               modified.tv_sec == other.modified.tv_sec &&
               modified.tv_nsec == other.modified.tv_nsec && size == other.size;
    }
};

std::optional<FileIdentity> identity(const std::filesystem::path& module) {
    struct stat status {};
    if (::stat(module.c_str(), &status) != 0) return std::nullopt;
    return FileIdentity{status.st_dev, status.st_ino, status.st_mtim, status.st_size};
}

struct Refusal {
    FileIdentity file;
    std::string detail;
};

// What this process made of each module path: the entry of an accepted module (never unloaded:
// its models may outlive any caller), or why the file last seen there was refused.
struct Modules {
    std::mutex mutex;
    std::map<std::filesystem::path, LocalRuntimeABI::OpenEntry> accepted;
    std::map<std::filesystem::path, Refusal> refused;
};

Modules& modules() {
    static auto* loaded = new Modules();
    return *loaded;
}

// Loads and checks the module; the refusal's detail when it cannot be used.
std::variant<LocalRuntimeABI::OpenEntry, std::string> load(const std::filesystem::path& module) {
    void* handle = ::dlopen(module.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
        const char* error = ::dlerror();
        return std::string(error != nullptr ? error : "not loadable");
    }
    const auto key =
        reinterpret_cast<LocalRuntimeABI::KeyEntry>(::dlsym(handle, LocalRuntimeABI::keySymbol));
    const auto open =
        reinterpret_cast<LocalRuntimeABI::OpenEntry>(::dlsym(handle, LocalRuntimeABI::openSymbol));
    std::string refusal;
    if (key == nullptr || open == nullptr)
        refusal = "no runtime entry points in " + module.string();
    else if (std::strcmp(key(), LocalRuntimeABI::buildKey()) != 0)
        refusal =
            module.string() + " has key " + key() + ", this program " + LocalRuntimeABI::buildKey();
    if (refusal.empty()) return open;
    ::dlclose(handle);
    return refusal;
}

LocalRuntimeABI::OpenEntry entryOf(const std::filesystem::path& module) {
    auto& known = modules();
    const std::lock_guard lock(known.mutex);
    if (const auto found = known.accepted.find(module); found != known.accepted.end())
        return found->second;
    // The module's own start-up code may use the instructions the runtime is built for.
    requireProcessorSupport();
    const auto file = identity(module);
    if (!file) throw LocalLMFailure(LocalLMFailureCase::runtimeNotBuilt, module.string());
    // The same file is refused again without loading it; a rebuilt one is tried.
    if (const auto found = known.refused.find(module);
        found != known.refused.end() && found->second.file == *file)
        throw LocalLMFailure(LocalLMFailureCase::runtimeMismatch, found->second.detail);
    auto loaded = load(module);
    if (auto* refusal = std::get_if<std::string>(&loaded)) {
        known.refused[module] = {*file, *refusal};
        throw LocalLMFailure(LocalLMFailureCase::runtimeMismatch, *refusal);
    }
    known.refused.erase(module);
    return known.accepted[module] = std::get<LocalRuntimeABI::OpenEntry>(loaded);
}

}  // namespace

std::filesystem::path defaultLocation() {
    std::error_code error;
    const auto program = std::filesystem::read_symlink("/proc/self/exe", error);
    return (program.parent_path() / ".." / "lib" / "ombry" / LocalRuntimeABI::moduleFileName)
        .lexically_normal();
}

std::optional<std::string> problem(const std::filesystem::path& module) {
    try {
        entryOf(module);
    } catch (const LocalLMFailure& failure) {
        return failure.what();
    }
    return std::nullopt;
}

std::unique_ptr<LanguageModel> openModel(const std::filesystem::path& file,
                                         const std::filesystem::path& module) {
    const auto open = entryOf(module);
    auto failureCase = LocalLMFailureCase::modelLoadFailed;
    std::array<char, 512> detail{};
    std::unique_ptr<LanguageModel> model(
        open(file.c_str(), &failureCase, detail.data(), detail.size()));
    if (!model) throw LocalLMFailure(failureCase, detail.data());
    return model;
}

}  // namespace OmbryLocalLM::LocalRuntimeModule
