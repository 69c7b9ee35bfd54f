// A printer that answers the parameter commands from a 252-byte block of its own.
//
// Command 8 returns the stored block. Command 9 checks its count and check bytes and writes its
// pairs into a pending copy; command 12 makes the pending copy the stored block, so a save is
// only visible in `stored` once it was committed. Every command is recorded, and any one of
// them can be made to fail.
#pragma once

#include <array>
#include <cstdint>
#include <cstring>
#include <set>
#include <vector>

#include "params/param_channel.h"
#include "params/printer_parameters.h"

namespace velmora::test {

struct SentCommand {
  uint8_t code;
  std::array<uint8_t, kParamPayloadBytes> payload;
};

class FakePrinter final : public ParamCommandChannel {
 public:
  FakePrinter() {
    stored.fill(0);
    pending.fill(0);
  }

  bool SendParamCommand(uint8_t code, uint8_t payload[kParamPayloadBytes], uint8_t* reply,
                        size_t replyLength) override {
    payload[0] = code;
    payload[1] = 0;
    SentCommand sent{code, {}};
    std::memcpy(sent.payload.data(), payload, kParamPayloadBytes);
    sent_.push_back(sent);
    if (failAt_.count(sent_.size())) return false;

    switch (code) {
      case kParamCodeRead:
        if (replyLength > stored.size() || (replyLength > 0 && !reply)) return false;
        std::memcpy(reply, stored.data(), replyLength);
        pending = stored;
        return true;
      case kParamCodeWrite: {
        const size_t pairs = payload[2] >= 1 ? payload[2] - 1u : 0u;
        if (payload[2] < 2 || pairs > 25) return false;
        uint8_t sum = 0;
        for (size_t i = 0; i < pairs; ++i) sum = static_cast<uint8_t>(sum + payload[5 + 2 * i]);
        if (sum != payload[3]) return false;
        for (size_t i = 0; i < pairs; ++i) {
          const uint8_t offset = payload[4 + 2 * i];
          if (offset >= pending.size()) return false;
          pending[offset] = payload[5 + 2 * i];
        }
        return true;
      }
      case kParamCodeCommit:
        stored = pending;
        return true;
      default:
        return false;
    }
  }

  // The printer starts with `block` as its stored parameters.
  void Load(const PrinterParameters& block) {
    std::memcpy(stored.data(), block.raw, stored.size());
    pending = stored;
  }

  // Makes the `n`-th command from now (1 = the next one) fail; may be called for several.
  void FailCommand(size_t n) { failAt_.insert(sent_.size() + n); }

  const std::vector<SentCommand>& sent() const { return sent_; }
  std::vector<uint8_t> codes() const {
    std::vector<uint8_t> c;
    for (const SentCommand& s : sent_) c.push_back(s.code);
    return c;
  }
  void ClearLog() {
    sent_.clear();
    failAt_.clear();
  }

  std::array<uint8_t, kParameterBlockBytes> stored;
  std::array<uint8_t, kParameterBlockBytes> pending;

 private:
  std::vector<SentCommand> sent_;
  std::set<size_t> failAt_;  // positions in sent_, from 1
};

}  // namespace velmora::test
