/*
 * Compares two copies of the parameter block and returns one readable line for each element that
 * differs. DescribeParameterChanges walks the offsets from 0 to the end of the block, and FieldAt
 * looks them up in a table of named fields. For a difference, ValueAt reads the old and new
 * values, and ElementName and Format turn them into text. Bytes outside the table are compared too
 * and appear by offset.
 */
#include "setup/parameter_changes.h"

#include <cstdio>

#include "base/byte_order.h"

namespace velmora {
namespace {

enum class Show : uint8_t { Decimal, Hex };
// How an element is told apart in the text: not at all, by [n], or by head letter and row number.
enum class Index : uint8_t { None, Array, HeadRow };

struct Field {
  uint16_t offset;
  uint8_t width;  // bytes of one element: 1, 2 or 4
  uint8_t count;  // elements
  const char* name;
  Show show = Show::Decimal;
  Index index = Index::None;
};

// Entries must not overlap, since FieldAt returns the first match, and each must end inside the
// block, since whole elements are read. A gap such as 54 to 58 is reported bytewise, as in "byte
// 54: 0 → 3".
constexpr Field kFields[] = {
    {0, 1, 1, "mainBoardVersion"},
    {1, 1, 1, "carriageBoardVersion"},
    {2, 2, 1, "carriageBoardCode", Show::Hex},
    {4, 2, 1, "mainBoardCode", Show::Hex},
    {6, 2, 1, "carriageBoardSerial"},
    {8, 1, 1, "statusByte", Show::Hex},
    {9, 1, 32, "channelColour", Show::Decimal, Index::HeadRow},
    {41, 1, 4, "bidirValue", Show::Decimal, Index::Array},
    {45, 1, 5, "headGapVertical", Show::Decimal, Index::Array},
    {50, 1, 4, "headGapForward", Show::Decimal, Index::Array},
    {59, 1, 4, "headGapReverse", Show::Decimal, Index::Array},
    {63, 1, 1, "uvMode"},
    {64, 1, 1, "uvLeft"},
    {65, 1, 1, "uvRight"},
    {66, 1, 1, "uvWidth"},
    {68, 1, 4, "headGapC", Show::Decimal, Index::Array},
    {72, 2, 1, "stepValue"},
    {74, 1, 5, "stepFine", Show::Hex, Index::Array},
    {80, 1, 1, "passSetting"},
    {81, 1, 1, "spitInterval"},
    {82, 1, 1, "speedLevel"},
    {83, 1, 1, "bidirectional"},
    {84, 1, 1, "cleanFlags", Show::Hex},
    {85, 1, 1, "byte85"},
    {87, 1, 1, "directionFlags", Show::Hex},
    {88, 1, 1, "suctionTime"},
    {90, 1, 1, "headSelect", Show::Hex},
    {91, 1, 1, "headConfig", Show::Hex},
    {96, 1, 1, "suctionTime2"},
    {97, 1, 1, "suctionTime3"},
    {101, 1, 1, "wipeDelay"},
    {102, 1, 1, "workTemperature"},
    {103, 1, 1, "temperatureValid"},
    {104, 1, 1, "suctionLevel"},
    {105, 1, 1, "suctionTime4"},
    {106, 1, 1, "deviceFlags", Show::Hex},
    {109, 1, 1, "featherLevel"},
    {116, 2, 1, "printStartPosition"},
    {120, 2, 1, "spitLength"},
    {124, 2, 1, "jetStartPoint"},
    {136, 2, 1, "word136"},
    {142, 2, 1, "machineCode", Show::Hex},
    {148, 2, 1, "mainBoardSerial"},
    {156, 1, 10, "driverIo", Show::Decimal, Index::Array},
    {166, 1, 1, "stationTop"},
    {167, 1, 1, "printSpitCount"},
    {168, 1, 1, "suctionStandard"},
    {169, 1, 1, "suctionCount"},
    {170, 1, 1, "temperatureSource"},
    {172, 1, 1, "suctionLevel2"},
    {173, 1, 1, "secondaryInkSpeed"},
    {174, 1, 1, "secondaryInkEnable", Show::Hex},
    {177, 1, 1, "startOffset"},
    {179, 1, 1, "headSpacing"},
    {182, 1, 1, "dryingDelay"},
    {183, 1, 1, "secondaryInkMaxTime"},
    {184, 1, 1, "cleanSpitCount"},
    {185, 1, 1, "bidirFine"},
    {192, 4, 1, "carriageTravel"},
    {197, 1, 1, "wiperDistance"},
    {198, 1, 1, "wiperSpeed"},
    {199, 1, 1, "moistureSpitCount"},
    {200, 1, 1, "unwindDelay"},
    {201, 1, 1, "takeUpDelay"},
    {202, 2, 1, "yPosition"},
    {214, 1, 1, "colourBarWidth"},
    {215, 1, 1, "colourBarMargin"},
    {216, 1, 1, "spitDelay"},
    {218, 1, 1, "idleSpit"},
    {219, 1, 1, "whiteInkRate"},
    {220, 1, 1, "unwindForce"},
    {226, 2, 1, "cleanArea"},
    {234, 1, 1, "suctionDepth"},
    {235, 1, 1, "wiperDepth"},
    {236, 1, 1, "panelFlags", Show::Hex},
    {237, 1, 1, "nozzleTestCount"},
    {238, 2, 1, "driverIoMask", Show::Hex},
    {242, 1, 1, "separationDelay"},
    {243, 1, 1, "pumpInterval"},
    {246, 2, 1, "headWidth"},
};

const Field* FieldAt(size_t offset) {
  for (const Field& f : kFields) {
    // The end is exclusive: headGapVertical covers 45 to 49, and 50 belongs to headGapForward.
    if (offset >= f.offset && offset < f.offset + size_t{f.width} * f.count) return &f;
  }
  return nullptr;
}

// The offset must be the first byte of the element. Widths other than 2 and 4 read a single byte.
uint32_t ValueAt(const uint8_t* block, size_t offset, size_t width) {
  if (width == 4) return GetU32(block + offset);
  if (width == 2) return GetU16(block + offset);
  return block[offset];
}

std::string Format(uint32_t value, size_t width, Show show) {
  // The longest texts have ten characters, "4294967295" or "0x" with eight digits, so the
  // terminator fits too.
  char text[16];
  if (show == Show::Hex) {
    // Two digits for each byte, with leading zeros: the value 1 is 0x01 in headConfig and 0x0001
    // in machineCode.
    std::snprintf(text, sizeof text, "0x%0*X", static_cast<int>(width * 2), value);
  } else {
    std::snprintf(text, sizeof text, "%u", value);
  }
  return text;
}

std::string ElementName(const Field& field, size_t element) {
  switch (field.index) {
    case Index::None:
      return field.name;
    case Index::Array:
      return std::string(field.name) + "[" + std::to_string(element) + "]";
    case Index::HeadRow:
      // Eight rows to a head, with rows counted from 1: element 13 gives "channelColour B N6".
      return std::string(field.name) + " " + static_cast<char>('A' + element / 8) + " N" +
             std::to_string(element % 8 + 1);
  }
  return field.name;
}

}  // namespace

std::vector<std::string> DescribeParameterChanges(const uint8_t before[kParameterBlockBytes],
                                                  const uint8_t after[kParameterBlockBytes]) {
  std::vector<std::string> lines;
  for (size_t offset = 0; offset < kParameterBlockBytes;) {
    const Field* field = FieldAt(offset);
    // The element holding this offset: a whole field element, or one unnamed byte.
    const size_t width = field ? field->width : 1;
    // Rounds down to the first byte of the element: offset 73 in stepValue (offset 72, width 2)
    // would give 72. The walk moves by whole elements, so with a table free of overlaps it already
    // stands there.
    const size_t start = field ? offset - (offset - field->offset) % width : offset;
    bool differs = false;
    // One differing byte is enough, and the element is then printed as a whole: cleanArea going
    // from 255 to 256 changes both bytes but gives one line.
    for (size_t i = start; i < start + width; ++i) differs |= before[i] != after[i];
    if (differs) {
      const Show show = field ? field->show : Show::Decimal;
      const std::string name = field ? ElementName(*field, (start - field->offset) / width)
                                     : "byte " + std::to_string(start);
      lines.push_back(name + ": " + Format(ValueAt(before, start, width), width, show) +
                      " \u2192 " + Format(ValueAt(after, start, width), width, show));
    }
    // Skipping the whole element keeps a wide value from being reported once for each of its
    // bytes.
    offset = start + width;
  }
  return lines;
}

}  // namespace velmora
