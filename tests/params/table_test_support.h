// Shared set-up of the table-file tests: a private home folder, the language, a fake printer and
// scripted message boxes and file choosers.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "params/fake_printer.h"
#include "params/printer_parameters.h"
#include "pipeline/print_job.h"
#include "platform/paths.h"
#include "support/scoped_env.h"
#include "support/temp_home.h"
#include "ui/scripted_ui.h"

namespace velmora::test {

// A file that cannot be opened gives an empty vector, not an error, because the iterator of a
// failed stream is at its end from the start.
inline std::vector<uint8_t> ReadWholeFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

inline void WriteWholeFile(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
}

inline void WriteText(const std::string& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
}

inline uint32_t LeU32(const std::vector<uint8_t>& b, size_t at) {
  // The top byte is widened to unsigned before its shift, since 0x80 << 24 does not fit the int it
  // would be promoted to. Nothing checks the range: `at + 3` must lie inside the vector.
  return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | static_cast<uint32_t>(b[at + 3]) << 24;
}

inline void PutLeU32(std::vector<uint8_t>& b, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = static_cast<uint8_t>(v >> (8 * i));
}

// A table file image holding `tables`, with magic and a correct checksum.
inline std::vector<uint8_t> TableImage(const std::map<size_t, PrinterParameters>& tables) {
  // Four bytes of magic, four of mask, then 32 slots of 252 bytes from offset 8 to 8072, where the
  // checksum takes the last four bytes. Slots without a table stay zero.
  std::vector<uint8_t> image(8076, 0);
  PutLeU32(image, 0, 0x20170323);
  uint32_t mask = 0;
  for (const auto& [index, block] : tables) {
    // The bit number is the slot number, so an index must stay below 32; a higher one would also
    // copy past the slots.
    mask |= 1u << index;
    std::memcpy(image.data() + 8 + 252 * index, block.raw, 252);
  }
  PutLeU32(image, 4, mask);
  uint32_t sum = 0;
  // The sum runs over 2018 words, which is 8072 bytes, and wraps at 32 bits. It covers the mask,
  // so the mask has to be stored first.
  for (size_t i = 0; i < 2018; ++i) sum += LeU32(image, 4 * i);
  PutLeU32(image, 8072, sum);
  return image;
}

// A block whose every byte depends on `seed`, with a given identity.
inline PrinterParameters PatternBlock(uint8_t seed, uint16_t serial = 4242) {
  PrinterParameters block{};
  // The value is cut to a byte: with seed 1, byte 19 is 248 and byte 20 is 261 - 256 = 5.
  for (size_t i = 0; i < 252; ++i) block.raw[i] = static_cast<uint8_t>(i * 13 + seed);
  // This follows the fill, which would otherwise overwrite the serial.
  block.setMainBoardSerial(serial);
  return block;
}

class TableFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(platform::MakeFolders(platform::TableFolder()), 0);
    job_ = std::make_unique<PrintJob>();
    ClearJob(*job_);
    printerBlock_ = PatternBlock(1);
    printer_.Load(printerBlock_);
  }

  static void UseEnglish() { setenv("LC_ALL", "C", 1); }
  static void UseChinese() { setenv("LC_ALL", "zh_CN.UTF-8", 1); }

  std::string TablePath(const std::string& name) const {
    return platform::TableFolder() + "/" + name;
  }

  std::vector<std::string> MessageTexts() const {
    std::vector<std::string> texts;
    for (const auto& m : ui_.Messages()) texts.push_back(m.text);
    return texts;
  }

  testing::TempHome home_{"params_tables"};
  testing::ScopedEnv lcAll_{"LC_ALL", "C"};  // English texts unless a test says otherwise
  ui::ScriptedUi ui_;
  FakePrinter printer_;
  // Built from `printer_`, so it is declared after it; members go in reverse order, and the
  // printer outlives the channel.
  ScopedParamChannel channel_{printer_};
  std::unique_ptr<PrintJob> job_;
  PrinterParameters printerBlock_{};
  PrinterParameters block_{};  // the program's in-memory block
};

}  // namespace velmora::test
