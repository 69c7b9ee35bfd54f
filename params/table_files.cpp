/*
 * Moves a printer's parameter block between the device and files, in both directions. Export reads
 * the block from the printer, merges it into an in-memory image of the chosen file and replaces
 * that file as a whole. Import picks a reader by the file's extension; the three readers check
 * their own formats and then meet in ApplyBlock, which loads the block and saves the differences
 * to the printer. The caller's block and job objects are passed through all these steps, so the
 * printer is read before anything is merged or compared.
 */
#include "params/table_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <vector>

#include "base/byte_order.h"
#include "params/param_messages.h"
#include "params/table_format.h"
#include "platform/locale.h"
#include "platform/paths.h"
#include "platform/replace_file.h"
#include "ui/ui_services.h"

namespace velmora {

namespace {

constexpr const char* kCaption = "TIP";
constexpr size_t kTextFileReadLimit = 1024;

std::string Format(const char* format, ...) __attribute__((format(printf, 1, 2)));
// Runs vsnprintf twice: once without a buffer to measure, once to write. The first pass uses up
// `args`, so the second needs its own copy. A formatting error or an empty result gives an empty
// string.
std::string Format(const char* format, ...) {
  va_list args;
  va_start(args, format);
  va_list again;
  va_copy(again, args);
  const int n = std::vsnprintf(nullptr, 0, format, args);
  va_end(args);
  std::string text;
  if (n > 0) {
    // One byte more than the text, because vsnprintf also writes a terminating NUL; the last
    // resize cuts it off again.
    text.resize(static_cast<size_t>(n) + 1);
    std::vsnprintf(text.data(), text.size(), format, again);
    text.resize(static_cast<size_t>(n));
  }
  va_end(again);
  return text;
}

ui::Answer Tell(const void* owner, const std::string& text, ui::Buttons buttons = ui::Buttons::Ok) {
  ui::MessageBoxRequest request;
  request.owner = owner;
  request.text = text;
  request.caption = kCaption;
  request.buttons = buttons;
  request.icon = ui::Icon::Information;
  return ui::Ui().ShowMessage(request);
}

// Only an explicit Yes counts; every other answer is taken as a refusal.
bool Ask(const void* owner, const std::string& text) {
  return Tell(owner, text, ui::Buttons::YesNo) == ui::Answer::Yes;
}

void TellSizeMismatch(const void* owner, long count, size_t expected) {
  if (platform::IsChineseUi()) {
    Tell(owner, Format("文件数据大小(%ld)与参数表大小(%zu)不符, 请注意检查", count, expected));
  } else {
    Tell(owner, Format("The file's size(%ld) isn't valid for this machine!", count));
  }
}

std::string FileNamePart(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Writes `data` as the whole file at `path`; the old file survives any failed or short write and
// no temporary file is left behind.
bool ReplaceFile(const std::string& path, const uint8_t* data, size_t length) {
  return platform::ReplaceFileContents(path, data, length);
}

ui::FileChooserRequest ExportChooser(uint16_t serial) {
  const bool chinese = platform::IsChineseUi();
  ui::FileChooserRequest request;
  request.title = "选择保存文件位置```";
  if (chinese) {
    request.filters = {{"参数列表文件(*.lsd)", "*.lsd"}, {"所有文件(*.*)", "*.*"}};
  } else {
    request.filters = {{"ParametreTable(*.lsd)", "*.lsd"}, {"All Files(*.*)", "*.*"}};
  }
  request.startFolder = platform::TableFolder();
  request.proposedName = TableFileName(serial);
  return request;
}

// The last filter admits any name, so the chosen extension may be none of those listed;
// TableFileKindOf then treats the file as a table file.
ui::FileChooserRequest ImportChooser() {
  const bool chinese = platform::IsChineseUi();
  ui::FileChooserRequest request;
  request.title = "选择文件```";
  if (chinese) {
    request.filters = {{"参数列表文件(*.lsd)", "*.lsd"},
                       {"数据文件(*.dat)", "*.dat"},
                       {"文本文件(*.txt)", "*.txt"},
                       {"所有文件(*.*)", "*.*"}};
  } else {
    request.filters = {{"ParametreTable(*.lsd)", "*.lsd"},
                       {"Data files(*.dat)", "*.dat"},
                       {"Text files(*.txt)", "*.txt"},
                       {"All Files(*.*)", "*.*"}};
  }
  request.startFolder = platform::TableFolder();
  return request;
}

// Loads `fileBlock` (keeping the printer's identity bytes), writes the differences to the
// printer and tells the outcome. True in every case: the save step was reached.
bool ApplyBlock(const void* owner, const uint8_t fileBlock[kParameterBlockBytes],
                PrinterParameters& block, JobParameterFields& job,
                const RefreshTitleFn& refreshTitle) {
  uint32_t count = 0;
  uint8_t snapshot[kParameterBlockBytes];
  // The snapshot must be taken before the load: it is the state the save compares against, and
  // taken afterwards it would already hold the file's values.
  CopyParametersOut(block, snapshot);
  LoadParametersKeepIdentity(block, fileBlock);
  const uint8_t result = SaveParametersByDifference(block, snapshot, count, job);
  if (result == kSaveFailed) {
    Tell(owner, ParamMessageText(ParamMessage::SnapFail));
  } else {
    if (result == kSaveNoChange) Tell(owner, ParamMessageText(ParamMessage::NoChange));
    Tell(owner, Format("%s Num:%u", ParamMessageText(ParamMessage::ImportSuccess), count));
  }
  // Runs after a failed save too. The test is needed because the callback defaults to nullptr, and
  // calling an empty std::function throws.
  if (refreshTitle) refreshTitle();
  return true;
}

// Checks run from cheap to specific: size, magic, checksum, then the mask bit of the wanted table.
// The caller must have checked that `index` is below kTableSlots, since it is used as a shift
// count and to find the table's offset. `path` opens the file, while `shownPath` only appears in
// messages.
bool ImportTableFile(const void* owner, size_t index, const std::string& path,
                     const std::string& shownPath, PrinterParameters& block,
                     JobParameterFields& job, const RefreshTitleFn& refreshTitle) {
  const bool chinese = platform::IsChineseUi();
  std::vector<uint8_t> image(kTableFileBytes, 0);
  const size_t got = ReadFilePrefix(image.data(), image.size(), path);
  if (got < kTableFileBytes) {
    TellSizeMismatch(owner, static_cast<long>(got), kTableFileBytes);
    return false;
  }
  if (GetU32(image.data()) != kTableMagic) {
    Tell(owner, chinese ? Format("参数表(%s)格式不可识别.", shownPath.c_str())
                        : Format("The file(%s) format is invalid!", shownPath.c_str()));
    return false;
  }
  if (TableChecksum(image.data(), kTableFileBytes) != GetU32(image.data() + kTableChecksumOffset)) {
    Tell(owner, chinese ? Format("参数表(%s)数据不可识别.", shownPath.c_str())
                        : Format("The file(%s) data is invalid!", shownPath.c_str()));
    return false;
  }
  // The mask has one bit per table: index 3 tests 0x8. It is read only after the checksum has
  // matched.
  const uint32_t mask = GetU32(image.data() + kTableMaskOffset);
  if (!(mask & (1u << index))) {
    Tell(owner, chinese ? Format("文件(%s)中找不到指定参数表(%zu)!", shownPath.c_str(), index)
                        : Format("The file(%s) can't find the INDEX(%zu) table!", shownPath.c_str(),
                                 index));
    return false;
  }
  return ApplyBlock(owner, image.data() + TableOffset(index), block, job, refreshTitle);
}

}  // namespace

size_t ReadFilePrefix(uint8_t* buffer, size_t count, const std::string& path) {
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (!file) return 0;
  size_t got = 0;
  // fread may deliver less than asked, so the loop goes on until the buffer is full or nothing
  // more comes. End of file and a read error both end it, and callers see either one as a count
  // that is too small.
  while (got < count) {
    const size_t n = std::fread(buffer + got, 1, count - got, file);
    if (n == 0) break;
    got += n;
  }
  std::fclose(file);
  return got;
}

bool ExportParameterTable(const void* owner, size_t index, PrinterParameters& block,
                          JobParameterFields& job) {
  // Keeps the shift `1u << index` and the table offset within range further down.
  if (index >= kTableSlots) return false;
  if (!ReadParameters(block, job)) {
    Tell(owner, ParamMessageText(ParamMessage::SnapFail));
    return false;
  }
  platform::MakeFolders(platform::TableFolder());
  const std::optional<std::string> chosen =
      ui::Ui().ChooseSaveFile(ExportChooser(block.mainBoardSerial()));
  if (!chosen || chosen->empty()) return false;

  // The name as written: a file name without any '.' gets the table extension. The file whose
  // tables are kept is the one that is written.
  std::string path = *chosen;
  // Only the last path component is searched, so a dot in a folder name doesn't count: "/a.b/list"
  // becomes "/a.b/list.lsd", while "/a/list.dat" stays as it is.
  if (FileNamePart(path).find('.') == std::string::npos) path += ".lsd";

  // Starting from zeros gives a new file an empty mask, so no replace question comes up and only
  // the exported table is marked present.
  std::vector<uint8_t> image(kTableFileBytes, 0);
  if (platform::FileExists(path) &&
      ReadFilePrefix(image.data(), image.size(), path) < kTableFileBytes) {
    // A short read has already put part of the old file into the image; clearing it keeps those
    // bytes out of the new file.
    std::fill(image.begin(), image.end(), 0);
  }

  uint32_t mask = GetU32(image.data() + kTableMaskOffset);
  const uint32_t bit = 1u << index;
  if (mask & bit) {
    const std::string question = platform::IsChineseUi()
                                     ? Format("参数表(%zu)已经存在,替换它?", index)
                                     : Format("Paper type(%zu) already exist, replace?", index);
    // Nothing has been written yet, so a refusal leaves the file untouched.
    if (!Ask(owner, question)) return false;
  }
  mask |= bit;
  PutU32(image.data(), kTableMagic);
  PutU32(image.data() + kTableMaskOffset, mask);
  CopyParametersOut(block, image.data() + TableOffset(index));
  // Must come last: the sum covers the image as it will be written, so a later change to magic,
  // mask or table would make the import reject the file.
  PutU32(image.data() + kTableChecksumOffset, TableChecksum(image.data(), kTableFileBytes));

  if (!ReplaceFile(path, image.data(), image.size())) return false;

  const std::string list = PresentTableList(mask);
  Tell(owner, platform::IsChineseUi()
                  ? Format("导出文件: %s, 保存有效参数表(%s)!", path.c_str(), list.c_str())
                  : Format("Export file:%s, Table(%s) save!", path.c_str(), list.c_str()));
  return true;
}

bool ImportParameterTable(const void* owner, size_t index, PrinterParameters& block,
                          JobParameterFields& job, const RefreshTitleFn& refreshTitle) {
  if (index >= kTableSlots) return false;
  // The question is asked only when the printer read fails; a Yes continues with whatever `block`
  // holds at that point.
  if (!ReadParameters(block, job) && !Ask(owner, "打印机未连接,继续导入?")) return false;
  const std::optional<std::string> chosen = ui::Ui().ChooseOpenFile(ImportChooser());
  if (!chosen || chosen->empty()) return false;

  switch (TableFileKindOf(*chosen)) {
    case TableFileKind::Text:
      return ImportTextFile(owner, *chosen, block, job, refreshTitle);
    case TableFileKind::Data:
      return ImportDataFile(owner, *chosen, block, job, refreshTitle);
    case TableFileKind::Table:
      break;
  }
  // The upper-case path is for messages only; the file is opened by the name as chosen, since file
  // names can be case-sensitive.
  return ImportTableFile(owner, index, *chosen, UpperCasePath(*chosen), block, job, refreshTitle);
}

// A data file is the bare block from its first byte, without magic or mask, so its length decides.
// Bytes beyond kParameterBlockBytes are ignored.
bool ImportDataFile(const void* owner, const std::string& path, PrinterParameters& block,
                    JobParameterFields& job, const RefreshTitleFn& refreshTitle) {
  uint8_t fileBlock[kParameterBlockBytes] = {};
  const size_t got = ReadFilePrefix(fileBlock, sizeof fileBlock, path);
  if (got < kParameterBlockBytes) {
    TellSizeMismatch(owner, static_cast<long>(got), kParameterBlockBytes);
    return false;
  }
  return ApplyBlock(owner, fileBlock, block, job, refreshTitle);
}

bool ImportTextFile(const void* owner, const std::string& path, PrinterParameters& block,
                    JobParameterFields& job, const RefreshTitleFn& refreshTitle) {
  std::FILE* file = std::fopen(path.c_str(), "r");
  if (!file) return false;
  // The marker and all digits must lie within this first part of the file; text after it is not
  // seen.
  char text[kTextFileReadLimit];
  const size_t length = std::fread(text, 1, sizeof text, file);
  std::fclose(file);

  const TextTableBytes decoded = DecodeTextTable(std::string_view(text, length));
  if (!decoded.markerFound) return false;
  // Three leading bytes come before the block: the key start and the two-byte sum. The arithmetic
  // is signed so that a tiny file gives a negative size, such as 1 - 3 = -2, instead of wrapping
  // to a huge one.
  const long dataBytes = static_cast<long>(decoded.count) - 3;
  if (dataBytes < static_cast<long>(kParameterBlockBytes)) {
    Tell(owner, Format("文件数据大小(%ld)与参数表大小(%zu)不符, 请注意检查", dataBytes,
                       kParameterBlockBytes));
    return false;
  }
  uint8_t fileBlock[kParameterBlockBytes];
  // `fileBlock` has no initial value and may be used only after this call returns true.
  if (!UnscrambleTextTable(decoded, fileBlock)) {
    const std::string shown = UpperCasePath(path);
    Tell(owner, platform::IsChineseUi() ? Format("参数表(%s)数据不可识别.", shown.c_str())
                                        : Format("The file(%s) data is invalid!", shown.c_str()));
    return false;
  }
  return ApplyBlock(owner, fileBlock, block, job, refreshTitle);
}

}  // namespace velmora
