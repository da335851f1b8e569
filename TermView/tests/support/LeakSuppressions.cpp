// fontconfig (through Qt and the renderer's fonts) keeps blocks from its own initialisation
// until the process ends; the leak checker of sanitizer builds ignores that library only.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libfontconfig.so\n";
}
