// AppConfiguration: watching the settings folder with inotify and reloading on a pool thread.
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QMetaObject>
#include <QPointer>
#include <QSocketNotifier>
#include <QThreadPool>
#include <array>
#include <cerrno>

#include "app/settings/AppConfiguration.h"
#include "common/OwnedDescriptor.h"

namespace Ombry {

// The folder's inotify descriptor and its notifier; closing it ends the watch.
struct AppConfiguration::Watch {
    // Entries of the folder changing under the file's name, and writes into the file in place
    // (editors that save in place, appends).
    static constexpr std::uint32_t events = IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO |
                                            IN_CLOSE_WRITE | IN_DELETE_SELF | IN_MOVE_SELF;
    OmbryCommon::OwnedDescriptor descriptor;
    QSocketNotifier* notifier = nullptr;
    // The notifier goes before the descriptor it watches is closed.
    ~Watch() { delete notifier; }
};

// statusAlert is declared before file_ and so is initialised first; the path is read from the
// argument before the argument is moved away.
AppConfiguration::AppConfiguration(OmbryLibrary::ConfigurationFile file, Options options)
    : statusAlert(modalStatusAlert(file.url())), file_(std::move(file)), options_(options) {}

// Defined here because the unique_ptr needs the complete Watch type to delete it.
AppConfiguration::~AppConfiguration() = default;

void AppConfiguration::startWatching() {
    if (watch_) return;
    auto watch = std::make_unique<Watch>();
    // Non-blocking, because the read loop below runs until nothing is left; a blocking descriptor
    // would hang the main thread there.
    watch->descriptor = OmbryCommon::OwnedDescriptor(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC));
    if (!watch->descriptor) return;
    const auto folder = file_.url().parent_path();
    const int descriptor = watch->descriptor.get();
    // The folder is watched instead of the file, since an editor that saves by renaming a new file
    // into place would leave a file watch on the old one. Returning here closes the descriptor and
    // leaves isWatching() false.
    if (::inotify_add_watch(descriptor, folder.c_str(), Watch::events | IN_ONLYDIR) < 0) return;
    watch->notifier = new QSocketNotifier(descriptor, QSocketNotifier::Read);
    const std::string name = file_.url().filename().string();
    QObject::connect(watch->notifier, &QSocketNotifier::activated, this, [this, name] {
        alignas(inotify_event) std::array<char, 16384> buffer;
        while (true) {
            const ssize_t got = ::read(watch_->descriptor.get(), buffer.data(), buffer.size());
            if (got <= 0) return;
            for (ssize_t offset = 0; offset < got;) {
                const auto* event = reinterpret_cast<const inotify_event*>(buffer.data() + offset);
                // Records vary in length: the fixed header is followed by len bytes of name,
                // padding included. A 16-byte header with len 16 moves the offset by 32.
                offset += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
                // Events of other files in the folder (the user defaults, other settings files)
                // are not this file's.
                const bool ofFolder = event->len == 0;
                // An event without a name concerns the folder itself. A burst may start several
                // reloads, each raising the revision, so only the newest one can take effect.
                if (ofFolder || name == event->name) fileChanged();
            }
        }
    });
    watch_ = std::move(watch);
}

void AppConfiguration::stopWatching() {
    watch_.reset();
}

void AppConfiguration::fileChanged() {
    const std::int64_t revision = ++revision_;
    const auto url = file_.url();
    QPointer<AppConfiguration> self(this);
    // The worker reads through its own ConfigurationFile and uses only copies; self is merely
    // passed along and is tested back on the main thread, where the object is destroyed.
    QThreadPool::globalInstance()->start([self, url, revision] {
        auto loaded = std::make_shared<ConfigurationValues>();
        std::optional<std::string> failure;
        try {
            *loaded = OmbryLibrary::ConfigurationFile(url).load();
        } catch (const std::exception& error) {
            failure = error.what();
        }
        QMetaObject::invokeMethod(
            qApp,
            [self, loaded, failure, revision] {
                if (self) self->finishReload(loaded, failure, revision);
            },
            Qt::QueuedConnection);
    });
}

void AppConfiguration::finishReload(std::shared_ptr<ConfigurationValues> loaded,
                                    std::optional<std::string> failure, std::int64_t revision) {
    // Emits reloadFinished() on every way out, after the work of this method is done.
    struct Finished {
        AppConfiguration* configuration;
        ~Finished() { Q_EMIT configuration->reloadFinished(); }
    } finished{this};
    if (revision != revision_) return;
    struct stat info {};
    // A file that is gone keeps the current settings and raises no error; an editor that deletes
    // and recreates it causes another event.
    if (::lstat(file_.url().c_str(), &info) != 0 && errno == ENOENT) return;
    if (failure) {
        setErrorMessage(*failure);
        return;
    }
    // Both comparisons are needed: equal values whose bindings are not active yet still go through
    // apply(), which tries the remapper again.
    if (*loaded == values_ && loaded->keyBindings == activeKeyBindings_) {
        if (!writeFailed_) setErrorMessage(std::nullopt);
        return;
    }
    try {
        apply(*loaded);
    } catch (const std::exception& error) {
        fail(error);
    }
}

}  // namespace Ombry
