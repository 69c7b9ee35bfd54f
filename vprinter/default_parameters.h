// The parameter block the virtual printer starts with: read from a .DAT file (one raw 252-byte
// block) or the built-in block of a plausible single-head machine.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "params/printer_parameters.h"

namespace velmora::vprinter {

using ParameterBlock = std::array<uint8_t, kParameterBlockBytes>;

// A one-head Dx5 machine (head A only, colour rows K C M Y Y M C K) with 1800 mm of carriage
// travel, speed level 10, printing in both directions, no feathering, no flash spitting, and a
// non-zero feed calibration, so that the host's print base setup accepts jobs at 270, 300, 360
// and 450 dpi across and 600, 1200, 1800 and 2400 dpi along the paper.
ParameterBlock DefaultParameterBlock();

// Reads a .DAT parameter file: exactly 252 bytes. False (and a reason in `why`) for a missing
// file or one of another size; `block` is unchanged then.
bool LoadParameterFile(const std::string& path, ParameterBlock& block, std::string* why = nullptr);

// Writes the block as a .DAT file (252 raw bytes). False when the file cannot be written.
bool SaveParameterFile(const std::string& path, const ParameterBlock& block);

}  // namespace velmora::vprinter
