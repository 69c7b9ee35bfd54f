/*
 * Runs a print callback against an in-process virtual printer and returns the page that printer
 * rebuilt. The constructor changes process-wide state (the home folder variable, the active link
 * and the image noise seed) and the destructor undoes it, so the studio has to stay alive for as
 * long as its prints run. Each print sets the mechanics and crop first, then runs the callback,
 * and looks for a page only once no message was shown.
 */
#include "tools/calibration_pictures/picture_studio.h"

#include <stdlib.h>

#include <filesystem>
#include <stdexcept>
#include <system_error>

#include "calibration/test_images.h"
#include "pipeline/job_link.h"

namespace velmora::pictures {

namespace {

// A fresh folder for the logs and settings of the prints; VELMORA_HOME points at it.
std::string MakeHome() {
  std::string path = (std::filesystem::temp_directory_path() / "velmora-pictures-XXXXXX").string();
  // mkdtemp replaces the six X's inside the string itself, so the returned path is the real folder
  // name.
  if (mkdtemp(path.data()) == nullptr) throw std::runtime_error("cannot create " + path);
  return path;
}

// The noise of the test images: fixed, so the same prints give the same pictures.
constexpr uint32_t kNoiseSeed = 20261218;

vprinter::VirtualPrinterConfig StudioConfig() {
  vprinter::VirtualPrinterConfig config;
  config.keptPages = 1;  // only the latest page: the pages of wide patterns are large
  return config;
}

}  // namespace

PictureStudio::PictureStudio() : home_(MakeHome()), printer_(StudioConfig()) {
  // Copied before setenv below, which may invalidate the pointer from getenv; the flag tells a
  // variable that was unset from one that was set but empty.
  if (const char* old = getenv("VELMORA_HOME")) {
    oldHome_ = old;
    hadHome_ = true;
  }
  setenv("VELMORA_HOME", home_.c_str(), 1);
  SetActiveLink(&link_);
  SetImageNoiseSeed(kNoiseSeed);
}

PictureStudio::~PictureStudio() {
  SetImageNoiseSeed(0);
  SetActiveLink(nullptr);
  if (hadHome_) {
    setenv("VELMORA_HOME", oldHome_.c_str(), 1);
  } else {
    unsetenv("VELMORA_HOME");
  }
  // With the error code a failed removal is ignored; an exception leaving the destructor would end
  // the program.
  std::error_code ec;
  std::filesystem::remove_all(home_, ec);
}

void PictureStudio::MakeTwoHeadMachine() {
  vprinter::ParameterBlock raw = printer_.Parameters();
  PrinterParameters p{};
  std::copy(raw.begin(), raw.end(), p.raw);
  p.setHeadSelect(kHeadA | kHeadB);
  p.setHeadConfig(0x01);
  std::copy(std::begin(p.raw), std::end(p.raw), raw.begin());
  printer_.SetParameters(raw);
}

std::shared_ptr<const HeadDataDecoder> PictureStudio::Print(
    const vprinter::Mechanics& mechanics, uint32_t pixels, uint32_t lines,
    const std::function<bool(PrintJob&, PrinterParameters&)>& print, std::string* why) {
  printer_.SetMechanics(mechanics);
  printer_.SetPageCrop(pixels, lines);
  // Drops the messages of earlier prints, so the count checked below belongs to this print alone.
  ui_.ClearRecords();
  if (!print(CurrentJob(), CurrentParameters())) {
    *why = "the print did not run (no parameter block)";
    return nullptr;
  }
  if (ui_.MessageCount() != 0) {
    *why = "the print showed \"" + ui_.Messages()[0].text + "\"";
    return nullptr;
  }
  const auto reports = printer_.Reports();
  auto page = reports.empty() ? nullptr : printer_.Page(reports.back().jobNumber);
  if (!page) *why = "the printer rebuilt no page";
  return page;
}

}  // namespace velmora::pictures
