// The path by which the parameter operations reach the printer: the parameter commands 8 (read
// the block), 9 (write changed bytes) and 12 (commit). The command layer provides the USB
// implementation; tests install a fake printer.
#pragma once

#include <cstddef>
#include <cstdint>

#include "params/job_parameter_fields.h"

namespace velmora {

constexpr size_t kParamPayloadBytes = 56;

// Parameter command codes.
constexpr uint8_t kParamCodeRead = 8;     // reply data: the 252-byte parameter block
constexpr uint8_t kParamCodeWrite = 9;    // payload: count + 1, check byte, (offset, value) pairs
constexpr uint8_t kParamCodeCommit = 12;  // no payload, no reply data

class ParamCommandChannel {
 public:
  virtual ~ParamCommandChannel() = default;
  // Sends parameter command `code` with the 56-byte `payload` (whose first u16 this call
  // overwrites with `code`) and waits for the printer's answer to that code. On success copies
  // `replyLength` bytes of reply data to `reply` (nothing when `replyLength` is 0) and returns
  // true; false when the exchange failed or the printer refused the command. Runs on the calling
  // thread (GUI thread or a dialog) and uses the device directly, so it must not run while the
  // transmit thread is active.
  virtual bool SendParamCommand(uint8_t code, uint8_t payload[kParamPayloadBytes], uint8_t* reply,
                                size_t replyLength) = 0;
};

// The channel in use. Until one is installed, a channel that refuses every command (no printer).
// Any thread.
ParamCommandChannel& ActiveParamChannel();
// Installs `channel` (nullptr restores the refusing channel). Call while no parameter operation
// runs.
void SetActiveParamChannel(ParamCommandChannel* channel);

// Installs a channel for the lifetime of a scope (tests, and code that talks to one printer for
// a while).
class ScopedParamChannel {
 public:
  explicit ScopedParamChannel(ParamCommandChannel& channel) : previous_(&ActiveParamChannel()) {
    SetActiveParamChannel(&channel);
  }
  ~ScopedParamChannel() { SetActiveParamChannel(previous_); }
  ScopedParamChannel(const ScopedParamChannel&) = delete;
  ScopedParamChannel& operator=(const ScopedParamChannel&) = delete;

 private:
  ParamCommandChannel* previous_;
};

}  // namespace velmora
