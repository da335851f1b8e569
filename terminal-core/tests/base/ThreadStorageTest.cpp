#include <gtest/gtest.h>
#include <link.h>

#include <cstddef>

namespace {

// The size of the program's thread-local block: every thread of the process gets one, zeroed
// and resident, so a large buffer there is paid once per thread (dozens in the application).
size_t programThreadStorage() {
    size_t size = 0;
    dl_iterate_phdr(
        [](dl_phdr_info* info, size_t, void* out) {
            // The first object listed is the program itself.
            for (int i = 0; i < info->dlpi_phnum; ++i)
                if (info->dlpi_phdr[i].p_type == PT_TLS)
                    *static_cast<size_t*>(out) = info->dlpi_phdr[i].p_memsz;
            return 1;
        },
        &size);
    return size;
}

}  // namespace

// The core keeps no large buffer in thread-local storage (this program links the core, the glyph
// protocol's payload decoding included): scratch memory comes from an allocator per use.
TEST(ThreadStorageTest, TheCoreKeepsNoLargeBufferPerThread) {
    EXPECT_LT(programThreadStorage(), 4096u);
}
