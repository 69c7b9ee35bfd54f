// A child program started with posix_spawn, its stdout and stderr read through pipes.
//
// Waits here are real time: they block in poll() on the child's pipes with a safety limit, so a
// child that hangs fails the test instead of hanging it. One thread uses an object.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

namespace velmora::e2e {

class SpawnedProcess {
 public:
  SpawnedProcess() = default;
  // Ends a child still running (SIGTERM, then SIGKILL if it does not go) and reaps it.
  ~SpawnedProcess();
  SpawnedProcess(const SpawnedProcess&) = delete;
  SpawnedProcess& operator=(const SpawnedProcess&) = delete;

  // Starts `argv[0]` with the arguments and the environment of this process plus `extraEnv`
  // ("NAME=value"). False with a reason in `error`.
  bool Start(const std::vector<std::string>& argv, const std::vector<std::string>& extraEnv,
             std::string* error);

  // Reads stdout until a whole line containing `text` has arrived; returns that line. nullopt
  // when the child closes stdout or `limit` passes first.
  std::optional<std::string> WaitForLine(const std::string& text, std::chrono::milliseconds limit);

  // Reads both pipes until the child closes them, then reaps it and returns its exit status
  // (the exit code, or 128 + signal). nullopt when `limit` passes first (the child is then
  // killed).
  std::optional<int> WaitForExit(std::chrono::milliseconds limit);

  // Sends SIGTERM and waits as WaitForExit does.
  std::optional<int> Terminate(std::chrono::milliseconds limit);

  const std::string& Stdout() const { return out_; }
  const std::string& Stderr() const { return err_; }
  pid_t Pid() const { return pid_; }

 private:
  // Reads what is available on the open pipes, waiting at most until `deadline`. False when
  // nothing more can come (both pipes closed) or the deadline passed.
  bool Pump(std::chrono::steady_clock::time_point deadline);
  void CloseFd(int& fd);
  int Reap();

  pid_t pid_ = -1;
  int outFd_ = -1;
  int errFd_ = -1;
  std::string out_;
  std::string err_;
  size_t scanned_ = 0;  // stdout bytes already searched by WaitForLine
};

}  // namespace velmora::e2e
