#include "params/param_channel.h"

#include <atomic>

namespace velmora {

namespace {

// The channel before the command layer installs one: there is no printer to talk to.
class NoPrinterChannel final : public ParamCommandChannel {
 public:
  bool SendParamCommand(uint8_t, uint8_t*, uint8_t*, size_t) override { return false; }
};

NoPrinterChannel gNoPrinter;
std::atomic<ParamCommandChannel*> gChannel{&gNoPrinter};

}  // namespace

ParamCommandChannel& ActiveParamChannel() {
  return *gChannel.load();
}

void SetActiveParamChannel(ParamCommandChannel* channel) {
  gChannel.store(channel ? channel : &gNoPrinter);
}

}  // namespace velmora
