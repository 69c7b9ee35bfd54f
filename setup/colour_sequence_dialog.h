// The ink of every nozzle row of heads A and B (PrinterParameters.channelColour, bytes 9..24).
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "params/printer_parameters.h"
#include "pipeline/print_job.h"
#include "ui/dialog.h"

namespace velmora {

// Colour codes: the selection index of each row's list.
constexpr uint8_t kColourCyan = 0;
constexpr uint8_t kColourMagenta = 1;
constexpr uint8_t kColourYellow = 2;
constexpr uint8_t kColourBlack = 3;
constexpr uint8_t kColourNone = 4;
constexpr int kColourCodes = 5;

// Shown for a head whose eight codes are all 0: C, M, Y, K, K, Y, M, C.
constexpr std::array<uint8_t, 8> kDefaultRowColours = {0, 1, 2, 3, 3, 2, 1, 0};

// The list texts by code in the interface's language (code 4: empty). Any thread.
std::vector<std::string> ColourNames(bool chinese);

// GUI thread, while no job runs; it reads and saves `block` through `job`'s device.
class ColourSequenceDialog final : public ui::Dialog {
 public:
  ColourSequenceDialog(PrinterParameters& block, PrintJob& job);

 protected:
  void OnInit() override;
  void OnCommand(int id, ui::Notify code) override;

 private:
  void Save();

  PrinterParameters& block_;
  PrintJob& job_;
};

}  // namespace velmora
