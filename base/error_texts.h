// The error codes the operator sees and their texts in Chinese and English.
#pragma once

namespace velmora {

constexpr int kErrorCodeCount = 36;
constexpr int kErrorCantLink = 17;  // never overwritten once stored

// The text of an error code in the user-interface language, or in the one asked for (UTF-8).
// Codes outside 0..35 give an empty text. Any thread.
const char* ErrorText(int code);
const char* ErrorText(int code, bool chinese);

}  // namespace velmora
