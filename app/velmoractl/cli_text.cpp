/*
 * Picks the interface language anew on each Tr call and formats messages for stderr, keeping
 * stdout free of them.
 */
#include "app/velmoractl/cli_text.h"

#include <cstdarg>
#include <cstdio>

#include "platform/locale.h"

namespace velmora::cli {

// Returns one of the two pointers it was given, so the text must outlive its use.
const char* Tr(const char* english, const char* chinese) {
  return platform::IsChineseUi() ? chinese : english;
}

void Complain(const char* format, ...) {
  std::fputs("velmoractl: ", stderr);
  va_list args;
  va_start(args, format);
  std::vfprintf(stderr, format, args);
  va_end(args);
  std::fputc('\n', stderr);
}

void Say(const char* format, ...) {
  va_list args;
  va_start(args, format);
  std::vfprintf(stderr, format, args);
  va_end(args);
  std::fflush(stderr);
}

}  // namespace velmora::cli
