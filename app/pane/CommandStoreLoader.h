// The command library behind the panes' abbreviations: one store per application, loaded on a
// background thread at first use so the main thread never waits for the file. Until it has
// loaded, and when it cannot be read, nothing expands; the reason is logged once.
//
// Invariants: the store is made at most once per loader; store() never waits.
#pragma once

#include <filesystem>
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

    // The application's loader, for the library of this process (the isolated QA profile's
    // when one is active); made at the first call.
    static std::shared_ptr<const CommandStoreLoader> application();

  private:
    std::shared_future<std::shared_ptr<const OmbryLibrary::CommandStore>> loaded_;
};

}  // namespace Ombry
