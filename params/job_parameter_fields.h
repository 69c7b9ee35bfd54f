// The part of the job record that comes from the printer's parameter block: the board identity,
// the head set-up and the stored calibration values a job prints with.
#pragma once

#include <cstdint>

namespace velmora {

// Written from the block by CopyIntoJob (GUI thread, before a job) and by the print base setup
// inside the "Job create" reply (transmit thread, while the job thread waits for that reply);
// read afterwards by the job and transmit threads.
struct JobParameterFields {
  uint8_t headFocus;
  uint8_t headLayout;
  uint8_t headCountIndex;
  uint8_t nozzleType;
  uint16_t mainBoardVersion;
  uint16_t carriageBoardVersion;
  uint16_t carriageBoardSerial;
  uint16_t mainBoardSerial;
  uint16_t machineCode;
  uint16_t mainBoardCode;
  uint16_t carriageBoardCode;
  uint32_t feedCalibration;
  int32_t feedCorrection;
  uint16_t headBVerticalOffset;
  uint16_t bidirOffset;
  uint8_t xResIndex;
  uint8_t twoHeads;
  uint8_t doubleHead;
  uint8_t passCount;
};

}  // namespace velmora
