// The virtual machine's true mechanical state: where its reverse passes and its head B really
// print, how far its head leans and how far the paper really moves per motor step.
//
// A real printer does not correct anything: the host shifts the head data by the calibration
// values it uses, and the paper shows the difference between those values and the machine's
// true errors. The page rebuilt from the swaths follows that: each value set here replaces the
// one the rebuild would otherwise take (the calibration values of the printer's committed
// parameter block, or the line count of each swath header for the feed). So a host correction
// equal to the true error lines the pattern up; any other value leaves the visible misalignment.
// Nothing set (the default) keeps the page exactly as before: a machine whose errors are the
// calibration values in its parameter block.
//
// Plain data; the virtual printer copies it under its lock.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "vprinter/head_data_decoder.h"

namespace velmora::vprinter {

struct Mechanics {
  // Each offset is the correction the machine needs: the host value that lines the pattern up.
  // A host value d below it leaves reverse passes d pixels right of forward passes, head B d
  // pixels left of head A in forward passes and right in reverse passes, and head B d lines
  // below head A.
  // Reverse passes, per resolution index (270, 300, 360, 450 dpi), pixels.
  std::optional<uint16_t> reverseOffset[4];
  // Head B in forward and in reverse passes (pixels) and along the paper (lines).
  std::optional<uint16_t> headBForward;
  std::optional<uint16_t> headBReverse;
  std::optional<uint16_t> headBVertical;
  // Lean of the head: pixels each nozzle prints to the right per image line it lies below the
  // head's first nozzle (0 = upright).
  double headSkew = 0;
  // True paper advance per motor step in micrometres (0 = the advance each swath header states
  // in lines). The host's step value S assumes S / 512 micrometres.
  double feedMicronsPerStep = 0;
  // Nozzles that do not fire (clogged), each DeadNozzleKey(headB, row, nozzle); empty: all fire.
  std::vector<uint32_t> deadNozzles;

  bool Any() const;
};

// Puts the state into the geometry of a page rebuild (after DecoderGeometryFromPrinter).
void ApplyMechanics(const Mechanics& mechanics, DecoderGeometry& geometry);

// Command-line options of the state; `name` without the leading dashes. False with `why` set
// when the name is unknown or the value is not valid.
bool IsMechanicsOption(std::string_view name);
bool ApplyMechanicsOption(std::string_view name, std::string_view value, Mechanics& mechanics,
                          std::string* why);
// Help lines of those options.
const char* MechanicsOptionsHelp();

}  // namespace velmora::vprinter
