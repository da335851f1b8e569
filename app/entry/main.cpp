// Ombry: the terminal application.
#include "app/bench/BenchMode.h"
#include "app/entry/ApplicationRoot.h"
#include "app/entry/ProgramEntry.h"
#include "app/entry/SnapshotMode.h"

// The application root is passed as a factory rather than as an object, so it is built only if and
// when runProgram calls it.
int main(int argc, char** argv) {
    return Ombry::runProgram(argc, argv,
                             Ombry::CommandLineModes{.benchmark = &Ombry::BenchMode::run,
                                                     .snapshot = &Ombry::SnapshotMode::run},
                             [] { return std::make_unique<Ombry::ApplicationRoot>(); });
}
