/*
 * Types the keys into a new pseudo-terminal before the fork, so they are already waiting when the
 * child starts. The child makes the other end its controlling terminal and standard streams, then
 * becomes the program. The parent drains the output until the terminal closes or time runs out,
 * and only then reaps the child and fills in the result.
 */
#include "bench/pty_run.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <stdexcept>

namespace quillet::bench {

RunResult run_in_pty(const std::vector<std::string>& argv, const std::string& cwd,
                     const std::string& keys, const std::vector<std::string>& env,
                     double timeout_s) {
  winsize ws{};
  ws.ws_row = 25;
  ws.ws_col = 80;
  termios modes{};
  cfmakeraw(&modes);
  int master = -1;
  int slave = -1;
  if (openpty(&master, &slave, nullptr, &modes, &ws) != 0) throw std::runtime_error("openpty");
  // Typed ahead: the keys wait in the terminal until the program reads them.
  if (!keys.empty() &&
      write(master, keys.data(), keys.size()) != static_cast<ssize_t>(keys.size())) {
    throw std::runtime_error("cannot type the keys ahead");
  }

  const auto start = std::chrono::steady_clock::now();
  const pid_t pid = fork();
  if (pid < 0) throw std::runtime_error("fork");
  if (pid == 0) {
    // TIOCSCTTY needs a session leader that has no controlling terminal yet, so setsid comes
    // first.
    setsid();
    ioctl(slave, TIOCSCTTY, 0);
    dup2(slave, 0);
    dup2(slave, 1);
    dup2(slave, 2);
    if (slave > 2) close(slave);
    close(master);
    if (chdir(cwd.c_str()) != 0) _exit(126);
    std::vector<char*> args;
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    char term[] = "TERM=xterm-256color";
    char lang[] = "LANG=C.UTF-8";
    char lc[] = "LC_ALL=C.UTF-8";
    std::vector<char*> vars = {term, lang, lc};
    for (const auto& e : env) vars.push_back(const_cast<char*>(e.c_str()));
    vars.push_back(nullptr);
    // No PATH search, and the runner's own environment is not passed on; a relative argv[0] is
    // resolved after the chdir, from cwd.
    execve(args[0], args.data(), vars.data());
    _exit(127);
  }
  // While the parent held this end open, the read below would never report the child's end as
  // closed.
  close(slave);

  RunResult result;
  char buf[65536];
  const auto deadline = start + std::chrono::duration<double>(timeout_s);
  for (;;) {
    pollfd fd{master, POLLIN, 0};
    // Waking every 100 ms lets the deadline be checked even when the program prints nothing.
    const int ready = poll(&fd, 1, 100);
    if (ready > 0) {
      const ssize_t n = read(master, buf, sizeof buf);
      if (n <= 0) break;  // EIO: every holder of the terminal's other end is gone
    } else if (ready < 0 && errno != EINTR) {
      break;
    }
    if (std::chrono::steady_clock::now() > deadline) {
      kill(pid, SIGKILL);
      break;
    }
  }
  int status = 0;
  rusage usage{};
  while (wait4(pid, &status, 0, &usage) < 0 && errno == EINTR) {
  }
  const auto end = std::chrono::steady_clock::now();
  close(master);
  result.seconds = std::chrono::duration<double>(end - start).count();
  result.max_rss_kib = usage.ru_maxrss;
  // 126 means the chdir failed and 127 the execve, unless the program itself exits with these; a
  // run killed at the deadline gives -1.
  result.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return result;
}

}  // namespace quillet::bench
