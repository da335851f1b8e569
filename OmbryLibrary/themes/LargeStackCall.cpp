// A joined POSIX thread with its own stack size, exceptions carried back to the caller.
#include "OmbryLibrary/themes/LargeStackCall.h"

#include <pthread.h>

#include <exception>

namespace OmbryLibrary {
namespace {

// Carries one call to a new thread and its exception back. Job lives on the stack of run, which
// joins the thread before returning, so the pointer given to runJob stays valid and `failure` is
// read only after the thread has ended.
struct Job {
    const std::function<void()>* work;
    std::exception_ptr failure;
};

void* runJob(void* argument) {
    auto* job = static_cast<Job*>(argument);
    try {
        (*job->work)();
    } catch (...) {
        // An exception leaving the thread's start function would end the process.
        job->failure = std::current_exception();
    }
    return nullptr;
}

}  // namespace

bool LargeStackCall::run(const std::function<void()>& work) {
    pthread_attr_t attributes;
    if (pthread_attr_init(&attributes) != 0) return false;
    Job job{&work, nullptr};
    pthread_t thread;
    // If the stack size is refused, no thread is created.
    const bool made = pthread_attr_setstacksize(&attributes, stackBytes) == 0 &&
                      pthread_create(&thread, &attributes, runJob, &job) == 0;
    pthread_attr_destroy(&attributes);
    if (!made) return false;
    pthread_join(thread, nullptr);
    if (job.failure) std::rethrow_exception(job.failure);
    return true;
}

}  // namespace OmbryLibrary
