// Ombry: the terminal application.
#include "entry/ProgramEntry.h"
#include "settings/ConfigurationAppServices.h"

// Starts the program with default command line modes and a factory for the app services.
int main(int argc, char** argv) {
    return OmbryMac::runProgram(argc, argv, OmbryMac::CommandLineModes{},
                                [] { return std::make_unique<OmbryMac::ConfigurationAppServices>(); });
}
