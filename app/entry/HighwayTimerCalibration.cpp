// The program's answer to Highway's benchmark-timer calibration. libhwy measures its timer's
// resolution while it loads, before main (5-6 ms of spinning, on the way to the first frame),
// and only its benchmarking functions read the result; nothing in this program calls them. The
// library asks for the figure through its exported TimerResolution, so this definition in the
// program (exported for that) is the one it gets. The SIMD dispatch is not involved.
#include <hwy/nanobenchmark.h>

namespace hwy::platform {

uint64_t TimerResolution() {
    return 1;
}

}  // namespace hwy::platform
