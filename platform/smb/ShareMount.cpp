// The GIO mount of a share on a private main context, answering GIO's password questions
// through the caller.
#include "platform/smb/ShareMount.h"

#include <gio/gio.h>
#include <string.h>

#include <cstring>
#include <memory>
#include <thread>

namespace OmbrySMB {
namespace {

// Deleters for the handles below, each of which owns one GLib object, error or string. unique_ptr
// skips its deleter for a null pointer, so the GLib call is not reached with null.
struct ObjectRelease {
    void operator()(gpointer object) const { g_object_unref(object); }
};
template <typename T>
using GObjectHandle = std::unique_ptr<T, ObjectRelease>;

struct ErrorRelease {
    void operator()(GError* error) const { g_error_free(error); }
};
using ErrorHandle = std::unique_ptr<GError, ErrorRelease>;

struct CharsRelease {
    void operator()(char* text) const { g_free(text); }
};
using CharsHandle = std::unique_ptr<char, CharsRelease>;

// Overwrites the characters before the string lets go of them. explicit_bzero is used because a
// plain memset of memory that is not read again may be dropped by the optimiser; clear() alone
// would leave the characters in the buffer.
void wipe(std::string& secret) {
    if (!secret.empty()) ::explicit_bzero(secret.data(), secret.size());
    secret.clear();
}

// One mount: everything lives on the mount's thread until its loop ends.
struct MountJob {
    // The context and the loop are raw pointers that runMount creates and releases by hand. The
    // handles below them are reset there too, before the context goes.
    GMainContext* context = nullptr;
    GMainLoop* loop = nullptr;
    GObjectHandle<GFile> file;
    GObjectHandle<GMountOperation> operation;
    ShareMount::CredentialPrompt prompt;
    MountOutcome outcome;
};

// An answer on its way back to the mount's context.
struct Answer {
    // Taken by askPassword and given back at the end of deliverAnswer, so the operation is still
    // there when the answer comes late.
    GMountOperation* operation;  // a reference of its own
    std::optional<Credentials> credentials;
};

// Runs on the mount's context. g_main_context_invoke calls it directly when the prompt answers on
// the mount's own thread; an answer from another thread is queued for the loop. It owns the Answer
// from its first line, so both branches free it.
gboolean deliverAnswer(gpointer data) {
    std::unique_ptr<Answer> answer(static_cast<Answer*>(data));
    GMountOperation* operation = answer->operation;
    if (!answer->credentials) {
        g_mount_operation_reply(operation, G_MOUNT_OPERATION_ABORTED);
    } else {
        Credentials& given = *answer->credentials;
        // An anonymous answer sets the flag alone; user, domain and password are handed over only
        // for a named login.
        g_mount_operation_set_anonymous(operation, given.anonymous);
        if (!given.anonymous) {
            g_mount_operation_set_username(operation, given.user.c_str());
            g_mount_operation_set_domain(operation, given.domain.c_str());
            g_mount_operation_set_password(operation, given.password.c_str());
        }
        // The setters have copied the strings by now. Wiping before set_password would hand GIO an
        // empty password.
        wipe(given.password);
        g_mount_operation_reply(operation, G_MOUNT_OPERATION_HANDLED);
    }
    g_object_unref(operation);
    // Delivered once: a repeated call would read the Answer that this one has freed.
    return G_SOURCE_REMOVE;
}

// GIO's question, emitted on the mount's thread while runMount's loop runs. It turns the question
// into a CredentialRequest and returns without waiting; the mount stays pending until reply is
// called.
void askPassword(GMountOperation* operation, const char* message, const char* defaultUser,
                 const char* defaultDomain, GAskPasswordFlags flags, gpointer data) {
    auto* job = static_cast<MountJob*>(data);
    // The operation's own handler would answer "unhandled" from the default main context at
    // once, before the person could answer.
    g_signal_stop_emission_by_name(operation, "ask-password");
    CredentialRequest request;
    // GIO may leave these strings null, and a std::string must not be built from null.
    request.message = message ? message : "";
    request.defaultUser = defaultUser ? defaultUser : "";
    request.defaultDomain = defaultDomain ? defaultDomain : "";
    request.needsUser = flags & G_ASK_PASSWORD_NEED_USERNAME;
    request.needsDomain = flags & G_ASK_PASSWORD_NEED_DOMAIN;
    request.needsPassword = flags & G_ASK_PASSWORD_NEED_PASSWORD;
    request.anonymousAllowed = flags & G_ASK_PASSWORD_ANONYMOUS_SUPPORTED;
    // The prompt may keep reply for as long as it likes, so operation and context each get a
    // reference that does not depend on runMount's own.
    g_object_ref(operation);
    GMainContext* context = g_main_context_ref(job->context);
    // A call uses up both references taken above, so a prompt calls reply once. With none,
    // deliverAnswer aborts the operation.
    auto reply = [operation, context](std::optional<Credentials> credentials) {
        g_main_context_invoke(context, deliverAnswer,
                              new Answer{operation, std::move(credentials)});
        g_main_context_unref(context);
    };
    // Nobody to ask: the question is aborted at once, since an unanswered one would leave the loop
    // waiting.
    if (!job->prompt) {
        reply(std::nullopt);
        return;
    }
    job->prompt(request, std::move(reply));
}

// The local folder of the mounted share: its mount's root, else the address's own path.
std::optional<std::string> localFolder(GFile* file) {
    // Null when GIO knows no mount for the file; the file's own path is then the only candidate.
    GObjectHandle<GMount> mount(g_file_find_enclosing_mount(file, nullptr, nullptr));
    if (mount) {
        GObjectHandle<GFile> root(g_mount_get_root(mount.get()));
        // A root without a local path gives null here, and the search goes on with the address
        // itself.
        if (CharsHandle path{g_file_get_path(root.get())}) return std::string(path.get());
    }
    if (CharsHandle path{g_file_get_path(file)}) return std::string(path.get());
    return std::nullopt;
}

// The end of the mount, called on its context. It sorts GIO's result into an outcome and stops the
// loop, which lets runMount go on.
void mounted(GObject* source, GAsyncResult* result, gpointer data) {
    auto* job = static_cast<MountJob*>(data);
    GError* raw = nullptr;
    const bool done = g_file_mount_enclosing_volume_finish(G_FILE(source), result, &raw);
    ErrorHandle error(raw);
    // A share that is already mounted is as good as a new mount, so its folder is looked up in the
    // same way. On success the error is null, which g_error_matches takes as no match.
    if (done || g_error_matches(error.get(), G_IO_ERROR, G_IO_ERROR_ALREADY_MOUNTED)) {
        if (auto folder = localFolder(job->file.get()))
            job->outcome = {MountOutcome::Kind::mounted, std::move(*folder), 0, {}};
        else
            job->outcome = {MountOutcome::Kind::unavailable, {}, 0, {}};
    } else if (g_error_matches(error.get(), G_IO_ERROR, G_IO_ERROR_FAILED_HANDLED) ||
               g_error_matches(error.get(), G_IO_ERROR, G_IO_ERROR_CANCELLED)) {
        // GIO reports "failed, handled" when the user has already dealt with the failure, so it
        // carries no message and counts as cancelled.
        job->outcome = {MountOutcome::Kind::cancelled, {}, 0, {}};
    } else if (g_error_matches(error.get(), G_IO_ERROR, G_IO_ERROR_NOT_SUPPORTED)) {
        job->outcome = {MountOutcome::Kind::unavailable, {}, 0, error->message};
    } else {
        job->outcome = {
            MountOutcome::Kind::failed, {}, error ? error->code : 0, error ? error->message : ""};
    }
    g_main_loop_quit(job->loop);
}

// The whole life of one mount, on the thread that ShareMount::mount started. It blocks until
// mounted stops the loop, and both ways out call the completion.
void runMount(const std::string& uri, ShareMount::CredentialPrompt prompt,
              const std::function<void(MountOutcome)>& completion) {
    if (!ShareMount::smbSupported()) {
        completion({MountOutcome::Kind::unavailable, {}, 0, {}});
        return;
    }
    MountJob job;
    job.context = g_main_context_new();
    // GIO delivers an asynchronous result to the context that was the thread's default when the
    // call began. This must therefore come before the mount starts, or mounted would be sent to
    // another context.
    g_main_context_push_thread_default(job.context);
    job.loop = g_main_loop_new(job.context, false);
    job.prompt = std::move(prompt);
    job.file.reset(g_file_new_for_uri(uri.c_str()));
    job.operation.reset(g_mount_operation_new());
    g_mount_operation_set_password_save(job.operation.get(), G_PASSWORD_SAVE_NEVER);
    // The handler and the mount get the address of a local variable; that holds because this
    // function does not leave before the loop has ended.
    g_signal_connect(job.operation.get(), "ask-password", G_CALLBACK(askPassword), &job);
    g_file_mount_enclosing_volume(job.file.get(), G_MOUNT_MOUNT_NONE, job.operation.get(), nullptr,
                                  mounted, &job);
    g_main_loop_run(job.loop);
    // A late reply may keep the operation alive beyond this function, so its link to job is cut
    // first.
    g_signal_handlers_disconnect_by_data(job.operation.get(), &job);
    // Answers still queued for this context are dropped with it (each holds an operation ref).
    while (g_main_context_iteration(job.context, false)) {
    }
    job.operation.reset();
    job.file.reset();
    g_main_loop_unref(job.loop);
    // The pop undoes the push above and must name the same context, so it comes before the last
    // unref.
    g_main_context_pop_thread_default(job.context);
    g_main_context_unref(job.context);
    // Called last, when the mount's GLib objects have been let go here.
    completion(std::move(job.outcome));
}

}  // namespace

// Needs an active virtual file system that lists the scheme. The list ends with a null entry, and
// a null list counts as empty.
bool ShareMount::smbSupported() {
    GVfs* vfs = g_vfs_get_default();
    if (!vfs || !g_vfs_is_active(vfs)) return false;
    const char* const* schemes = g_vfs_get_supported_uri_schemes(vfs);
    for (; schemes && *schemes; ++schemes)
        if (std::strcmp(*schemes, "smb") == 0) return true;
    return false;
}

void ShareMount::mount(std::string uri, CredentialPrompt prompt,
                       std::function<void(MountOutcome)> completion) {
    // The thread owns its copies of the arguments and nobody joins it, so whatever the callbacks
    // refer to must outlive the mount. The lambda is mutable so that the prompt can be moved on.
    std::thread([uri = std::move(uri), prompt = std::move(prompt),
                 completion = std::move(completion)]() mutable {
        runMount(uri, std::move(prompt), completion);
    }).detach();
}

}  // namespace OmbrySMB
