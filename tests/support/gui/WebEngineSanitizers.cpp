// Linked into the test programs that run the help window's browser. Under the
// sanitizers the engine's own faults are set aside, and only in those
// programs: Qt WebEngine (Chromium) frees an object of its own with the size
// of another (a new-delete-type-mismatch, which no suppression can tell apart
// by library) and keeps allocations, its own and those of the fontconfig it
// starts, to the end of the process. Without the sanitizers nothing reads these.

extern "C" const char* __asan_default_options() { return "new_delete_type_mismatch=0"; }

extern "C" const char* __lsan_default_suppressions() {
    return "leak:libQt6WebEngineCore.so\n"
           "leak:libfontconfig.so\n";
}
