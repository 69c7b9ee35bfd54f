/*
 * Renders one job's record as a JSON document and stores it on disk. ReportJson passes the record
 * through small writer objects that share a single string stream, so the text comes out in exactly
 * the order of the calls. A writer emits its opening brace when constructed and its closing brace
 * only in Close, so a nested writer has to be closed before its parent starts another key.
 * WriteReportFile renders the whole text first, writes it under a temporary name and then renames
 * it to the final path.
 */
#include "vprinter/job_report.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>

namespace velmora::vprinter {

const char* OutcomeName(JobOutcome outcome) {
  // Without a default case, a compiler that warns about switches can point out an enumerator added
  // without a name. A value outside the enum drops past the switch to "unknown".
  switch (outcome) {
    case JobOutcome::Open:
      return "open";
    case JobOutcome::Ended:
      return "ended";
    case JobOutcome::CancelledByHost:
      return "cancelled-by-host";
    case JobOutcome::CancelledAtPanel:
      return "cancelled-at-panel";
    case JobOutcome::Dropped:
      return "dropped";
    case JobOutcome::Replaced:
      return "replaced";
    case JobOutcome::Abandoned:
      return "abandoned";
    case JobOutcome::Restarted:
      return "restarted";
  }
  return "unknown";
}

namespace {

// Returns the text as a JSON string, quotes included. Bytes from 0x20 up, apart from the quote and
// the backslash, are copied as they are, so UTF-8 text stays UTF-8.
std::string Quoted(const std::string& text) {
  std::string out = "\"";
  // With a signed char, bytes from 0x80 up would be negative, pass the "< 0x20" test below and be
  // escaped as control characters.
  for (unsigned char c : text) {
    switch (c) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\t':
        out += "\\t";
        break;
      default:
        if (c < 0x20) {
          char escape[8];
          std::snprintf(escape, sizeof escape, "\\u%04x", c);
          out += escape;
        } else {
          out += static_cast<char>(c);
        }
    }
  }
  return out + "\"";
}

// Writes "key": value pairs of one JSON object, separating them with commas.
class ObjectWriter {
 public:
  // `indent` is the depth of the closing brace; keys go two spaces deeper. A nested object made
  // with two spaces has its keys at four.
  explicit ObjectWriter(std::ostringstream& out, const char* indent) : out_(out), indent_(indent) {
    out_ << "{";
  }
  template <typename T>
  ObjectWriter& Number(const char* key, T value) {
    Key(key);
    // The unary plus promotes uint8_t to int. Without it the stream would write a one-byte value
    // as a character instead of as digits.
    out_ << +value;
    return *this;
  }
  ObjectWriter& Bool(const char* key, bool value) {
    Key(key);
    out_ << (value ? "true" : "false");
    return *this;
  }
  ObjectWriter& Text(const char* key, const std::string& value) {
    Key(key);
    out_ << Quoted(value);
    return *this;
  }
  // Starts a raw value; the caller writes it.
  std::ostringstream& Raw(const char* key) {
    // Exactly one complete JSON value must follow before the next key is written, since nothing
    // here checks for it.
    Key(key);
    return out_;
  }
  // An object that got no keys closes on the same line as "{}".
  void Close() { out_ << (first_ ? "}" : std::string("\n") + indent_ + "}"); }

 private:
  void Key(const char* key) {
    // The comma goes in front of every key except the first, so none trails after the last one,
    // which JSON forbids.
    out_ << (first_ ? "\n" : ",\n") << indent_ << "  " << Quoted(key) << ": ";
    first_ = false;
  }
  // Held by reference, so the stream must outlive the writer.
  std::ostringstream& out_;
  std::string indent_;
  bool first_ = true;
};

// Writes items as a JSON array under a key of an object with the same `indent`: elements sit four
// spaces past it and the closing bracket two, level with the key. `writeItem` must put one value
// into the same stream and no separator, as the commas are added here.
template <typename T, typename F>
void Array(std::ostringstream& out, const std::vector<T>& items, const char* indent, F writeItem) {
  if (items.empty()) {
    out << "[]";
    return;
  }
  out << "[";
  for (size_t i = 0; i < items.size(); ++i) {
    out << (i == 0 ? "\n" : ",\n") << indent << "    ";
    writeItem(items[i]);
  }
  out << "\n" << indent << "  ]";
}

// One array element on one line: {"a": 1, "b": 2}.
class InlineObject {
 public:
  explicit InlineObject(std::ostringstream& out) : out_(out) { out_ << "{"; }
  template <typename T>
  InlineObject& Number(const char* key, T value) {
    Key(key);
    // Promoted to int for the same reason as in ObjectWriter.
    out_ << +value;
    return *this;
  }
  InlineObject& Text(const char* key, const std::string& value) {
    Key(key);
    out_ << Quoted(value);
    return *this;
  }
  void Close() { out_ << "}"; }

 private:
  void Key(const char* key) {
    out_ << (first_ ? "" : ", ") << Quoted(key) << ": ";
    first_ = false;
  }
  std::ostringstream& out_;
  bool first_ = true;
};

}  // namespace

std::string ReportJson(const JobReport& r) {
  std::ostringstream out;
  ObjectWriter top(out, "");
  top.Number("job", r.jobNumber).Text("outcome", OutcomeName(r.outcome));
  {
    // The destructor writes nothing, so the explicit Close is what ends the nested object; the
    // block only keeps the writer from being used afterwards.
    ObjectWriter create(top.Raw("create"), "  ");
    create.Number("xResolution", r.xResolution)
        .Number("yResolution", r.yResolution)
        .Number("lineBits", r.lineBits)
        .Number("totalLines", r.totalLines)
        .Number("refusals", r.createRefusals);
    create.Close();
  }
  {
    ObjectWriter start(top.Raw("start"), "  ");
    start.Bool("received", r.started)
        .Number("passCount", r.passCount)
        .Number("carriageSpeed", r.carriageSpeed)
        .Number("bidirFine", r.bidirFine)
        .Number("dotClockMul", r.dotClockMul)
        .Number("dotClockDiv", r.dotClockDiv)
        .Number("imageWidthMm", r.imageWidthMm)
        .Number("imageLines", r.imageLines)
        .Bool("uv", r.uvOn);
    start.Close();
  }
  // The lambda writes to `out`, the very stream that Raw returns, so each element lands inside the
  // array.
  Array(top.Raw("swaths"), r.swaths, "", [&](const SwathRecord& s) {
    InlineObject o(out);
    o.Number("number", s.number)
        .Number("dataBytes", s.dataBytes)
        .Number("direction", s.direction)
        .Number("start", s.startPosition)
        .Number("end", s.endPosition)
        .Number("speed", s.speed)
        .Number("printMode", s.printMode)
        .Number("spitMode", s.spitMode)
        .Number("spitLength", s.spitLength)
        .Number("advanceLines", s.advanceLines)
        .Number("advanceSteps", s.advanceSteps)
        .Number("linesFed", s.linesFed)
        .Number("lastFlag", s.lastFlag)
        .Number("printedLines", s.printedLinesAfter);
    o.Close();
  });
  Array(top.Raw("duplicates"), r.duplicates, "", [&](const RepeatRecord& d) {
    InlineObject o(out);
    o.Number("number", d.number).Number("times", d.times);
    o.Close();
  });
  Array(top.Raw("refused"), r.refused, "", [&](uint32_t number) { out << number; });
  Array(top.Raw("events"), r.events, "", [&](const JobEvent& e) {
    InlineObject o(out);
    o.Text("event", e.event).Number("afterSwath", e.afterSwath).Number("timeMs", e.timeMs);
    o.Close();
  });
  Array(top.Raw("violations"), r.violations, "", [&](const Violation& v) {
    InlineObject o(out);
    o.Text("kind", v.kind).Text("detail", v.detail);
    o.Close();
  });
  {
    ObjectWriter totals(top.Raw("totals"), "  ");
    // The totals are printed as stored, not recounted from the arrays above, so whoever fills the
    // report must keep the two in step.
    const JobTotals& t = r.totals;
    totals.Number("swathsReceived", t.swathsReceived)
        .Number("swathsPrinted", t.swathsPrinted)
        .Number("dataSwaths", t.dataSwaths)
        .Number("emptySwaths", t.emptySwaths)
        .Number("dataBytes", t.dataBytes)
        .Number("printedLines", t.printedLines)
        .Number("advanceSteps", t.advanceSteps)
        .Number("duplicates", t.duplicates)
        .Number("refusals", t.refusals)
        .Number("reconnects", t.reconnects)
        .Number("bufferQueries", t.bufferQueries)
        .Number("violations", t.violations);
    totals.Close();
  }
  {
    ObjectWriter page(top.Raw("page"), "  ");
    page.Text("png", r.pagePath)
        .Text("error", r.pageError)
        .Number("firstLine", r.pageFirstLine)
        .Number("lines", r.pageLines)
        .Number("peakLinesHeld", r.pagePeakLinesHeld)
        .Number("width", r.pageWidth)
        .Number("undecodedSwaths", r.undecodedSwaths);
    // The five entries are written out by index, zeros included, so a change to the array size in
    // JobReport has to be repeated here.
    std::ostringstream& drops = page.Raw("drops");
    drops << "[" << r.drops[0] << ", " << r.drops[1] << ", " << r.drops[2] << ", " << r.drops[3]
          << ", " << r.drops[4] << "]";
    std::ostringstream& over = page.Raw("overprintedPixels");
    over << "[" << r.overprintedPixels[0] << ", " << r.overprintedPixels[1] << ", "
         << r.overprintedPixels[2] << ", " << r.overprintedPixels[3] << ", "
         << r.overprintedPixels[4] << "]";
    page.Close();
  }
  top.Close();
  out << "\n";
  return out.str();
}

bool WriteReportFile(const JobReport& report, const std::string& path, std::string* why) {
  // The temporary file lies in the same directory as the target, which keeps the rename within one
  // file system.
  const std::string temp = path + ".tmp";
  const std::string text = ReportJson(report);
  FILE* out = std::fopen(temp.c_str(), "wb");
  // The null test guards fwrite, and fflush pushes the buffered bytes out now, so that a full disk
  // shows up as a failure here.
  bool ok = out != nullptr && std::fwrite(text.data(), 1, text.size(), out) == text.size() &&
            std::fflush(out) == 0;
  // Saved at once, because fclose and remove below may change errno.
  int error = ok ? 0 : errno;
  // The file is closed even after a failed write, so the handle does not leak; testing `ok` last
  // keeps the first error from being replaced.
  if (out != nullptr && std::fclose(out) != 0 && ok) {
    ok = false;
    error = errno;
  }
  // Renamed only once the close has succeeded, so a failed write leaves an earlier report at
  // `path` as it was.
  if (ok && std::rename(temp.c_str(), path.c_str()) != 0) {
    ok = false;
    error = errno;
  }
  if (!ok) {
    std::remove(temp.c_str());  // no half-written report is left behind
    if (why != nullptr) *why = path + ": " + std::strerror(error);
  }
  return ok;
}

}  // namespace velmora::vprinter
