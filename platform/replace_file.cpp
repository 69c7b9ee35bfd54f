/*
 * Replaces a file by writing the new bytes under another identity in the same folder and renaming
 * that over the target, so a reader opening the path meets either the old or the new contents.
 * ReplaceFileContents clears leftovers, picks the mode, then tries an unnamed file and falls back
 * to mkstemp. A six-character suffix ties the parts together: RandomSuffix and mkstemp produce it,
 * and IsTemporaryOf recognises it. The clearing step deletes whatever matches, which is why a
 * second writer of the same path could lose its temporary file midway.
 */
#include "platform/replace_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <random>

namespace velmora::platform {

namespace {

// Must equal the number of X's in the mkstemp template below, or leftovers of that branch would
// not be recognised.
constexpr size_t kSuffixChars = 6;

std::string FolderOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  // A file directly under the root, such as "/a", needs "/" here, since the text before its slash
  // is empty.
  return slash == 0 ? "/" : path.substr(0, slash);
}

std::string NameOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

bool SuffixIsTemporary(const std::string& entry, size_t from) {
  if (entry.size() != from + kSuffixChars) return false;
  for (size_t i = from; i < entry.size(); ++i) {
    const char c = entry[i];
    const bool alnum = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    if (!alnum) return false;
  }
  return true;
}

void RemoveStaleTemporaries(const std::string& folder, const std::string& name) {
  DIR* dir = opendir(folder.c_str());
  if (dir == nullptr) return;
  while (const dirent* e = readdir(dir)) {
    const std::string entry = e->d_name;
    if (IsTemporaryOf(entry, name)) unlink((folder + "/" + entry).c_str());
  }
  closedir(dir);
}

bool WriteAll(int fd, const void* data, size_t length) {
  const auto* p = static_cast<const unsigned char*>(data);
  size_t written = 0;
  while (written < length) {
    // write may take fewer bytes than asked, so the loop continues from where it stopped; a call
    // interrupted by a signal is repeated.
    const ssize_t n = write(fd, p + written, length - written);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    written += static_cast<size_t>(n);
  }
  return true;
}

std::string RandomSuffix() {
  static const char kChars[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  thread_local std::mt19937 random{std::random_device{}()};
  // sizeof counts the terminating zero, so the last valid index is sizeof - 2: 62 characters,
  // indexes 0 to 61.
  std::uniform_int_distribution<size_t> pick(0, sizeof kChars - 2);
  std::string s(kSuffixChars, 'x');
  for (char& c : s) c = kChars[pick(random)];
  return s;
}

// Writes, syncs and sets the mode of the open file `fd`; closes it.
bool Fill(int fd, const void* data, size_t length, mode_t mode) {
  bool ok = WriteAll(fd, data, length) && fsync(fd) == 0 && fchmod(fd, mode) == 0;
  // close can report a write error that came late, so its result counts towards success; it runs
  // even after an earlier step failed.
  if (close(fd) != 0) ok = false;
  return ok;
}

}  // namespace

bool IsTemporaryOf(const std::string& entry, const std::string& name) {
  const std::string hidden = "." + name + ".";
  if (entry.compare(0, hidden.size(), hidden) == 0 && SuffixIsTemporary(entry, hidden.size())) {
    return true;
  }
  const std::string older = name + ".";
  return entry.compare(0, older.size(), older) == 0 && SuffixIsTemporary(entry, older.size());
}

bool ReplaceFileContents(const std::string& path, const void* data, size_t length, mode_t newMode) {
  const std::string folder = FolderOf(path);
  const std::string name = NameOf(path);
  // A path that is empty or ends in a slash names no file.
  if (name.empty()) return false;
  RemoveStaleTemporaries(folder, name);
  struct stat old {};
  // The mask drops the file type and keeps the permission bits with setuid, setgid and sticky. The
  // mode is applied later with fchmod, which the umask does not alter.
  const mode_t mode = stat(path.c_str(), &old) == 0 ? (old.st_mode & 07777) : newMode;

  const int unnamed = open(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
  if (unnamed >= 0) {
    // Until it is linked in, the file has no name: a kill leaves nothing behind.
    const std::string fdPath = "/proc/self/fd/" + std::to_string(unnamed);
    // The sync comes before the rename, so that after a crash the target's name does not lead to
    // data that never reached the disk.
    const bool filled =
        WriteAll(unnamed, data, length) && fsync(unnamed) == 0 && fchmod(unnamed, mode) == 0;
    bool ok = false;
    if (filled) {
      for (int attempt = 0; attempt < 16 && !ok; ++attempt) {
        const std::string temp = folder + "/." + name + "." + RandomSuffix();
        // linkat never overwrites: a name already taken gives EEXIST and a new suffix is drawn, up
        // to 16 times, while another error ends the loop. Following the /proc link reaches the
        // open file without the capability that linking by bare descriptor needs.
        if (linkat(AT_FDCWD, fdPath.c_str(), AT_FDCWD, temp.c_str(), AT_SYMLINK_FOLLOW) == 0) {
          ok = std::rename(temp.c_str(), path.c_str()) == 0;
          if (!ok) unlink(temp.c_str());
          break;
        }
        if (errno != EEXIST) break;
      }
    }
    close(unnamed);
    return ok;
  }
  // errno still comes from the O_TMPFILE open. These three values point to a kernel or file system
  // without unnamed files; another error, such as a missing folder, fails at once.
  if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) return false;

  std::string temp = folder + "/." + name + ".XXXXXX";
  const int fd = mkstemp(temp.data());
  if (fd < 0) return false;
  bool ok = Fill(fd, data, length, mode);
  ok = ok && std::rename(temp.c_str(), path.c_str()) == 0;
  if (!ok) unlink(temp.c_str());
  return ok;
}

}  // namespace velmora::platform
