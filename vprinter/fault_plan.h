// Faults the virtual printer can play, set through the in-process API or command-line options.
//
// Swath numbers are those of the swath header (1 for the first swath of a job). Each swath fault
// fires once per job; the Job create refusals count from the printer's start and again after
// every accepted Job create.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace velmora::vprinter {

// replugAfterAttempts: the pulled cable stays out.
constexpr uint32_t kNeverReplug = UINT32_MAX;

struct FaultPlan {
  // The cable is pulled once swath `pullCableAt` has been received in full (its reply is lost);
  // the device comes back after the host tried `replugAfterAttempts` times to open it again
  // (kNeverReplug: never).
  uint32_t pullCableAt = 0;
  uint32_t replugAfterAttempts = 0;
  bool replugGiven = false;  // the option parser saw --replug-after

  // Swath `refuseSwathAt` is refused (status 2) `refuseSwathTimes` times before it is taken.
  uint32_t refuseSwathAt = 0;
  uint32_t refuseSwathTimes = 0;

  // From the first buffer query for swath `noRoomAt` on, the buffer has no room for `noRoomMs`
  // milliseconds of the program clock.
  uint32_t noRoomMs = 0;
  uint32_t noRoomAt = 1;

  // Job create is refused with readiness code `createReadiness` `createRefusals` times.
  uint32_t createRefusals = 0;
  uint16_t createReadiness = 0x53;

  // Job start is refused (status 2, the job still created) `startRefusals` times per job.
  uint32_t startRefusals = 0;

  // The operator pauses the job on the printer's panel after swath `panelPauseAt` and continues
  // `panelPauseMs` milliseconds later; or cancels it after swath `panelCancelAt`.
  uint32_t panelPauseAt = 0;
  uint32_t panelPauseMs = 3000;
  uint32_t panelCancelAt = 0;

  // The printer falls idle and forgets the job when swath `dropJobAt` arrives.
  uint32_t dropJobAt = 0;

  // The reply to swath `badPositionAt` is preceded by a packet whose position word is none of the
  // four; the reply to swath `oversizeReplyAt` by a packet whose word 11 claims 200 data words.
  uint32_t badPositionAt = 0;
  uint32_t oversizeReplyAt = 0;

  // The waveform status query answers "busy" for ever.
  bool waveStaysBusy = false;

  // When the pulled cable comes back the printer has restarted: the open job is gone.
  bool restartOnReplug = false;
};

// The unknown position word of the bad-position fault.
constexpr uint16_t kBadPositionWord = 0xF00F;
// Word 11 of the oversize fault.
constexpr uint16_t kOversizeWord11 = 200;

// Applies one command-line fault option (`name` without the leading dashes, `value` its
// argument; "" for a flag). False with a reason for an unknown name or a bad value.
bool ApplyFaultOption(std::string_view name, std::string_view value, FaultPlan& plan,
                      std::string* why);

// True when `name` is a fault option that takes no value.
bool FaultOptionIsFlag(std::string_view name);

// The fault options for a usage text, one per line.
const char* FaultOptionsHelp();

}  // namespace velmora::vprinter
