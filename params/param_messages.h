// The short texts that the parameter editors share: results of an import or a save, the
// snap-fail text of a failed read, the link state, and the numbered status texts of the
// calibration and set-up windows. Every text exists in Chinese and English (UTF-8); the
// overloads without a language flag pick by platform::IsChineseUi(). Any thread.
#pragma once

#include <cstddef>

namespace velmora {

enum class ParamMessage {
  ImportSuccess,  // "Parameter file import successful!"
  SaveSuccess,    // "Parameter save successful!"
  NoChange,       // "Needn't save, the parametre is the last!"
  SnapFail,       // the printer's parameters could not be read
  UnsavedChange,  // "The parametre have been changed now, quit without save?"
};

const char* ParamMessageText(ParamMessage message);
const char* ParamMessageText(ParamMessage message, bool chinese);

// "***" when connected, else the link-fail text.
const char* LinkStateText(bool connected);
const char* LinkStateText(bool connected, bool chinese);

// Status texts 0 (device link fail) .. 4 (no data input); any other number gives "".
constexpr int kStatusLinkFail = 0;
constexpr int kStatusLinkOk = 1;
constexpr int kStatusSaveFail = 2;
constexpr int kStatusSaveOk = 3;
constexpr int kStatusNoInput = 4;
const char* StatusText(int number);
const char* StatusText(int number, bool chinese);

}  // namespace velmora
