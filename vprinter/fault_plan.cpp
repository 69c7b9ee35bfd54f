/*
 * Turns command-line fault options, one per call, into fields of a FaultPlan. ApplyFaultOption
 * treats the two flags and the readiness code itself and finds the remaining names in a table that
 * ties an option to the field it sets. Numbers go through ParseNumber into a local variable first,
 * so a rejected value leaves the plan as it was. Some options also fill in a partner field, which
 * is why the state left by earlier options matters.
 */
#include "vprinter/fault_plan.h"

#include <charconv>
#include <cstring>

namespace velmora::vprinter {

namespace {

// Decimal, or hexadecimal with a 0x prefix.
bool ParseNumber(std::string_view text, uint32_t& value) {
  int base = 10;
  // A bare "0x" is too short for this branch, is read as decimal and fails because the parse stops
  // at the x.
  if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
    text.remove_prefix(2);
    base = 16;
  }
  if (text.empty()) return false;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, base);
  // Both tests are needed: the error code catches overflow and text without digits, the end
  // pointer catches trailing characters. "12ab" fails here although `value` already holds 12.
  return error == std::errc() && end == text.data() + text.size();
}

struct NumberOption {
  const char* name;
  uint32_t FaultPlan::*field;
  // Largest accepted value; the rows below all allow the full uint32_t range.
  uint32_t max;
};

// Names stand without leading dashes and must be unique, since the first match wins. A new row
// also needs its line in FaultOptionsHelp.
const NumberOption kNumberOptions[] = {
    {"pull-cable-at", &FaultPlan::pullCableAt, UINT32_MAX},
    {"replug-after", &FaultPlan::replugAfterAttempts, UINT32_MAX},
    {"refuse-swath", &FaultPlan::refuseSwathAt, UINT32_MAX},
    {"refuse-times", &FaultPlan::refuseSwathTimes, UINT32_MAX},
    {"no-room-ms", &FaultPlan::noRoomMs, UINT32_MAX},
    {"no-room-at", &FaultPlan::noRoomAt, UINT32_MAX},
    {"refuse-create-times", &FaultPlan::createRefusals, UINT32_MAX},
    {"refuse-start-times", &FaultPlan::startRefusals, UINT32_MAX},
    {"panel-pause-at", &FaultPlan::panelPauseAt, UINT32_MAX},
    {"panel-pause-ms", &FaultPlan::panelPauseMs, UINT32_MAX},
    {"panel-cancel-at", &FaultPlan::panelCancelAt, UINT32_MAX},
    {"drop-job-at", &FaultPlan::dropJobAt, UINT32_MAX},
    {"bad-position-at", &FaultPlan::badPositionAt, UINT32_MAX},
    {"oversize-reply-at", &FaultPlan::oversizeReplyAt, UINT32_MAX},
};

}  // namespace

// Must name the same options as the flag branches of ApplyFaultOption, which reject a non-empty
// value.
bool FaultOptionIsFlag(std::string_view name) {
  return name == "wave-busy" || name == "restart-on-replug";
}

bool ApplyFaultOption(std::string_view name, std::string_view value, FaultPlan& plan,
                      std::string* why) {
  auto fail = [&](const std::string& reason) {
    if (why) *why = reason;
    return false;
  };
  if (name == "restart-on-replug") {
    if (!value.empty()) return fail("--restart-on-replug takes no value");
    plan.restartOnReplug = true;
    return true;
  }
  if (name == "wave-busy") {
    if (!value.empty()) return fail("--wave-busy takes no value");
    plan.waveStaysBusy = true;
    return true;
  }
  uint32_t number = 0;
  if (name == "refuse-create") {
    // The range is tested before the cast to 16 bits, which would turn 0x10000 into 0.
    if (!ParseNumber(value, number) || number > 0xFFFF)
      return fail("--refuse-create needs a readiness code 0..0xFFFF");
    plan.createReadiness = static_cast<uint16_t>(number);
    // A code with a count of zero would never be played, so it implies one refusal. A count of 3
    // given earlier stays, and one given later overwrites this.
    if (plan.createRefusals == 0) plan.createRefusals = 1;
    return true;
  }
  for (const NumberOption& option : kNumberOptions) {
    if (name != option.name) continue;
    if (!ParseNumber(value, number) || number > option.max) {
      return fail("--" + std::string(name) + " needs a number");
    }
    plan.*option.field = number;
    if (name == "refuse-swath" && plan.refuseSwathTimes == 0) plan.refuseSwathTimes = 1;
    // A pulled cable stays out unless --replug-after (before or after it) says otherwise.
    if (name == "replug-after") plan.replugGiven = true;
    // The flag is needed because 0 is a valid attempt count, so the field's value cannot show
    // whether the option was given.
    if (name == "pull-cable-at" && !plan.replugGiven) plan.replugAfterAttempts = kNeverReplug;
    return true;
  }
  return fail("unknown option --" + std::string(name));
}

// The defaults quoted in the text repeat the initialisers of FaultPlan and the counts
// ApplyFaultOption fills in; change them together.
const char* FaultOptionsHelp() {
  return "  --pull-cable-at K        pull the cable once swath K is received\n"
         "  --replug-after N         plug it back in after N attempts to reopen it (without it "
         "the\n"
         "                           cable stays out)\n"
         "  --refuse-swath K         refuse swath K (status 2) ...\n"
         "  --refuse-times N         ... N times (default 1)\n"
         "  --no-room-ms T           no buffer room for T ms ...\n"
         "  --no-room-at K           ... from the buffer query for swath K on (default 1)\n"
         "  --refuse-create C        refuse Job create with readiness code C ...\n"
         "  --refuse-create-times M  ... M times (default 1)\n"
         "  --refuse-start-times M   refuse Job start (status 2) M times\n"
         "  --panel-pause-at K       pause on the panel after swath K ...\n"
         "  --panel-pause-ms T       ... and continue T ms later (default 3000)\n"
         "  --panel-cancel-at K      cancel on the panel after swath K\n"
         "  --drop-job-at K          fall idle and drop the job when swath K arrives\n"
         "  --bad-position-at K      send a packet with an unknown position word before swath K's "
         "reply\n"
         "  --oversize-reply-at K    send a packet whose word 11 claims 200 words before swath K's "
         "reply\n"
         "  --wave-busy              the waveform status stays busy\n"
         "  --restart-on-replug      the printer restarts when the cable comes back: the job is\n"
         "                           gone\n";
}

}  // namespace velmora::vprinter
