// What velmoractl itself says on the terminal: every text in English and Chinese, the interface
// language choosing one.
#pragma once

namespace velmora::cli {

// `english` or `chinese`, as IsChineseUi() says. Any thread.
const char* Tr(const char* english, const char* chinese);

// Writes "velmoractl: ", the formatted message and a newline to stderr. Any thread.
void Complain(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Writes the formatted message to stderr as it is. Any thread.
void Say(const char* format, ...) __attribute__((format(printf, 1, 2)));

}  // namespace velmora::cli
