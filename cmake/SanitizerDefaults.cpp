// Linked into every program and test when the build is sanitized: the system libraries behind
// the GUI (fontconfig, X11, GLib) keep caches until exit that LeakSanitizer would report as ours.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libfontconfig\n"
           "leak:libX11\n"
           "leak:libXext\n"
           "leak:libxcb\n"
           "leak:libfreetype\n"
           "leak:libglib\n"
           "leak:libgobject\n"
           "leak:libgio\n"
           "leak:libdbus\n";
}

// JUCE loads the X11 libraries itself and unloads them at shutdown, so what they keep is reported
// from an unknown module that no suppression can name: programs with windows skip the leak check
// (JUCE's own leak detector still watches its objects in debug builds).
extern "C" const char* __asan_default_options()
{
#ifdef VANT_WINDOWED
    return "detect_leaks=0";
#else
    return "";
#endif
}

extern "C" const char* __ubsan_default_options()
{
    return "print_stacktrace=1:halt_on_error=1";
}
