// Under ThreadSanitizer: the emulated USB device runs inside umockdev and GLib, which are not
// built with the sanitizer and synchronise their threads through futexes it cannot see, so it
// reports their own internal accesses as races. Reports whose stacks pass through those libraries
// are left out; races between this program's own threads are still reported.
extern "C" const char* __tsan_default_suppressions() {
  return "race:libumockdev.so\n"
         "race:libglib-2.0.so\n"
         "race:libgobject-2.0.so\n";
}
