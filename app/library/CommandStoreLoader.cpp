// Loading the application's command library off the main thread.
#include "app/library/CommandStoreLoader.h"

#include <QtGlobal>
#include <chrono>
#include <exception>
#include <system_error>

#include "OmbryLibrary/library/CommandStore.h"
#include "app/profile/AppValidationProfile.h"

namespace Ombry {
namespace {

using OmbryLibrary::CommandStore;

void logUnavailable(const std::filesystem::path& url, const char* reason) {
    qWarning("Ombry: the command library %s cannot be used (%s); abbreviations are off.",
             url.c_str(), reason);
}

// A std::exception ends here as an empty Loaded, so those who wait get null instead of an
// exception out of the future.
CommandStoreLoader::Loaded load(const std::filesystem::path& url) {
    try {
        auto store = std::make_shared<CommandStore>(url, true);
        // A library that exists but cannot be read holds nothing to expand; a failed first
        // write of the starters still leaves them in memory.
        const auto failure = store->failure();
        // failure() offers a message rather than a case, so the unreadable case is recognised by
        // comparing texts.
        const std::string unreadable =
            CommandStore::StoreError(CommandStore::StoreError::Case::unreadable).what();
        if (failure && *failure == unreadable) {
            logUnavailable(url, failure->c_str());
            // The store is kept though marked unusable: waitForStore then gives null, while
            // waitForLibrary still hands it out.
            return {std::move(store), false};
        }
        return {std::move(store), true};
    } catch (const std::exception& error) {
        logUnavailable(url, error.what());
        return {};
    }
}

}  // namespace

CommandStoreLoader::CommandStoreLoader(std::filesystem::path url) {
    try {
        // The load starts at once on its own thread with a copy of the url. The last future
        // sharing the result waits for that thread when destroyed, so dropping the loader early
        // can block.
        loaded_ = std::async(std::launch::async, [url] { return load(url); });
    } catch (const std::system_error& error) {
        // No thread to load on: the panes go without expansion.
        logUnavailable(url, error.what());
        // A promise already fulfilled makes the future ready, so later waits return at once with
        // no store.
        std::promise<Loaded> none;
        none.set_value({});
        loaded_ = none.get_future().share();
    }
}

std::shared_ptr<const CommandStore> CommandStoreLoader::store() const {
    // A zero timeout only polls: null means still loading or not usable, and the call does not
    // block.
    if (loaded_.wait_for(std::chrono::seconds(0)) != std::future_status::ready) return nullptr;
    return waitForStore();
}

std::shared_ptr<const CommandStore> CommandStoreLoader::waitForStore() const {
    const auto& loaded = loaded_.get();
    return loaded.usable ? loaded.store : nullptr;
}

std::shared_ptr<CommandStore> CommandStoreLoader::waitForLibrary() const {
    return loaded_.get().store;
}

std::shared_ptr<const CommandStoreLoader> CommandStoreLoader::forApplication() {
    const auto* profile = AppValidationProfile::active();
    return std::make_shared<const CommandStoreLoader>(
        CommandStore::libraryURL(profile ? std::optional(profile->support) : std::nullopt));
}

CommandStoreSource commandStoreOf(std::shared_ptr<const CommandStoreLoader> loader) {
    // The returned function shares ownership of the loader and so keeps it alive. Calling it
    // blocks until the load is done.
    return [loader = std::move(loader)] { return loader->waitForLibrary(); };
}

CommandStoreSource noCommandStore() {
    return [] { return std::shared_ptr<CommandStore>(); };
}

}  // namespace Ombry
