/*
 * Starts a child with its stdout and stderr on two pipes and gathers what it writes in memory.
 * Pump does the reading: WaitForLine and WaitForExit call it until a deadline, and it sets a
 * descriptor to -1 at end of file, which is how both learn that the child closed its output. Reap
 * sets pid_ to -1, so later waits, Terminate and the destructor leave a finished child alone.
 */
#include "e2e/spawned_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

extern char** environ;

namespace velmora::e2e {

namespace {

using Clock = std::chrono::steady_clock;

// Clamped at 0 because poll takes a negative timeout as no limit. Fractions are cut off: 0.9 ms
// left gives 0.
int MillisLeft(Clock::time_point deadline) {
  const auto left =
      std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
  return left <= 0 ? 0 : static_cast<int>(left);
}

}  // namespace

SpawnedProcess::~SpawnedProcess() {
  if (pid_ > 0) {
    kill(pid_, SIGTERM);
    if (!WaitForExit(std::chrono::seconds(5))) {
      // WaitForExit killed it already.
    }
  }
  CloseFd(outFd_);
  CloseFd(errFd_);
}

void SpawnedProcess::CloseFd(int& fd) {
  if (fd >= 0) close(fd);
  fd = -1;
}

bool SpawnedProcess::Start(const std::vector<std::string>& argv,
                           const std::vector<std::string>& extraEnv, std::string* error) {
  int outPipe[2];
  int errPipe[2];
  // Close-on-exec drops the pipe descriptors in the child; the dup2 copies on stdout and stderr do
  // not carry the flag and survive.
  if (pipe2(outPipe, O_CLOEXEC) != 0) {
    if (error) *error = std::string("pipe: ") + std::strerror(errno);
    return false;
  }
  if (pipe2(errPipe, O_CLOEXEC) != 0) {
    if (error) *error = std::string("pipe: ") + std::strerror(errno);
    close(outPipe[0]);
    close(outPipe[1]);
    return false;
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, outPipe[1], STDOUT_FILENO);
  posix_spawn_file_actions_adddup2(&actions, errPipe[1], STDERR_FILENO);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);

  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  std::vector<std::string> envText;
  for (char** e = environ; *e != nullptr; ++e) envText.emplace_back(*e);
  for (const std::string& e : extraEnv) envText.push_back(e);
  // Pointers are taken once envText is complete, since growing the vector would move its strings.
  std::vector<char*> env;
  for (std::string& e : envText) env.push_back(e.data());
  env.push_back(nullptr);

  const int rc = posix_spawn(&pid_, args[0], &actions, nullptr, args.data(), env.data());
  posix_spawn_file_actions_destroy(&actions);
  // The parent must give up its write ends, or read would never report end of file.
  close(outPipe[1]);
  close(errPipe[1]);
  if (rc != 0) {
    pid_ = -1;
    close(outPipe[0]);
    close(errPipe[0]);
    if (error) *error = "posix_spawn " + argv[0] + ": " + std::strerror(rc);
    return false;
  }
  outFd_ = outPipe[0];
  errFd_ = errPipe[0];
  return true;
}

bool SpawnedProcess::Pump(Clock::time_point deadline) {
  pollfd fds[2];
  int n = 0;
  if (outFd_ >= 0) fds[n++] = {outFd_, POLLIN, 0};
  if (errFd_ >= 0) fds[n++] = {errFd_, POLLIN, 0};
  if (n == 0) return false;
  const int ready = poll(fds, n, MillisLeft(deadline));
  // An interrupted poll counts as progress, so the caller loops and recomputes the time left.
  if (ready < 0 && errno == EINTR) return true;
  if (ready <= 0) return false;
  for (int i = 0; i < n; ++i) {
    // A closed pipe may report POLLHUP without POLLIN; the read then returns 0 and closes it here.
    if ((fds[i].revents & (POLLIN | POLLHUP | POLLERR)) == 0) continue;
    char buffer[4096];
    const ssize_t got = read(fds[i].fd, buffer, sizeof buffer);
    int& fd = fds[i].fd == outFd_ ? outFd_ : errFd_;
    std::string& text = fds[i].fd == outFd_ ? out_ : err_;
    if (got > 0) {
      text.append(buffer, static_cast<size_t>(got));
    } else if (got == 0 || errno != EINTR) {
      CloseFd(fd);
    }
  }
  return true;
}

std::optional<std::string> SpawnedProcess::WaitForLine(const std::string& text,
                                                       std::chrono::milliseconds limit) {
  const Clock::time_point deadline = Clock::now() + limit;
  for (;;) {
    // With "ab\ncd" buffered, "ab" is examined and scanned_ becomes 3; "cd" waits for its newline.
    // Lines passed over are not seen by later calls.
    for (size_t eol; (eol = out_.find('\n', scanned_)) != std::string::npos;) {
      std::string line = out_.substr(scanned_, eol - scanned_);
      scanned_ = eol + 1;
      if (line.find(text) != std::string::npos) return line;
    }
    if (outFd_ < 0 || MillisLeft(deadline) == 0 || !Pump(deadline)) return std::nullopt;
  }
}

int SpawnedProcess::Reap() {
  int status = 0;
  while (waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
  }
  pid_ = -1;
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  // A child ended by SIGKILL (9) gives 137.
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  return -1;
}

std::optional<int> SpawnedProcess::WaitForExit(std::chrono::milliseconds limit) {
  if (pid_ <= 0) return std::nullopt;
  const Clock::time_point deadline = Clock::now() + limit;
  while ((outFd_ >= 0 || errFd_ >= 0) && MillisLeft(deadline) > 0) Pump(deadline);
  // A pipe still open here means the limit passed. SIGKILL cannot be caught, so Reap gets its
  // exit.
  if (outFd_ >= 0 || errFd_ >= 0) {
    kill(pid_, SIGKILL);
    Reap();
    CloseFd(outFd_);
    CloseFd(errFd_);
    return std::nullopt;
  }
  return Reap();
}

std::optional<int> SpawnedProcess::Terminate(std::chrono::milliseconds limit) {
  // Needed before kill, which takes -1 as every process it may signal.
  if (pid_ <= 0) return std::nullopt;
  kill(pid_, SIGTERM);
  return WaitForExit(limit);
}

}  // namespace velmora::e2e
