// The error codes the operator sees and their texts in Chinese and English.
#pragma once

#include <cstdint>

namespace velmora {

constexpr int kErrorCodeCount = 36;

// The error codes, named after their English texts.
enum ErrorCode : uint8_t {
  kErrorNone = 0,
  kErrorIp = 1,
  kErrorParamUninitialized = 2,
  kErrorParamInvalid = 3,
  kErrorOverflowPrintWidth = 4,
  kErrorOverflowDataBuffer = 5,
  kErrorNoPrintData = 6,
  kErrorRx = 7,
  kErrorTx = 8,
  kErrorPcUserCancel = 9,
  kErrorPrinterUserCancel = 10,
  kErrorCarrierStall = 11,
  kErrorCantLinkFromPrinter = 12,
  kErrorInit = 13,
  kErrorGetImageByPass = 14,
  kErrorPrintModeUnsupported = 15,
  kErrorNoSockLink = 16,
  kErrorCantLink = 17,  // never overwritten once stored
  kErrorHrPrinter = 18,
  kErrorHrJobRestart = 19,
  kErrorHrQueueManage = 20,
  kErrorHrSwathSn = 21,
  kErrorHrLogFile = 22,
  kErrorHrUart1Fail = 23,
  kErrorHrDmaDoneHold = 24,
  kErrorHrCarrierReset = 25,
  kErrorPrinterCancelJob = 26,
  kErrorHrMainDelay = 27,
  kErrorPeriod = 28,
  kErrorVerticalAxisInvalid = 29,
  kErrorPrinterUnmatch = 30,
  kErrorDeviceLinkFail = 31,
  kErrorDriverOrRipModeInvalid = 32,
  kErrorParvexColorSetup = 33,
  kErrorWaveModeUnmatch = 34,
  kErrorColorList = 35,
};
static_assert(kErrorColorList + 1 == kErrorCodeCount);

// The text of an error code in the user-interface language, or in the one asked for (UTF-8).
// Codes outside 0..35 give an empty text. Any thread.
const char* ErrorText(int code);
const char* ErrorText(int code, bool chinese);

}  // namespace velmora
