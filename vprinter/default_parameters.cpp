#include "vprinter/default_parameters.h"

#include <cstdio>
#include <fstream>
#include <iterator>
#include <vector>

namespace velmora::vprinter {

ParameterBlock DefaultParameterBlock() {
  PrinterParameters p{};
  p.setMainBoardVersion(103);
  p.setCarriageBoardVersion(12);
  p.setCarriageBoardCode(0x0C21);
  p.setMainBoardCode(0x5A07);
  p.setCarriageBoardSerial(311);
  p.setStatusByte(0);
  // Head A: rows 0..3 black, cyan, magenta, yellow, mirrored on rows 7..4 (a colour prints with
  // rows r and 7 - r). Head B's rows carry white.
  const uint8_t headA[8] = {3, 0, 1, 2, 2, 1, 0, 3};
  for (size_t row = 0; row < 8; ++row) {
    p.setChannelColour(0, row, headA[row]);
    p.setChannelColour(1, row, 4);
  }
  p.SetU16(72, 1000);  // feed calibration: about 21.7 motor steps per line at 600 dpi
  p.SetByte(80, 4);    // pass setting
  p.SetByte(81, 0);    // no flash spitting
  p.SetByte(82, 10);   // speed level 10: the full carriage speed of the resolution
  p.SetByte(83, 1);    // bidirectional
  p.SetByte(90, kHeadA);
  p.SetByte(91, 0x00);  // one head, type Dx5
  p.SetByte(102, 38);   // working temperature, from the main board sensor
  p.SetByte(103, 255);
  p.SetByte(170, 1);
  p.SetByte(109, 0);      // no feathering
  p.SetU16(116, 265);     // print start position: 20 mm past the base offset
  p.SetU16(120, 20);      // spit length
  p.SetU16(124, 80);      // jetting start point, mm
  p.SetU16(142, 0x0A31);  // machine code
  p.SetU16(148, 2417);    // main board serial
  p.SetByte(177, 10);     // start offset, 1/60 inch
  p.SetByte(179, 0);      // head spacing
  p.SetU32(192, 42519);   // carriage travel: 1800 mm in 1/600 inch
  p.SetByte(219, 100);    // white ink rate
  p.SetU16(246, 54);      // head width, mm
  ParameterBlock block;
  std::copy(std::begin(p.raw), std::end(p.raw), block.begin());
  return block;
}

bool LoadParameterFile(const std::string& path, ParameterBlock& block, std::string* why) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    if (why) *why = "cannot open " + path;
    return false;
  }
  std::vector<uint8_t> bytes;
  char c;
  while (bytes.size() <= kParameterBlockBytes && in.get(c))
    bytes.push_back(static_cast<uint8_t>(c));
  if (bytes.size() != kParameterBlockBytes) {
    if (why) *why = path + " is not a 252-byte parameter block";
    return false;
  }
  std::copy(bytes.begin(), bytes.end(), block.begin());
  return true;
}

bool SaveParameterFile(const std::string& path, const ParameterBlock& block) {
  const std::string temp = path + ".tmp";
  {
    std::ofstream out(temp, std::ios::binary | std::ios::trunc);
    if (!out) return false;
    out.write(reinterpret_cast<const char*>(block.data()),
              static_cast<std::streamsize>(block.size()));
    if (!out) return false;
  }
  return std::rename(temp.c_str(), path.c_str()) == 0;
}

}  // namespace velmora::vprinter
