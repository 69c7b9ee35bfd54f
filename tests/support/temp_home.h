// A private home folder for one test (or one fuzzing process): a fresh folder "<stem>-XXXXXX"
// under the system temp dir that VELMORA_HOME points at while the object lives. Logs, settings
// and scratch files land there. The destructor removes the folder with everything in it and puts
// the previous VELMORA_HOME back. Use only while no other thread reads the environment.
#pragma once

#include <stdlib.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <system_error>

#include "scoped_env.h"

namespace velmora::testing {

class TempHome {
 public:
  explicit TempHome(const char* stem = "velmora-test")
      : path_(MakeFolder(stem)), env_("VELMORA_HOME", path_.c_str()) {}
  ~TempHome() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  TempHome(const TempHome&) = delete;
  TempHome& operator=(const TempHome&) = delete;

  // The folder, without a trailing slash.
  const std::string& Path() const { return path_; }

 private:
  static std::string MakeFolder(const char* stem) {
    std::string templ =
        (std::filesystem::temp_directory_path() / (std::string(stem) + "-XXXXXX")).string();
    if (mkdtemp(templ.data()) == nullptr) {
      throw std::runtime_error("mkdtemp failed for " + templ + ": " + std::strerror(errno));
    }
    return templ;
  }

  std::string path_;
  ScopedEnv env_;  // after path_: VELMORA_HOME changes only once the folder exists
};

}  // namespace velmora::testing
