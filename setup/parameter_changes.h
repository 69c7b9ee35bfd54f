// What a save by difference will change, told field by field for the operator to review.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "params/printer_parameters.h"

namespace velmora {

// One line per field of the parameter block whose bytes differ between `before` and `after`,
// in the order of the block: "name: old → new". A field of several bytes is one line with its
// whole values; flag bytes and board codes are shown in hexadecimal; a byte that no field names
// is "byte N". Empty when the two blocks are equal. Any thread.
std::vector<std::string> DescribeParameterChanges(const uint8_t before[kParameterBlockBytes],
                                                  const uint8_t after[kParameterBlockBytes]);

}  // namespace velmora
