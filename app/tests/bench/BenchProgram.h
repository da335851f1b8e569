// Runs the built Ombry program with a benchmark command line, windowless, and collects what it
// printed.
#pragma once

#include <QProcess>
#include <QProcessEnvironment>
#include <QStringList>
#include <QTemporaryDir>
#include <string>
#include <vector>

namespace Ombry::BenchTesting {

struct ProgramRun {
    bool finished = false;
    int status = -1;
    std::string out;
    std::string err;
};

inline ProgramRun runOmbry(const std::vector<std::string>& arguments,
                           const QProcessEnvironment& environment =
                               QProcessEnvironment::systemEnvironment(),
                           int timeoutMilliseconds = 300'000) {
    QProcess process;
    QStringList list;
    for (const auto& argument : arguments) list << QString::fromStdString(argument);
    QProcessEnvironment windowless = environment;
    if (!windowless.contains(QStringLiteral("DISPLAY")))
        windowless.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    // A private runtime folder (mode 0700), so that Qt has nothing to say about the caller's.
    QTemporaryDir runtime;
    if (runtime.isValid()) windowless.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime.path());
    process.setProcessEnvironment(windowless);
    process.start(QString::fromUtf8(OMBRY_PROGRAM), list);
    ProgramRun run;
    // A hanging benchmark is a failure, not a stuck suite.
    run.finished = process.waitForFinished(timeoutMilliseconds);
    if (!run.finished) {
        process.kill();
        process.waitForFinished(10'000);
    }
    run.status = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    run.out = process.readAllStandardOutput().toStdString();
    run.err = process.readAllStandardError().toStdString();
    return run;
}

}  // namespace Ombry::BenchTesting
