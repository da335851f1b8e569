// A module the program must refuse: the runtime's entry points with another build's key, or
// (OMBRY_FOREIGN_WITHOUT_ENTRIES) none of them. Its open entry aborts: it must never be called.
#include <cstddef>
#include <cstdlib>

extern "C" {

#ifdef OMBRY_FOREIGN_WITHOUT_ENTRIES
__attribute__((visibility("default"))) int ombry_foreign_module() {
    return 1;
}
#else
__attribute__((visibility("default"))) const char* ombry_local_runtime_key() noexcept {
    return "another-build";
}

__attribute__((visibility("default"))) void* ombry_local_runtime_open(const char*, void*, char*,
                                                                      std::size_t) noexcept {
    std::abort();
}
#endif

}  // extern "C"
