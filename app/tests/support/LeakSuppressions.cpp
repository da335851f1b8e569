// Leaks the checker of sanitizer builds is told to ignore: fontconfig keeps blocks from its own
// initialisation until the process ends, and a test shell session whose pane Qt deletes later
// can still hold its last output when the test program exits.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libfontconfig.so\nleak:Ombry::Testing::BashPaneSession\n";
}
