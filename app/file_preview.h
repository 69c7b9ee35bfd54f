// A small picture of a print file: its colour planes drawn in their ink colours from a bounded
// number of the file's own lines, so that the operator sees which file is chosen. Drawn on a
// thread of its own and written as a PNG into the state folder.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "pipeline/print_job.h"

namespace velmora {

// Serialises every use of the Parvex parser library, which keeps one reading for the whole
// process: the job thread, the translation thread, the preview and the resolution read. Any
// thread.
std::mutex& ZykReaderMutex();

// Largest side of a preview, pixels.
constexpr uint32_t kPreviewMaxSide = 160;
// Lines at the top of a Parvex file a preview covers (the library decodes in order, so a picture
// of the whole file would cost as much as reading it).
constexpr uint32_t kPreviewParvexLines = 2880;

struct PreviewImage {
  uint32_t width = 0;
  uint32_t height = 0;
  std::vector<uint8_t> rgb;  // width x height x 3
};

// Draws the planes of the print file at `path` (planes 0..3 black, cyan, magenta, yellow; the
// white plane is not drawn). False for a file that does not open or whose header is unusable,
// and as soon as `stop` is set. Raster files: at most kPreviewMaxSide lines sampled over the whole
// image; Parvex files: the first kPreviewParvexLines lines, only when the parser library is free.
// Any thread.
bool RenderPreview(const std::string& path, RipKind kind, const std::atomic<bool>& stop,
                   PreviewImage& out);

// Writes `image` as an 8-bit RGB PNG. Any thread.
bool WritePreviewPng(const PreviewImage& image, const std::string& path);

// One preview at a time on its own thread.
class FilePreview {
 public:
  using Done = std::function<void(const std::string& pngPath)>;

  FilePreview() = default;
  ~FilePreview();
  FilePreview(const FilePreview&) = delete;
  FilePreview& operator=(const FilePreview&) = delete;

  // Stops a running preview and starts one of `path`; `done` runs on the preview's thread with
  // the PNG written ("" when no picture could be drawn). GUI thread.
  void Start(const std::string& path, RipKind kind, Done done);
  // Asks the running preview to stop at its next line. Any thread.
  void RequestStop() { stop_ = true; }
  // Stops and waits for the running preview. GUI thread.
  void Join();
  // Waits for the running preview to finish its picture. GUI thread.
  void Wait();

 private:
  std::thread thread_;
  std::atomic<bool> stop_{false};
  unsigned serial_ = 0;  // GUI thread: alternates the file name so each picture is a new path
};

}  // namespace velmora
