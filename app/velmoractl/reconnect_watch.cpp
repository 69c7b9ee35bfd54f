/*
 * Turns the link's reconnect messages in the job log into short lines for the terminal. Each
 * Update picks the newest log whose name is not below the bound built in the constructor, reads
 * the bytes added since the last call, cuts them into lines and hands each to TakeLine, which
 * keeps the failure count and returns the text to show. The read offset and the unfinished line
 * carry over between calls, so a message written in two pieces is still matched whole.
 */
#include "app/velmoractl/reconnect_watch.h"

#include <dirent.h>
#include <sys/stat.h>

#include <cstdio>
#include <fstream>

#include "platform/clock.h"
#include "platform/paths.h"

namespace velmora::cli {

namespace {

constexpr int kAttempts = 6;  // the link gives up after its sixth attempt
// These texts are searched for byte by byte, so they must stay identical to what the log holds,
// encoding included.
constexpr const char* kStart = "重新连接...";
constexpr const char* kFailed = "连接失败(error code:";
constexpr const char* kGaveUp = "重新连接失败!";

// The most recently written log of the log folder whose name sorts at or after `oldest` ("" when
// there is none).
std::string NewestLog(const std::string& oldest) {
  const std::string folder = platform::LogFolder();
  DIR* dir = opendir(folder.c_str());
  if (dir == nullptr) return "";
  std::string newest;
  struct timespec newestTime {};
  while (const dirent* e = readdir(dir)) {
    const std::string entry = e->d_name;
    // The length test must come before compare: for a name shorter than four bytes, size() - 4
    // would wrap round and compare would throw.
    if (entry < oldest || entry.size() < 4 || entry.compare(entry.size() - 4, 4, ".txt") != 0) {
      continue;
    }
    const std::string path = folder + "/" + entry;
    struct stat st {};
    if (stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
    const auto& t = st.st_mtim;
    // Nanoseconds decide between logs written in the same second; on a full tie the one read first
    // stays.
    if (newest.empty() || t.tv_sec > newestTime.tv_sec ||
        (t.tv_sec == newestTime.tv_sec && t.tv_nsec > newestTime.tv_nsec)) {
      newest = path;
      newestTime = t;
    }
  }
  closedir(dir);
  return newest;
}

}  // namespace

ReconnectWatch::ReconnectWatch() {
  const platform::LocalTime t = platform::Now();
  char name[32];
  // The zero padding makes string order equal time order: 9:07 on 5 March 2024 gives
  // "Y20240305_0907". A longer name that starts with this text sorts after it, so a log of the
  // same minute passes.
  std::snprintf(name, sizeof name, "Y%d%02d%02d_%02d%02d", t.year, t.month, t.day, t.hour,
                t.minute);
  oldest_ = name;
}

std::string ReconnectWatch::TakeLine(const std::string& line, bool chinese) {
  char text[160];
  if (line.find(kStart) != std::string::npos) {
    failed_ = 0;
  } else if (line.find(kFailed) != std::string::npos) {
    ++failed_;
  } else if (line.find(kGaveUp) != std::string::npos) {
    return chinese ? "打印机没有回来" : "the printer did not come back";
  } else if (line.find("连接") == 0 && line.find("成功!") != std::string::npos) {
    // failed_ is left alone here; the next start message sets it back to 0.
    ++reconnections_;
    return chinese ? "打印机已重新连接, 作业继续" : "printer back, the job goes on";
  } else {
    return "";
  }
  // The attempt under way is one more than the failures so far: two failures show 3/6. After the
  // sixth failure the sum would be 7, so it is held at 6.
  const int attempt = failed_ + 1 > kAttempts ? kAttempts : failed_ + 1;
  std::snprintf(text, sizeof text,
                chinese ? "打印机断开, 正在重新连接 %d/%d ... (Ctrl-C 取消)"
                        : "printer lost, reconnecting %d/%d ... (Ctrl-C cancels)",
                attempt, kAttempts);
  return text;
}

std::string ReconnectWatch::Update(bool chinese) {
  const std::string newest = NewestLog(oldest_);
  if (newest.empty()) return "";
  if (newest != path_) {
    // A new log (a job's next copy): its lines are followed from its start.
    path_ = newest;
    offset_ = 0;
    partial_.clear();
  }
  std::ifstream in(path_, std::ios::binary);
  in.seekg(static_cast<std::streamoff>(offset_));
  std::string shown;
  char buffer[4096];
  // The last read usually comes up short and fails, yet gcount still holds its bytes; without the
  // second test the end of the log would be lost.
  while (in.read(buffer, sizeof buffer) || in.gcount() > 0) {
    const auto got = static_cast<size_t>(in.gcount());
    offset_ += got;
    partial_.append(buffer, got);
    for (size_t end; (end = partial_.find('\n')) != std::string::npos;) {
      std::string line = partial_.substr(0, end);
      partial_.erase(0, end + 1);
      if (!line.empty() && line.back() == '\r') line.pop_back();
      const std::string say = TakeLine(line, chinese);
      if (!say.empty()) shown += (shown.empty() ? "" : "\n") + say;
    }
    if (partial_.size() > 4096) partial_.clear();  // no reconnect line is that long
  }
  return shown;
}

}  // namespace velmora::cli
