// The doctor command: the report's inputs as the tool finds them, and its printing.
#include "cli/commands/DoctorCommand.h"

#include <filesystem>

#include "OmbryLibrary/config/ConfigurationFile.h"
#include "OmbryLibrary/config/DoctorReport.h"
#include "VarekSecurity/keychain/KeychainGroupPolicy.h"
#include "pty/wire/SessionDaemonWire.h"

namespace OmbryCLI {
namespace {

using OmbryLibrary::DoctorReport;
namespace Policy = VarekSecurity::KeychainGroupPolicy;

// The folder of this program: the application's folder when the tool runs beside Ombry.
std::optional<std::filesystem::path> programFolder() {
    std::error_code error;
    const auto self = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error) return std::nullopt;
    return self.parent_path();
}

bool besideApplication(const std::filesystem::path& folder) {
    std::error_code error;
    return std::filesystem::is_regular_file(folder / "Ombry", error);
}

}  // namespace

int DoctorCommand::run(const std::vector<std::string>& arguments, ToolContext& context) {
    bool json = false;
    for (const auto& argument : arguments) {
        if (argument != "--json") {
            context.errors << usageLine << "\n";
            return ExitStatus::usage;
        }
        json = true;
    }
    // The file the application reads (OMBRY_CONFIG in its shells names it).
    const std::filesystem::path configuration = OmbryLibrary::ConfigurationFile::defaultURL();
    std::optional<Policy::Resolution> keychain;
    std::optional<DoctorReport::Installation> installation;
    std::optional<DoctorReport::KeyringCause> cause;
    if (const auto folder = programFolder(); folder && besideApplication(*folder)) {
        keychain = Policy::configuration(Policy::buildSettings(OMBRY_BUNDLE_IDENTIFIER));
        installation = DoctorReport::Installation{*folder, int(TermPTY::SessionDaemonWire::protocolVersion)};
        // Not given its collection: ask the bus and the keyring why, for the person to act on.
        const auto* memoryOnly = std::get_if<Policy::MemoryOnlyReason>(&*keychain);
        if (memoryOnly && memoryOnly->reasonCase == Policy::MemoryOnlyCase::missingEntitlement)
            cause = Policy::keyringCause();
    }
    const auto report = DoctorReport::collect(context.environment, configuration, keychain, installation,
                                              OmbryLibrary::DoctorSystemPaths(), cause);
    if (json) {
        context.output << report.json() << "\n";
    } else {
        for (const auto& check : report.checks)
            context.output << check.status << "  " << check.name << ": " << check.detail << "\n";
    }
    return ExitStatus::succeeded;
}

}  // namespace OmbryCLI
