// Under ThreadSanitizer: Qt and GLib (Qt's event dispatcher) are not built with the sanitizer,
// and Qt's worker threads (the thread pool QtGui draws images with) synchronise through futexes
// it cannot see, so the allocations, frees and copies they make inside those libraries look like
// races. Calls into the sanitizer's interceptors made from inside these libraries are left out;
// every access this program's own code makes — the window system included — is still checked.
extern "C" const char* __tsan_default_suppressions() {
  return "called_from_lib:libQt6Core.so\n"
         "called_from_lib:libQt6Gui.so\n"
         "called_from_lib:libQt6Widgets.so\n"
         "called_from_lib:libglib-2.0.so\n";
}
