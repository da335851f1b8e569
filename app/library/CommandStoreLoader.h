// The command library behind the panes' abbreviations and the library panel: one store per
// application (the composition root makes its loader and hands it out), loaded on a background
// thread from the start so the main thread never waits for the file. Until it has loaded, and when it cannot be read, nothing expands; the reason is logged
// once. The library panel still gets the unreadable store, whose changes fail with its sentence.
//
// Invariants: the store is made at most once per loader; store() never waits.
#pragma once

#include <filesystem>
#include <functional>
#include <future>
#include <memory>

namespace OmbryLibrary {
class CommandStore;
}

namespace Ombry {

class CommandStoreLoader final {
  public:
    // Starts loading the library at url (seeded with the starters when it does not exist).
    explicit CommandStoreLoader(std::filesystem::path url);

    // The loaded store; none while loading or when the library cannot be read.
    std::shared_ptr<const OmbryLibrary::CommandStore> store() const;
    // Waits for the load to end and answers the store (tests).
    std::shared_ptr<const OmbryLibrary::CommandStore> waitForStore() const;
    // Waits for the load to end and answers the store to change, unreadable or not; none only
    // when no store could be made at all.
    std::shared_ptr<OmbryLibrary::CommandStore> waitForLibrary() const;

    // A loader for the application's library: this process's (the isolated QA profile's when
    // one is active).
    static std::shared_ptr<const CommandStoreLoader> forApplication();

    struct Loaded {
        std::shared_ptr<OmbryLibrary::CommandStore> store;
        bool usable = false;  // readable: its abbreviations expand
    };

  private:
    std::shared_future<Loaded> loaded_;
};

// Where a feature finds the command library to read and change; answering none: no library.
using CommandStoreSource = std::function<std::shared_ptr<OmbryLibrary::CommandStore>()>;
// The loader's library, waiting for its load to end.
CommandStoreSource commandStoreOf(std::shared_ptr<const CommandStoreLoader> loader);
// No library: what a feature has until it is handed one.
CommandStoreSource noCommandStore();

}  // namespace Ombry
