// fontconfig keeps a few blocks from its own initialisation until the process ends; the leak
// checker of sanitizer builds is told to ignore that library, and only that one.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libfontconfig.so\n";
}
