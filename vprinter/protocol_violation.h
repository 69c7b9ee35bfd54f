// A fault the virtual printer found in what the host sent: a broken frame, a wrong field, a
// message out of order. The printer records every one and goes on where it can.
#pragma once

#include <string>

namespace velmora::vprinter {

struct Violation {
  std::string kind;    // short stable name, e.g. "frame-sync", "swath-number-order"
  std::string detail;  // what was seen, for people
};

}  // namespace velmora::vprinter
