/*
 * Parses the options that describe a machine's physical errors and carries them into the geometry
 * the page decoder works with. ApplyMechanicsOption stores one option in a Mechanics and leaves it
 * unchanged when the value is malformed. ApplyMechanics later lays the result over a
 * DecoderGeometry: an offset that was never given keeps the value already there, while the skew
 * and the dead nozzles are copied in every case.
 */
#include "vprinter/mechanics.h"

#include <charconv>
#include <cmath>
#include <string>

namespace velmora::vprinter {

namespace {

constexpr uint16_t kMaxOffset = 255;  // the host's calibration values are single bytes
constexpr double kMaxSkew = 1.0;
constexpr double kMaxMicrons = 1000.0;

// Gives the slot in reverseOffset for an X resolution. The list order has to match the order of
// the four values of --reverse-offset. A resolution not listed uses slot 0, the one for 270.
uint8_t ResolutionIndex(uint16_t x) {
  static const uint16_t kList[4] = {270, 300, 360, 450};
  for (uint8_t i = 0; i < 4; ++i) {
    if (kList[i] == x) return i;
  }
  return 0;
}

bool ParseOffset(std::string_view text, uint16_t& out) {
  // Parsed at full width and narrowed only after the range check, so 256 is refused instead of
  // being cut down.
  unsigned v = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
  // The end test refuses trailing text such as "12px", and empty text fails in from_chars itself.
  // `out` is written only on success.
  if (ec != std::errc() || end != text.data() + text.size() || v > kMaxOffset) return false;
  out = static_cast<uint16_t>(v);
  return true;
}

bool ParseReal(std::string_view text, double low, double high, double& out) {
  // from_chars for double is in libstdc++ 11 and later.
  double v = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
  // from_chars also accepts "nan" and "inf". A NaN would slip through both range comparisons, so
  // isfinite has to catch it.
  if (ec != std::errc() || end != text.data() + text.size() || !std::isfinite(v) || v < low ||
      v > high) {
    return false;
  }
  out = v;
  return true;
}

// "A3:10", "B0:5-9": head, row 0..7, a nozzle or a range of nozzles 0..399.
bool ParseDeadNozzles(std::string_view part, std::vector<uint32_t>& out) {
  // The length is tested first so that the characters at 0 to 2 exist and at least one follows the
  // colon.
  if (part.size() < 4 || (part[0] != 'A' && part[0] != 'B') || part[1] < '0' || part[1] > '7' ||
      part[2] != ':') {
    return false;
  }
  const uint32_t headB = part[0] == 'B' ? 1 : 0;
  const uint32_t row = static_cast<uint32_t>(part[1] - '0');
  const std::string_view range = part.substr(3);
  const size_t dash = range.find('-');
  unsigned first = 0, last = 0;
  auto number = [](std::string_view text, unsigned& v) {
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
    return ec == std::errc() && end == text.data() + text.size() && v < kHeadNozzles;
  };
  // Without a dash, substr(0, npos) is the whole text and the nozzle becomes a range of one:
  // "A3:10" adds one key, while "B0:5-9" adds five, for nozzles 5 to 9.
  if (!number(range.substr(0, dash), first)) return false;
  last = first;
  if (dash != std::string_view::npos && (!number(range.substr(dash + 1), last) || last < first)) {
    return false;
  }
  // Keys are appended without a search for repeats, so overlapping ranges put the same key in
  // twice.
  for (unsigned n = first; n <= last; ++n) out.push_back(DeadNozzleKey(headB, row, n));
  return true;
}

}  // namespace

// Offsets count as soon as they are set, even to 0, whereas skew and feed count only when they are
// not 0. So "--head-b-forward 0" makes this true and "--head-skew 0" does not.
bool Mechanics::Any() const {
  for (const auto& r : reverseOffset) {
    if (r) return true;
  }
  return headBForward || headBReverse || headBVertical || headSkew != 0 ||
         feedMicronsPerStep != 0 || !deadNozzles.empty();
}

// The geometry must already hold its X and Y resolution: the first picks the reverse offset, the
// second turns micrometres into lines.
void ApplyMechanics(const Mechanics& m, DecoderGeometry& g) {
  if (const auto& r = m.reverseOffset[ResolutionIndex(g.xResolution)]) g.bidirOffset = *r;
  if (m.headBForward) g.headBOffsetForward = *m.headBForward;
  if (m.headBReverse) g.headBOffsetReverse = *m.headBReverse;
  if (m.headBVertical) g.headBVerticalOffset = *m.headBVertical;
  g.skewPerLine = m.headSkew;
  g.deadNozzles = m.deadNozzles;
  // One line is 25400 / yResolution micrometres.
  if (m.feedMicronsPerStep > 0 && g.yResolution != 0) {
    // At 500 lines per inch a step of 25.4 micrometres gives 25.4 * 500 / 25400 = 0.5 lines. With
    // no feed given or a Y resolution of 0, linesPerStep stays as it was.
    g.linesPerStep = m.feedMicronsPerStep * g.yResolution / 25400.0;
  }
}

// Must name the same options as ApplyMechanicsOption; main hands a name missing here to the fault
// options instead.
bool IsMechanicsOption(std::string_view name) {
  return name == "reverse-offset" || name == "head-b-forward" || name == "head-b-reverse" ||
         name == "head-b-vertical" || name == "head-skew" || name == "feed-per-step" ||
         name == "dead-nozzles";
}

bool ApplyMechanicsOption(std::string_view name, std::string_view value, Mechanics& m,
                          std::string* why) {
  // Returns false in each case, so a caller can set the message and leave in one statement; `why`
  // may be null.
  auto fail = [&](const char* what) {
    if (why) *why = "--" + std::string(name) + " " + std::string(value) + ": " + what;
    return false;
  };
  if (name == "reverse-offset") {
    // One value for every resolution, or four separated by commas.
    const char* kForm = "takes PIXELS or P270,P300,P360,P450 (0..255)";
    uint16_t values[4];
    size_t count = 0;
    size_t start = 0;
    for (;;) {
      const size_t comma = value.find(',', start);
      const std::string_view part = value.substr(
          start, comma == std::string_view::npos ? std::string_view::npos : comma - start);
      // The count is tested before the parse so that a fifth value is never written past the
      // array. An empty part, as in "10,,20" or after a trailing comma, fails in ParseOffset.
      if (count == 4 || !ParseOffset(part, values[count])) return fail(kForm);
      ++count;
      if (comma == std::string_view::npos) break;
      start = comma + 1;
    }
    if (count != 1 && count != 4) return fail(kForm);
    // A single "12" sets all four slots to 12; "1,2,3,4" fills them in order.
    for (size_t i = 0; i < 4; ++i) m.reverseOffset[i] = values[count == 1 ? 0 : i];
    return true;
  }
  if (name == "head-b-forward" || name == "head-b-reverse" || name == "head-b-vertical") {
    // Parsed into a local first; the conditional below then selects the field itself as the target
    // of the assignment.
    uint16_t v = 0;
    if (!ParseOffset(value, v)) return fail("takes a whole number 0..255");
    (name == "head-b-forward"   ? m.headBForward
     : name == "head-b-reverse" ? m.headBReverse
                                : m.headBVertical) = v;
    return true;
  }
  if (name == "head-skew") {
    if (!ParseReal(value, -kMaxSkew, kMaxSkew, m.headSkew)) return fail("takes a slope -1..1");
    return true;
  }
  if (name == "feed-per-step") {
    double v = 0;
    // ParseReal includes its lower bound, so 0 needs its own test; in feedMicronsPerStep 0 stands
    // for "not given".
    if (!ParseReal(value, 0, kMaxMicrons, v) || v <= 0) {
      return fail("takes micrometres per motor step above 0 and up to 1000");
    }
    m.feedMicronsPerStep = v;
    return true;
  }
  if (name == "dead-nozzles") {
    // Collected separately, so a bad part late in the list leaves the earlier setting intact.
    // Giving the option again replaces the list instead of extending it.
    std::vector<uint32_t> dead;
    size_t start = 0;
    for (;;) {
      const size_t comma = value.find(',', start);
      const std::string_view part = value.substr(
          start, comma == std::string_view::npos ? std::string_view::npos : comma - start);
      if (!ParseDeadNozzles(part, dead)) {
        return fail("takes HEADROW:NOZZLE[-NOZZLE],... with head A or B, row 0..7, nozzles 0..399");
      }
      if (comma == std::string_view::npos) break;
      start = comma + 1;
    }
    m.deadNozzles = std::move(dead);
    return true;
  }
  if (why) *why = "unknown option --" + std::string(name);
  return false;
}

const char* MechanicsOptionsHelp() {
  return "machine options (the rebuilt page shows what such a machine prints; each offset is\n"
         "the correction the machine needs, unset: the value in its parameter block):\n"
         "  --reverse-offset PIXELS|P270,P300,P360,P450\n"
         "                           bidirectional error of reverse passes, per X resolution\n"
         "  --head-b-forward PIXELS  horizontal error of head B in forward passes\n"
         "  --head-b-reverse PIXELS  horizontal error of head B in reverse passes\n"
         "  --head-b-vertical LINES  vertical error of head B\n"
         "  --head-skew SLOPE        the head leans: pixels to the right per line down the head\n"
         "  --feed-per-step UM       true paper advance per motor step in micrometres (the\n"
         "                           host's step value S assumes S/512)\n"
         "  --dead-nozzles LIST      nozzles that do not fire, e.g. A3:10,A3:20-24,B0:7 (head\n"
         "                           and row 0..7, nozzle or range 0..399)\n";
}

}  // namespace velmora::vprinter
