// Fuzz target of the parameter table files: one input is read as the bytes of a table file, a
// data file and a text file. It runs the format functions on it (checksum, text decoding and
// unscrambling, file kind and path texts) and the whole import of each file kind, with a printer
// that accepts every parameter command and aborts on any it could not have been sent.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

#include "base/byte_order.h"
#include "link/log.h"
#include "params/param_channel.h"
#include "params/printer_parameters.h"
#include "params/table_files.h"
#include "params/table_format.h"
#include "pipeline/print_job.h"
#include "support/fuzz_env.h"
#include "support/fuzz_input.h"

namespace velmora {
namespace {

void Check(bool condition, const char* what) {
  if (condition) return;
  std::fprintf(stderr, "param_tables: %s\n", what);
  std::abort();
}

// A printer that answers the parameter commands: the read gives its block, a write must carry
// 1..25 (offset, value) pairs inside the block and the matching check byte, the commit succeeds.
class AcceptingPrinter final : public ParamCommandChannel {
 public:
  bool SendParamCommand(uint8_t code, uint8_t payload[kParamPayloadBytes], uint8_t* reply,
                        size_t replyLength) override {
    Check(payload != nullptr, "parameter command without payload");
    switch (code) {
      case kParamCodeRead:
        Check(replyLength <= kParameterBlockBytes && (replyLength == 0 || reply != nullptr),
              "parameter read asks for more than the block");
        std::memcpy(reply, block_, replyLength);
        return true;
      case kParamCodeWrite: {
        Check(payload[2] >= 2 && payload[2] <= 26, "parameter write with a bad pair count");
        const size_t pairs = payload[2] - 1u;
        Check(4 + 2 * pairs <= kParamPayloadBytes, "parameter write pairs beyond the payload");
        Check(PairChecksum(payload + 4, pairs) == payload[3],
              "parameter write with a bad check byte");
        for (size_t i = 0; i < pairs; ++i) {
          Check(payload[4 + 2 * i] < kParameterBlockBytes, "parameter write beyond the block");
        }
        return true;
      }
      case kParamCodeCommit:
        return true;
      default:
        Check(false, "unknown parameter command");
        return false;
    }
  }

  // The printer's block: a mid-grey pattern that any table differs from somewhere.
  AcceptingPrinter() {
    for (size_t i = 0; i < kParameterBlockBytes; ++i)
      block_[i] = static_cast<uint8_t>(0x40 + i % 7);
  }

 private:
  uint8_t block_[kParameterBlockBytes];
};

// The format functions on their own.
void RunFormats(const uint8_t* data, size_t size) {
  (void)TableChecksum(data, size);
  if (size >= 2 * 4) {
    // The checksum covers every whole word but the last.
    const size_t words = size / 4;
    Check(TableChecksum(data, size) ==
              TableChecksum(data, (words - 1) * 4) + GetU32(data + (words - 2) * 4),
          "checksum does not add its words");
  } else {
    Check(TableChecksum(data, size) == 0, "checksum of fewer than two words");
  }

  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const TextTableBytes decoded = DecodeTextTable(text);
  if (!decoded.markerFound) Check(decoded.count == 0, "bytes decoded without a marker");
  Check(decoded.count <= size / 2, "more bytes decoded than digit pairs in the text");
  if (decoded.count >= kTextTableBytes) {
    uint8_t block[kParameterBlockBytes];
    (void)UnscrambleTextTable(decoded, block);
  }

  (void)TableFileKindOf(text);
  Check(UpperCasePath(text).size() == size, "upper-case path of another length");
  if (size >= kTableMaskOffset + 4) (void)PresentTableList(GetU32(data + kTableMaskOffset));
}

struct Importer {
  PrinterParameters block{};
  std::unique_ptr<PrintJob> job = std::make_unique<PrintJob>();
  AcceptingPrinter printer;
};

void Import(Importer& importer, fuzzing::FuzzEnvironment& env, const std::string& path,
            size_t index) {
  ClearJob(*importer.job);
  std::memset(importer.block.raw, 0, sizeof importer.block.raw);
  env.Ui().chosen = path;
  (void)ImportParameterTable(nullptr, index, importer.block, *importer.job);
}

}  // namespace
}  // namespace velmora

int RunFuzzInput(const uint8_t* data, size_t size) {
  using namespace velmora;
  fuzzing::FuzzEnvironment& env = fuzzing::Environment();
  static Importer importer;
  static ScopedParamChannel channel(importer.printer);

  RunFormats(data, size);

  // The table of a table file: the lowest one its mask names, and the one after it.
  const uint32_t mask = size >= kTableMaskOffset + 4 ? GetU32(data + kTableMaskOffset) : 0;
  const size_t present = mask != 0 ? static_cast<size_t>(__builtin_ctz(mask)) : 0;
  for (const char* name : {"input.lsd", "input.DAT", "input.TXT"}) {
    const std::string path = env.WriteScratchFile(name, data, size);
    Import(importer, env, path, present);
    if (std::string_view(name) == "input.lsd")
      Import(importer, env, path, (present + 1) % kTableSlots);
  }
  env.Ui().chosen.reset();
  env.ClearLogs();
  return 0;
}
