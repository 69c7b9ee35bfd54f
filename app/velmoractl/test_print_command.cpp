// velmoractl test-print: runs a calibration test print exactly as its wizard page's Print button
// does, with the page's values from the command line (values not given are the ones the page
// shows when it opens: the printer's stored calibration values). Every value is checked against
// the page's range before anything is sent to the printer.
#include <cstdio>
#include <string>
#include <vector>

#include "app/velmoractl/commands.h"
#include "calibration/resolution_tables.h"
#include "calibration/test_images.h"
#include "calibration/test_print.h"
#include "link/command_packet.h"
#include "link/log.h"
#include "link/transmit.h"
#include "link/usb_transport.h"
#include "params/printer_parameters.h"
#include "pipeline/job_link.h"

namespace velmora::cli {

namespace {

enum class Kind {
  NozzleCheck,
  Verticality,
  VerticalAxis,
  Bidir,
  BidirTwoHead,
  HeadGapHorizontal,
  HeadGapVertical,
  Comprehensive
};

// The options are named without the leading dashes; ParseRequest refuses a page option that was
// given but is not in this list.
struct KindEntry {
  const char* name;
  Kind kind;
  std::vector<std::string> options;  // the page values this print takes
};

// The table is built on the first call and lives until the program ends, so ParseRequest may keep
// a pointer to an entry.
const std::vector<KindEntry>& Kinds() {
  static const std::vector<KindEntry> kKinds = {
      {"nozzle-check", Kind::NozzleCheck, {"head-a", "head-b"}},
      {"verticality", Kind::Verticality, {"head-a", "head-b", "rtl"}},
      {"vertical-axis", Kind::VerticalAxis, {"passes", "step", "fine"}},
      {"bidir", Kind::Bidir, {"resolution", "value", "fine"}},
      {"bidir-two-head", Kind::BidirTwoHead, {"resolution", "value", "fine"}},
      {"head-gap-horizontal",
       Kind::HeadGapHorizontal,
       {"resolution", "forward", "reverse", "direction"}},
      {"head-gap-vertical", Kind::HeadGapVertical, {"passes", "value"}},
      {"comprehensive", Kind::Comprehensive, {"resolution", "passes"}},
  };
  return kKinds;
}

// Every page-value option test-print knows.
const std::vector<std::string> kPageOptions = {"head-a",  "head-b",  "rtl",        "passes",
                                               "step",    "fine",    "resolution", "value",
                                               "forward", "reverse", "direction"};

// A whole decimal number of at most 6 digits with an optional sign, within [low, high].
bool ParseBounded(const std::string& text, long low, long high, long& out) {
  size_t i = 0;
  bool negative = false;
  // A sign is stepped over here, so empty text and a lone "-" both end up at the end of the text
  // and are refused below.
  if (i < text.size() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
  // Six digits keep v at 999999 or less, so the sum below cannot overflow a long.
  if (i == text.size() || text.size() - i > 6) return false;
  long v = 0;
  for (; i < text.size(); ++i) {
    if (text[i] < '0' || text[i] > '9') return false;
    v = v * 10 + (text[i] - '0');
  }
  if (negative) v = -v;
  if (v < low || v > high) return false;
  // `out` is written only on success; after a refusal the caller's variable keeps its old value.
  out = v;
  return true;
}

// The checked command line. An empty optional means the option was not given, and RunRequest then
// takes the stored value from the parameter block, which is why the block has to be read from the
// printer first.
struct Request {
  Kind kind = Kind::NozzleCheck;
  TestPrintChoices choices;
  bool headsGiven = false;
  uint8_t resolutionIndex = 0;  // the page's default without a print file: 270 dpi
  uint8_t passIndex = 0;        // 600 dpi: two passes
  std::optional<long> step, fine, value, forward, reverse;
  uint8_t direction = 0;
};

// Checks the arguments; false with a message on stderr.
bool ParseRequest(const CliArgs& args, Request& r) {
  auto fail = [](const std::string& text) {
    std::fprintf(stderr, "velmoractl: test-print: %s\n", text.c_str());
    return false;
  };
  // The first word is the command itself and the second the KIND.
  if (args.words.size() != 2) return fail("takes one KIND");
  const KindEntry* entry = nullptr;
  for (const auto& k : Kinds()) {
    if (args.words[1] == k.name) entry = &k;
  }
  if (entry == nullptr) return fail("unknown KIND '" + args.words[1] + "'");
  r.kind = entry->kind;
  for (const std::string& option : kPageOptions) {
    // An option counts as given whether it came as a bare flag or with a value, so neither form
    // slips past the check for this KIND.
    const bool given = args.Has(option) || args.Value(option).has_value();
    bool applies = false;
    for (const auto& o : entry->options) applies = applies || o == option;
    if (given && !applies) return fail("--" + option + " does not apply to " + entry->name);
  }

  if (const auto rip = args.Value("rip")) {
    struct NamedRip {
      const char* name;
      RipKind kind;
    };
    constexpr NamedRip kRips[] = {{"wasatch", RipKind::Wasatch},
                                  {"photoprint", RipKind::PhotoPrint},
                                  {"aicolor", RipKind::Aicolor},
                                  {"parvex", RipKind::Parvex}};
    bool known = false;
    for (const NamedRip& named : kRips) {
      // The comma joins both assignments under the one if, so `known` is set only for a matching
      // name.
      if (*rip == named.name) r.choices.ripKind = RipKindValue(named.kind), known = true;
    }
    if (!known) return fail("--rip must be wasatch, photoprint, aicolor or parvex");
  }
  // These can be read for every KIND: a head or rtl option that does not apply was refused above,
  // so here it is simply false.
  r.choices.headA = args.Has("head-a");
  r.choices.headB = args.Has("head-b");
  r.headsGiven = r.choices.headA || r.choices.headB;
  r.choices.rightToLeft = args.Has("rtl");

  long v = 0;
  // The two number ranges do not overlap, so the text cannot mean both. For a resolution, the
  // index found is turned back into its resolution and compared with the input: 300 is accepted,
  // while 310 is refused whichever index the lookup returns.
  if (const auto text = args.Value("resolution")) {
    // An index of the resolution list or its X resolution.
    if (ParseBounded(*text, 0, 3, v)) {
      r.resolutionIndex = static_cast<uint8_t>(v);
    } else if (ParseBounded(*text, 270, 450, v) &&
               XResolutionByIndex(FindResolutionXIndex(static_cast<uint16_t>(v))) == v) {
      r.resolutionIndex = FindResolutionXIndex(static_cast<uint16_t>(v));
    } else {
      return fail("--resolution takes 0..3 or 270, 300, 360, 450");
    }
  }
  if (const auto text = args.Value("passes")) {
    // The pass list: 2, 3, 4, 6, 8 (the comprehensive page lists 2, 3, 4, 6).
    const uint8_t entries = r.kind == Kind::Comprehensive ? 4 : kPassListEntries;
    bool found = false;
    // Searches for the list position of the count given, since the pages work with the index: 4
    // passes is entry 2 of 2, 3, 4, 6, 8. Text that is no number fails in each round and ends in
    // the error below. The comprehensive print stops after four entries, so 8 is refused there.
    for (uint8_t i = 0; i < entries && !found; ++i) {
      if (ParseBounded(*text, 1, 8, v) && v == PassCountByIndex(i)) r.passIndex = i, found = true;
    }
    if (!found) {
      return fail(r.kind == Kind::Comprehensive ? "--passes takes 2, 3, 4 or 6"
                                                : "--passes takes 2, 3, 4, 6 or 8");
    }
  }
  // The spin ranges of the pages. A step of 0 is refused too: the printer's setup rejects it.
  struct Range {
    const char* name;
    long low, high;
    // Points into the Request, so a value that passes its range goes straight to its field and an
    // option not given leaves the field empty.
    std::optional<long>* out;
  };
  const bool bidir = r.kind == Kind::Bidir || r.kind == Kind::BidirTwoHead;
  // The limits of `fine` and `value` depend on the KIND: --fine 50 is accepted for vertical-axis
  // but refused for bidir, and --value 220 is accepted for head-gap-vertical but refused for
  // bidir.
  const Range ranges[] = {
      {"step", 1, 10000, &r.step},
      {"fine", bidir ? 0 : -100, bidir ? 10 : 100, &r.fine},
      {"value", 0, bidir ? 200 : 250, &r.value},
      {"forward", 0, 250, &r.forward},
      {"reverse", 0, 250, &r.reverse},
  };
  for (const Range& range : ranges) {
    if (const auto text = args.Value(range.name)) {
      if (!ParseBounded(*text, range.low, range.high, v)) {
        return fail("--" + std::string(range.name) + " takes a whole number " +
                    std::to_string(range.low) + ".." + std::to_string(range.high));
      }
      *range.out = v;
    }
  }
  if (const auto text = args.Value("direction")) {
    if (*text == "l2r") {
      r.direction = 0;
    } else if (*text == "r2l") {
      r.direction = 1;
    } else {
      return fail("--direction takes l2r or r2l");
    }
  }
  return true;
}

// The page structures take their values as text, so numbers already checked are turned back into
// strings.
std::string Text(long v) {
  return std::to_string(v);
}

// Runs the print; the values not given are the page's opening values from `block`.
bool RunRequest(const Request& r, PrintJob& job, PrinterParameters& block) {
  const uint8_t res = r.resolutionIndex;
  const uint8_t pass = r.passIndex;
  switch (r.kind) {
    case Kind::NozzleCheck:
    case Kind::Verticality: {
      TestPrintChoices c = r.choices;
      // The stored selection is used only when neither head was named. With --head-a alone, head B
      // stays off even if the printer has it selected.
      if (!r.headsGiven) {
        // The head boxes as the page checks them when it opens.
        const uint8_t select = block.headSelect();
        c.headA = (select & kHeadA) != 0;
        // The nozzle check takes each head from its own bit. Verticality prints with exactly one:
        // with both bits set it takes A, with A's bit clear it takes B.
        c.headB = r.kind == Kind::NozzleCheck ? (select & kHeadB) != 0 : !c.headA;
      }
      return RunTestPrint(
          job, block, r.kind == Kind::NozzleCheck ? kPatternNozzleCheck : kPatternVerticality, c);
    }
    case Kind::VerticalAxis:
      return PrintVerticalAxis(job, block,
                               {pass, Text(r.step.value_or(block.stepValue())),
                                Text(r.fine.value_or(GetStepFine(block, pass)))},
                               r.choices.ripKind);
    case Kind::Bidir:
    case Kind::BidirTwoHead: {
      // Both fallbacks are looked up for the chosen resolution, so --resolution 360 without
      // --value prints with the value stored for 360, not the one for the default index.
      const BidirPage page{res, Text(r.value.value_or(block.bidirValue(res))),
                           Text(r.fine.value_or(GetBidirFine(block, res)))};
      return r.kind == Kind::Bidir ? PrintBidirSingleHead(job, block, page, r.choices.ripKind)
                                   : PrintBidirTwoHead(job, block, page, r.choices.ripKind);
    }
    case Kind::HeadGapHorizontal:
      return PrintHeadGapHorizontal(
          job, block,
          {res, Text(r.forward.value_or(block.headGapForward(res))),
           Text(r.reverse.value_or(block.headGapReverse(res))), r.direction},
          r.choices.ripKind);
    case Kind::HeadGapVertical:
      return PrintHeadGapVertical(job, block,
                                  {pass, Text(r.value.value_or(block.headGapVertical(pass)))},
                                  r.choices.ripKind);
    case Kind::Comprehensive:
      return PrintComprehensive(job, block, {res, pass}, r.choices.ripKind);
  }
  // Reached only for a kind that no case handles; the caller treats it as a failed run.
  return false;
}

}  // namespace

int RunTestPrintCommand(const CliArgs& args) {
  Request request;
  if (!ParseRequest(args, request)) return kExitUsage;

  // The scope is declared after the channel it refers to, so it is destroyed first, while the
  // channel still exists.
  UsbParamChannel channel(CurrentJob());
  ScopedParamChannel scope(channel);
  TransmitLink link;
  // The active link is a local object. It has to be cleared before this function returns, and the
  // call that does so stands ahead of every return below.
  SetActiveLink(&link);
  PrintJob& job = CurrentJob();
  PrinterParameters& block = CurrentParameters();
  SetUsbIds(job);
  // The page reads the block when it opens; its fields show the stored values.
  const bool read = ReadParameters(block, job);
  // The device is closed whether or not the read worked, and before the print starts.
  ClosePrinterDevice(job);
  // A failed read skips the print, because the values not given would come from a block that was
  // not filled.
  const bool ran = read && RunRequest(request, job, block);
  SetActiveLink(nullptr);
  if (!ran) {
    std::fprintf(stderr, "velmoractl: the printer did not send its parameters\n");
    // The exit code tells the two cases apart: no parameters read means no printer, while a run
    // that returned false counts as a failed job.
    return read ? kExitJobFailed : kExitNoPrinter;
  }
  // The log is named before the result is judged, so a failed print shows it too; an empty path
  // prints nothing.
  if (job.logPath[0] != '\0') std::fprintf(stderr, "Job log: %s\n", job.logPath);
  // The error is tested before the swath count, so a job that broke off ahead of its first swath
  // is reported with its own error and not as refused.
  if (job.errorCode != kErrorNone) {
    std::fprintf(stderr, "velmoractl: the test print failed: %s\n", ErrorText(job.errorCode));
    return kExitJobFailed;
  }
  // No error and no swath either is taken as a refusal by the printer.
  if (job.swathNumber.load() == 0) {
    std::fprintf(stderr, "velmoractl: the printer refused the test print; nothing was printed\n");
    return kExitJobFailed;
  }
  std::fprintf(stderr, "Test print done: %u swaths.\n", job.swathNumber.load());
  return kExitOk;
}

}  // namespace velmora::cli
