// Ombry: the terminal application.
#include "app/entry/ProgramEntry.h"
#include "app/settings/ConfigurationAppServices.h"

int main(int argc, char** argv) {
    return Ombry::runProgram(argc, argv, Ombry::CommandLineModes{},
                             [] { return std::make_unique<Ombry::ConfigurationAppServices>(); });
}
