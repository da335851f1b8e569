// What scripts/tests/tsan-suppressions-test runs under ThreadSanitizer: a race in this program's
// own code on a thread Qt started (it must stay reported), and strings GLib hands to its worker
// thread through its own queue (noise inside GLib the suppressions drop).
#include <glib.h>

#include <QThread>
#include <string>

namespace {

int counter = 0;

void bump() {
    for (int i = 0; i < 1000; ++i) ++counter;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string mode = argc > 1 ? argv[1] : "";
    if (mode == "race-on-a-qt-thread") {
        QThread* thread = QThread::create(bump);
        thread->start();
        bump();
        thread->wait();
        delete thread;
    } else if (mode == "glib-hands-over") {
        GAsyncQueue* queue = g_async_queue_new();
        GThread* thread = g_thread_new("probe", [](gpointer data) -> gpointer {
            for (int i = 0; i < 100; ++i) g_free(g_async_queue_pop(static_cast<GAsyncQueue*>(data)));
            return nullptr;
        }, queue);
        for (int i = 0; i < 100; ++i) g_async_queue_push(queue, g_strdup("handed over"));
        g_thread_join(thread);
        g_async_queue_unref(queue);
    } else {
        return 2;
    }
    return 0;
}
