/*
 * Draws a small RGB picture of a print file and writes it as a PNG on a worker thread.
 * FilePreview::Start ends the previous run, then the new thread calls RenderPreview, which picks
 * the raster or the Parvex reader, and WritePreviewPng. Both readers take the same path:
 * PreviewSize fixes the size, AddLine sums ink levels per column for each sampled line, and
 * PaintRow turns the sums into colours. The stop flag is polled once per preview row, and the
 * Parvex reader also needs the process-wide lock of ZykReaderMutex.
 */
#include "app/file_preview.h"

#include <png.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <memory>

#include "base/byte_order.h"
#include "pipeline/rip_readers.h"
#include "platform/paths.h"
#include "zykreader/include/zykreader.h"

namespace velmora {

namespace {

constexpr int kDrawnPlanes = 4;  // black, cyan, magenta, yellow

// Ink coverage of one preview pixel: the sum of the levels (0..3) of the source pixels of each
// plane, and how many source pixels it covers.
struct Cell {
  uint32_t sum[kDrawnPlanes] = {};
  uint32_t count = 0;
};

// The preview's size for an image of `width` x `lines` pixels at the given resolution.
void PreviewSize(uint32_t width, uint32_t lines, uint32_t xRes, uint32_t yRes, PreviewImage& out) {
  // Dividing pixels by resolution gives the physical size, so unequal resolutions do not distort
  // the picture: 2880 x 1440 pixels at 720 x 360 is 4 x 4, the scale is 40 and the result 160 x
  // 160.
  const double w = xRes ? static_cast<double>(width) / xRes : width;
  const double h = yRes ? static_cast<double>(lines) / yRes : lines;
  const double scale = kPreviewMaxSide / std::max({w, h, 1e-9});
  // A very narrow image still gets one column, and there are never more columns than source
  // pixels. `width` and `lines` must be at least 1, because std::clamp needs an upper bound that
  // is not below the lower one.
  out.width =
      std::clamp<uint32_t>(static_cast<uint32_t>(w * scale), 1, std::min(width, kPreviewMaxSide));
  out.height =
      std::clamp<uint32_t>(static_cast<uint32_t>(h * scale), 1, std::min(lines, kPreviewMaxSide));
}

// Adds one stored plane line (pixels of `bitsPerPixel` bits, leftmost in the top bits) to the
// preview row `cells`.
void AddLine(const uint8_t* line, uint32_t widthPixels, uint32_t bitsPerPixel, int plane,
             std::vector<Cell>& cells) {
  const uint32_t columns = static_cast<uint32_t>(cells.size());
  const uint32_t perByte = 8 / bitsPerPixel;
  for (uint32_t x = 0; x < widthPixels; ++x) {
    // The leftmost pixel sits in the top bits: at 2 bits per pixel, x = 5 is in byte 1 with shift
    // 8 - 2 * 2 = 4.
    const uint32_t shift = 8 - bitsPerPixel * (x % perByte + 1);
    uint32_t level = (line[x / perByte] >> shift) & ((1u << bitsPerPixel) - 1);
    // A 1-bit dot counts as level 3, so that both depths share the scale PaintRow divides by.
    if (bitsPerPixel == 1) level *= 3;
    // Pixel 500 of 1000 with 160 columns lands in column 80; the 64-bit product cannot overflow on
    // a wide line.
    Cell& cell = cells[static_cast<uint64_t>(x) * columns / widthPixels];
    cell.sum[plane] += level;
    // The planes cover the same pixels, so counting them on plane 0 alone is enough; counting on
    // each plane would thin the ink.
    if (plane == 0) ++cell.count;
  }
}

// Turns a row of cells into RGB: paper white, each ink taking away its share.
void PaintRow(const std::vector<Cell>& cells, uint32_t row, PreviewImage& out) {
  for (uint32_t c = 0; c < cells.size(); ++c) {
    const Cell& cell = cells[c];
    double cover[kDrawnPlanes] = {};
    for (int p = 0; p < kDrawnPlanes; ++p) {
      // Full ink is level 3 in each pixel: levels 3, 3, 0, 0 give 6 of 12, a cover of 0.5. A cell
      // without pixels stays paper white.
      cover[p] = cell.count ? std::min(1.0, cell.sum[p] / (3.0 * cell.count)) : 0;
    }
    // Black dims all three channels, while the other inks each take from one: black 0.5 with cyan
    // 1 gives 0, 127, 127.
    const double k = 1 - cover[0];
    uint8_t* px = &out.rgb[(static_cast<size_t>(row) * out.width + c) * 3];
    px[0] = static_cast<uint8_t>(255 * (1 - cover[1]) * k);
    px[1] = static_cast<uint8_t>(255 * (1 - cover[2]) * k);
    px[2] = static_cast<uint8_t>(255 * (1 - cover[3]) * k);
  }
}

bool RenderRaster(const std::string& path, RipKind kind, const std::atomic<bool>& stop,
                  PreviewImage& out) {
  std::unique_ptr<FILE, int (*)(FILE*)> f(std::fopen(path.c_str(), "rb"), std::fclose);
  if (!f) return false;
  uint8_t head[kRasterHeaderBytes];
  if (std::fread(head, 1, sizeof head, f.get()) != sizeof head) return false;
  const uint32_t xRes = GetU16(head + 4), yRes = GetU16(head + 8);
  const uint32_t fileRowBytes = GetU32(head + 12), lines = GetU32(head + 16);
  const uint32_t width = GetU32(head + 20), planes = head[28], bits = GetU32(head + 32);
  // AddLine is called below with 2 bits per pixel, so another depth is refused, and a zero width
  // or line count would break PreviewSize.
  if (bits != 2 || planes == 0 || planes > 8 || width == 0 || lines == 0 ||
      width > kReaderLineBufferBytes * 4) {
    return false;
  }
  const uint8_t format = kind == RipKind::Wasatch   ? kLineFormatWasatch
                         : kind == RipKind::Aicolor ? kLineFormatAicolor
                                                    : kLineFormatPhotoPrint;
  const uint64_t stored = StoredLineBytes(format, uint64_t{width} * 2, fileRowBytes);
  // The stored line must hold the whole width, or AddLine would read past the buffer: 10 pixels
  // need (20 + 7) / 8 = 3 bytes. The upper limit bounds the allocation.
  if (stored < (uint64_t{width} * 2 + 7) / 8 || stored > kReaderLineBufferBytes) return false;

  PreviewSize(width, lines, xRes, yRes, out);
  out.rgb.assign(size_t{out.width} * out.height * 3, 255);
  std::vector<uint8_t> line(stored);
  std::vector<Cell> cells(out.width);
  for (uint32_t row = 0; row < out.height; ++row) {
    if (stop) return false;
    const uint64_t y = uint64_t{row} * lines / out.height;
    // The planes of a line lie one after the other, so line y starts after y * planes stored
    // lines. fseek takes a long, which may be narrower than this offset.
    const uint64_t offset = kRasterHeaderBytes + y * planes * stored;
    if (offset > static_cast<uint64_t>(LONG_MAX) ||
        std::fseek(f.get(), static_cast<long>(offset), SEEK_SET) != 0) {
      return false;
    }
    std::fill(cells.begin(), cells.end(), Cell{});
    for (uint32_t p = 0; p < planes; ++p) {
      if (std::fread(line.data(), 1, stored, f.get()) != stored) return false;
      if (p < kDrawnPlanes) AddLine(line.data(), width, 2, static_cast<int>(p), cells);
    }
    PaintRow(cells, row, out);
  }
  return true;
}

bool RenderParvex(const std::string& path, const std::atomic<bool>& stop, PreviewImage& out) {
  // The library keeps one reading for the process: a job or a translation has the right of way.
  std::unique_lock lock(ZykReaderMutex(), std::try_to_lock);
  // Giving up rather than waiting also keeps FilePreview::Join short, since a thread blocked on
  // the lock could not see `stop`.
  if (!lock.owns_lock()) return false;
  if (InitFromFile(path.c_str()) == 0) return false;
  // Closes the reading on each return below. It is declared after the lock, so it is destroyed
  // first and the library is still held while it closes.
  struct Uninit {
    ~Uninit() { UninitFromFile(); }
  } uninit;
  int32_t lineBits = 0, lines = 0, bits = 0, xRes = 0, yRes = 0;
  GetInfo(&lineBits, &lines, &bits);
  GetResolution(&xRes, &yRes);
  const int32_t planes = GetJobColors();
  if ((bits != 1 && bits != 2) || lineBits <= 0 || lines <= 0 || planes <= 0 ||
      static_cast<uint32_t>(lineBits) / 8 > kReaderLineBufferBytes) {
    return false;
  }
  const uint32_t width = static_cast<uint32_t>(lineBits) / static_cast<uint32_t>(bits);
  const uint32_t covered = std::min<uint32_t>(static_cast<uint32_t>(lines), kPreviewParvexLines);
  PreviewSize(width, covered, static_cast<uint32_t>(std::max(xRes, 0)),
              static_cast<uint32_t>(std::max(yRes, 0)), out);
  out.rgb.assign(size_t{out.width} * out.height * 3, 255);
  const int32_t lineBytes = lineBits / 8;
  std::vector<uint8_t> line(static_cast<size_t>(lineBytes));
  std::vector<Cell> cells(out.width);
  for (uint32_t row = 0; row < out.height; ++row) {
    if (stop) return false;
    // The line numbers never go backwards, which suits a library that decodes in order: 2880 lines
    // on 160 rows are read 18 apart.
    const auto y = static_cast<int32_t>(uint64_t{row} * covered / out.height);
    std::fill(cells.begin(), cells.end(), Cell{});
    for (int32_t p = 0; p < planes; ++p) {
      if (!GetImageByLine(line.data(), p, y, lineBytes)) return false;
      if (p < kDrawnPlanes) AddLine(line.data(), width, static_cast<uint32_t>(bits), p, cells);
    }
    PaintRow(cells, row, out);
  }
  return true;
}

}  // namespace

std::mutex& ZykReaderMutex() {
  // A function-local static is initialised once, even when several threads make the first call
  // together.
  static std::mutex mutex;
  return mutex;
}

bool RenderPreview(const std::string& path, RipKind kind, const std::atomic<bool>& stop,
                   PreviewImage& out) {
  out = {};
  const bool ok =
      kind == RipKind::Parvex ? RenderParvex(path, stop, out) : RenderRaster(path, kind, stop, out);
  // A stopped or failed reader can leave a partly painted picture, so the caller gets a complete
  // one or an empty one.
  if (!ok) out = {};
  return ok;
}

bool WritePreviewPng(const PreviewImage& image, const std::string& path) {
  if (image.width == 0 || image.height == 0 ||
      image.rgb.size() != size_t{image.width} * image.height * 3) {
    return false;
  }
  std::unique_ptr<FILE, int (*)(FILE*)> f(std::fopen(path.c_str(), "wb"), std::fclose);
  if (!f) return false;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  if (png == nullptr) return false;
  png_infop info = png_create_info_struct(png);
  // libpng reports an error by jumping back here with a non-zero value, so later failures also
  // reach this clean-up. Create no object with a destructor after this point: the jump would skip
  // it.
  if (info == nullptr || setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, info ? &info : nullptr);
    return false;
  }
  png_init_io(png, f.get());
  png_set_IHDR(png, info, image.width, image.height, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  for (uint32_t y = 0; y < image.height; ++y) {
    png_write_row(png, image.rgb.data() + size_t{y} * image.width * 3);
  }
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  // Buffered bytes may fail only when they are written out, so a full disk is noticed here instead
  // of being lost in fclose.
  return std::fflush(f.get()) == 0;
}

FilePreview::~FilePreview() {
  Join();
}

void FilePreview::Join() {
  // The flag goes up before the wait; the other way round the caller would wait for the whole
  // picture.
  stop_ = true;
  Wait();
}

void FilePreview::Wait() {
  if (thread_.joinable()) thread_.join();
}

void FilePreview::Start(const std::string& path, RipKind kind, Done done) {
  // The old thread must be gone before the flag is lowered, because it polls the same flag and
  // would otherwise carry on.
  Join();
  stop_ = false;
  const std::string png =
      platform::StateFolder() + "/preview-" + std::to_string(serial_++ % 2) + ".png";
  thread_ = std::thread([this, path, kind, png, done = std::move(done)] {
    PreviewImage image;
    bool ok = RenderPreview(path, kind, stop_, image);
    if (ok) ok = platform::MakeFolders(platform::StateFolder()) == 0 && WritePreviewPng(image, png);
    // `done` runs on this thread, so it must not call Start, Join or Wait, which would make the
    // thread join itself. A run seen as stopped reports nothing.
    if (!stop_ && done) done(ok ? png : std::string());
  });
}

}  // namespace velmora
