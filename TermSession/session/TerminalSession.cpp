// The local session: construction, the process callbacks (output, end of output, exit), start,
// relaunch, input, resize and termination.
#include "TermSession/session/TerminalSession.h"

#include <chrono>
#include <utility>

#include "TermEngine/engine/TerminalEngine.h"
#include "TermSession/session/OutputHandOff.h"
#include "TermShell/integration/ShellIntegration.h"
#include "platform/dispatch/ThreadPriority.h"
#include "pty/process/PTYProcess.h"

namespace TermSession {
namespace {

namespace Integration = TermShell::ShellIntegration;
using TermPTY::PTYProcess;
using TermPTY::SessionTransportSize;

double systemUptime() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

std::optional<std::string> environmentValue(const TerminalLaunch::Environment& environment,
                                            std::string_view name) {
    const auto found = environment.find(std::string(name));
    if (found == environment.end()) return std::nullopt;
    return found->second;
}

std::shared_ptr<PTYProcess> spawn(const TerminalLaunch& launch, SessionTransportSize size) {
    const std::optional<std::string> directory =
        launch.directory.empty() ? std::nullopt : std::optional(launch.directory);
    return PTYProcess::create(launch.executable, launch.arguments, size, directory,
                              launch.environment, launch.requiresWorkingDirectory);
}

// The events the command log reads, as the log names them.
CommandLog::Event logEvent(const TermEngine::Event& event) {
    if (const auto* pwd = event.as<TermEngine::Event::PwdChanged>()) {
        return CommandLog::WorkingDirectoryChanged{pwd->directory};
    }
    if (const auto* started = event.as<TermEngine::Event::CommandStarted>()) {
        return CommandLog::CommandStarted{started->commandLine};
    }
    if (const auto* finished = event.as<TermEngine::Event::CommandFinished>()) {
        return CommandLog::CommandFinished{finished->exitCode};
    }
    return std::monostate{};
}

}  // namespace

struct TerminalSession::Connection {
    std::shared_ptr<PTYProcess> process;
    // What parses the process's output.
    std::shared_ptr<OutputHandOff> handOff;
    // The pane has not got the keyboard: the output's threads run in the background.
    bool background = false;
    SessionTransportSize size;
    double started = 0;
    std::optional<double> endedAt;
    bool closed = false;
    OnExit onExit;
    Rejected rejected;
    ExitObservationFailed observationFailed;
};

namespace {

// Calls the observer outside the slot's lock.
void notifyInput(OmbryCommon::Locked<std::optional<TerminalSession::InputTap>>& slot) {
    const auto observer =
        slot.withLock([](std::optional<TerminalSession::InputTap>& tap) { return tap; });
    if (observer && *observer) (*observer)();
}

}  // namespace

TerminalSession::TerminalSession(std::uint16_t columns, std::uint16_t rows, TerminalLaunch launch,
                                 bool shellEdits)
    : needsRender_(std::make_shared<RenderFlag>()),
      history_(std::make_shared<CommandLog>()),
      outputTap_(std::make_shared<TapSlot>()),
      inputTap_(std::make_shared<InputTapSlot>()) {
    launch.environment.erase(std::string(Integration::editSocketVariable));
    const auto shell = Integration::shell(launch.executable);
    const auto reportID = environmentValue(launch.environment, Integration::reportIDVariable);
    const bool integratedZsh = launch.integrated && shell == Integration::Shell::zsh && reportID;

    if (integratedZsh && shellEdits) {
        shellEditChannel_ = TermShell::ShellEditChannel::create(*reportID);
        launch.environment[std::string(Integration::editSocketVariable)] =
            shellEditChannel_->socketPath();
    }
    try {
        engine_ = std::make_shared<TermEngine::TerminalEngine>(columns, rows, scrollbackBytes);
        // Integrated nushell reports its typed command line through the engine's private hint.
        if (launch.integrated && shell == Integration::Shell::nushell) {
            shellCommandHintsEnabled_ = engine_->commandLine().enableShellCommandHints();
        }
        launch_ = std::move(launch);
        if (integratedZsh) shellBufferStream_ = TermShell::ShellBufferStream::create(*reportID);

        Connection initial;
        initial.size = SessionTransportSize{columns, rows, 0, 0};
        initial.started = systemUptime();
        connection_ = std::make_shared<ConnectionBox>(std::move(initial));

        if (shellBufferStream_) {
            engine_->onInputAttempt = [stream = shellBufferStream_] { stream->noteInput(); };
        }
        const std::weak_ptr<ConnectionBox> weakConnection = connection_;
        const auto currentProcess = [weakConnection]() -> std::shared_ptr<PTYProcess> {
            const auto connection = weakConnection.lock();
            if (!connection) return nullptr;
            return connection->withLock([](Connection& state) { return state.process; });
        };
        engine_->writeToPTY = [currentProcess, tap = inputTap_](Bytes bytes) {
            notifyInput(*tap);
            if (const auto process = currentProcess()) process->write(bytes);
        };
        // The engine owns the callback, so the pointer stays valid while it can be called.
        engine_->replyToPTY = [currentProcess, progress = parseProgress_,
                               engine = engine_.get()](Bytes bytes) {
            if (const auto process = currentProcess())
                process->writeReply(bytes, {progress->position.load(std::memory_order_relaxed),
                                            engine->commandOutputNumber(),
                                            progress->chunkLength.load(std::memory_order_relaxed)});
        };
        engine_->admitInputToPTY = [currentProcess](Bytes bytes) {
            const auto process = currentProcess();
            return process && process->admitInput(bytes);
        };
    } catch (...) {
        if (shellEditChannel_) shellEditChannel_->close();
        throw;
    }
}

TerminalSession::~TerminalSession() {
    if (shellEditChannel_) shellEditChannel_->close();
}

std::shared_ptr<OutputHandOff> TerminalSession::attach(const std::shared_ptr<PTYProcess>& process) {
    const std::weak_ptr<TermEngine::TerminalEngine> weakEngine = engine_;
    const auto feed = [tap = outputTap_, weakEngine](Bytes bytes) {
        const auto observer = tap->withLock([](std::optional<OutputTap>& slot) { return slot; });
        if (observer && *observer) (*observer)(bytes);
        if (const auto engine = weakEngine.lock()) engine->feedOutput(bytes);
    };
    // The terminal is read on the process's queue and parsed on the hand-off's, so reading goes
    // on while the engine parses; end of output and the exit follow the output before them.
    const std::weak_ptr<PTYProcess> weakProcess = process;
    // The output is counted from the process's first byte; the writer learns, in the stream's
    // order, how far it is parsed and which commands have ended.
    parseProgress_->position.store(0, std::memory_order_relaxed);
    const auto handOff = OutputHandOff::create(
        [stream = shellBufferStream_, flag = needsRender_, feed, weakProcess, weakEngine,
         progress = parseProgress_](Bytes chunk) {
            progress->chunkLength.store(chunk.size(), std::memory_order_relaxed);
            if (!stream) {
                feed(chunk);
            } else if (const auto kept = stream->filter(chunk); !kept) {
                feed(chunk);
            } else if (!kept->empty()) {
                feed(*kept);
            }
            const std::uint64_t parsed =
                progress->position.load(std::memory_order_relaxed) + chunk.size();
            progress->position.store(parsed, std::memory_order_relaxed);
            const auto reader = weakProcess.lock();
            const auto engine = weakEngine.lock();
            if (reader && engine) reader->noteOutputParsed(parsed, engine->commandsEndedThrough());
            flag->signal();
        },
        {[weakProcess] {
             if (const auto reader = weakProcess.lock()) reader->suspendOutput();
         },
         [weakProcess] {
             if (const auto reader = weakProcess.lock()) reader->resumeOutput();
         }});
    process->onOutput = [handOff](Bytes chunk) { handOff->push(chunk); };
    process->onOutputEnded = [handOff, stream = shellBufferStream_, channel = shellEditChannel_,
                              flag = needsRender_, feed] {
        handOff->post([stream, channel, flag, feed] {
            if (stream) {
                const auto held = stream->finish();
                if (!held.empty()) feed(held);
            }
            if (channel) channel->close();
            flag->signal();
        });
    };
    const std::weak_ptr<ConnectionBox> weakConnection = connection_;
    process->onWriteRejected = [weakConnection] {
        const auto connection = weakConnection.lock();
        if (!connection) return;
        const auto rejected =
            connection->withLock([](Connection& state) { return state.rejected; });
        if (rejected) rejected();
    };
    process->onExitObservationFailure = [weakConnection](std::int32_t code) {
        const auto connection = weakConnection.lock();
        if (!connection) return;
        const auto failed =
            connection->withLock([](Connection& state) { return state.observationFailed; });
        if (failed) failed(code);
    };
    process->onExit = [handOff, stream = shellBufferStream_, channel = shellEditChannel_,
                       weakConnection, weakProcess](std::int32_t status) {
        handOff->post([stream, channel, weakConnection, weakProcess, status] {
            exited(stream, channel, weakConnection, weakProcess, status);
        });
    };
    return handOff;
}

void TerminalSession::exited(const std::shared_ptr<TermShell::ShellBufferStream>& stream,
                             const std::shared_ptr<TermShell::ShellEditChannel>& channel,
                             const std::weak_ptr<ConnectionBox>& weakConnection,
                             const std::weak_ptr<PTYProcess>& weakProcess, std::int32_t status) {
    if (stream) stream->markInactive();
    if (channel) channel->close();
    const auto connection = weakConnection.lock();
    const auto reporter = weakProcess.lock();
    if (!connection || !reporter) return;
    const OnExit onExit = connection->withLock([&](Connection& state) -> OnExit {
        if (state.process != reporter) return nullptr;
        state.endedAt = systemUptime();
        return state.onExit;
    });
    if (onExit) onExit(status);
}

std::shared_ptr<const void> TerminalSession::currentProgram() const {
    return process();
}

std::shared_ptr<PTYProcess> TerminalSession::process() const {
    return connection_->withLock([](Connection& state) { return state.process; });
}

std::optional<std::int32_t> TerminalSession::processID() const {
    const auto current = process();
    if (!current) return std::nullopt;
    return std::int32_t(current->pid());
}

std::vector<pid_t> TerminalSession::outputThreadIDs() const {
    const auto [process, handOff] = connection_->withLock(
        [](Connection& state) { return std::pair(state.process, state.handOff); });
    std::vector<pid_t> threads;
    if (process) threads.push_back(process->readerThreadID());
    if (handOff) threads.push_back(handOff->threadID());
    return threads;
}

void TerminalSession::setKeyboardFocus(bool focused) {
    const bool changed = connection_->withLock(
        [&](Connection& state) { return std::exchange(state.background, !focused) != !focused; });
    if (changed) applyOutputPriority();
}

void TerminalSession::holdOutput(bool held) {
    const auto [process, handOff] = connection_->withLock(
        [](Connection& state) { return std::pair(state.process, state.handOff); });
    // Neither read nor parsed: the held pane's threads leave the cores to the echo.
    if (process) process->holdOutput(held);
    if (handOff) handOff->hold(held);
}

void TerminalSession::applyOutputPriority() {
    namespace Priority = OmbryDispatch::ThreadPriority;
    const auto [background, handOff] = connection_->withLock(
        [](Connection& state) { return std::pair(state.background, state.handOff); });
    if (handOff) handOff->setBackground(background);
    for (const pid_t thread : outputThreadIDs())
        Priority::set(thread, background ? Priority::Level::background : Priority::Level::normal);
}

bool TerminalSession::shellOwnsTerminal() const {
    const auto current = process();
    if (!current) return false;
    const auto group = current->foregroundProcessGroup();
    return group && *group == current->pid();
}

bool TerminalSession::isRunning() const {
    return connection_->withLock(
        [](Connection& state) { return state.process && !state.endedAt && !state.closed; });
}

double TerminalSession::elapsedTime() const {
    return connection_->withLock(
        [](Connection& state) { return state.endedAt.value_or(systemUptime()) - state.started; });
}

bool TerminalSession::concealsInputComposition() const {
    const auto current = process();
    return !current || current->isInputHidden().value_or(true);
}

std::optional<bool> TerminalSession::isInputHidden() const {
    const auto current = process();
    if (!current) return std::nullopt;
    return current->isInputHidden();
}

bool TerminalSession::writeToLocalProcess(std::string_view bytes) {
    if (!process()) return false;
    sendText(bytes);
    return true;
}

void TerminalSession::setOutputTap(std::optional<OutputTap> tap) {
    outputTap_->withLock([&](std::optional<OutputTap>& slot) { slot = std::move(tap); });
}

void TerminalSession::setInputTap(std::optional<InputTap> tap) {
    inputTap_->withLock([&](std::optional<InputTap>& slot) { slot = std::move(tap); });
}

void TerminalSession::start(OnExit onExit, OnHostEvent onEvent) {
    engine_->onEvent = [history = history_, weakSelf = weak_from_this(),
                        onEvent = std::move(onEvent)](const TermEngine::Event& event) {
        const auto completed = history->record(logEvent(event));
        if (completed) {
            if (const auto self = weakSelf.lock()) self->didFinishCommand(*completed);
        }
        if (onEvent) onEvent(HostEvent{event, completed});
    };
    // The program is spawned here, at the size the session has by now (the owner sizes it to
    // its pane first), so its first look at the terminal's size is the right one.
    const auto [size, closedOrStarted] = connection_->withLock(
        [](Connection& state) { return std::pair(state.size, state.closed || state.process); });
    if (closedOrStarted) return;
    std::shared_ptr<PTYProcess> process;
    try {
        process = spawn(launch_, size);
    } catch (...) {
        if (shellEditChannel_) shellEditChannel_->close();
        throw;
    }
    if (shellEditChannel_) {
        shellEditChannel_->start(process->pid(), [weakProcess = std::weak_ptr(process)] {
            const auto process = weakProcess.lock();
            return process && process->wakeShellIfForeground();
        });
    }
    auto handOff = attach(process);
    const bool attached = connection_->withLock([&](Connection& state) {
        if (state.closed) return false;
        state.process = process;
        state.handOff = std::move(handOff);
        // A resize while the program was being spawned.
        if (state.size != size) process->resize(state.size);
        state.onExit = std::move(onExit);
        state.started = systemUptime();
        return true;
    });
    if (!attached) {
        process->terminate();
        return;
    }
    applyOutputPriority();
    process->start();
}

void TerminalSession::didFinishCommand(const CommandLog::Entry&) {}

bool TerminalSession::relaunch(const std::function<void()>& beforeStart) {
    if (launch_.integrated || shellEditChannel_) return false;
    const auto size =
        connection_->withLock([](Connection& state) -> std::optional<SessionTransportSize> {
            if (!state.endedAt || state.closed) return std::nullopt;
            return state.size;
        });
    if (!size) return false;
    auto process = spawn(launch_, *size);
    auto handOff = attach(process);
    history_->reset();
    engine_->resetForRelaunch();
    if (beforeStart) beforeStart();
    const bool swapped = connection_->withLock([&](Connection& state) {
        if (state.closed) return false;
        state.process = process;
        state.handOff = std::move(handOff);
        if (state.size != *size) process->resize(state.size);
        state.started = systemUptime();
        state.endedAt.reset();
        return true;
    });
    if (!swapped) {
        process->terminate();
        return false;
    }
    applyOutputPriority();
    needsRender_->signal();
    process->start();
    return true;
}

void TerminalSession::sendText(std::string_view text) {
    if (shellBufferStream_) shellBufferStream_->noteInput();
    notifyInput(*inputTap_);
    if (const auto current = process()) current->write(text);
}

void TerminalSession::setFailureHandlers(Rejected onRejected,
                                         ExitObservationFailed onExitObservationFailure) {
    connection_->withLock([&](Connection& state) {
        state.rejected = std::move(onRejected);
        state.observationFailed = std::move(onExitObservationFailure);
    });
}

void TerminalSession::resize(std::uint16_t columns, std::uint16_t rows, std::uint32_t cellWidth,
                             std::uint32_t cellHeight) {
    engine_->resize(columns, rows, cellWidth, cellHeight);
    const SessionTransportSize size{columns, rows, TransportPixels::of(columns, cellWidth),
                                    TransportPixels::of(rows, cellHeight)};
    connection_->withLock([&](Connection& state) {
        state.size = size;
        if (state.process) state.process->resize(size);
    });
    needsRender_->signal();
}

void TerminalSession::terminate() {
    if (shellEditChannel_) shellEditChannel_->close();
    const auto process = connection_->withLock([](Connection& state) {
        state.closed = true;
        return state.process;
    });
    if (process) process->terminate();
}

}  // namespace TermSession
