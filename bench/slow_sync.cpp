// libquillet_slow_sync.so, preloaded (LD_PRELOAD) by the benchmark runner
// into the program and its floor alike: each fsync and fdatasync takes 5 ms
// longer (QUILLET_SYNC_DELAY_MS sets another number of milliseconds), as on
// a USB stick, a disk that spins or a network share, where a sync waits for
// the device while everything else a run does is served from memory.
#include <dlfcn.h>
#include <time.h>

#include <cerrno>
#include <cstdlib>

namespace {

using SyncCall = int (*)(int);

SyncCall real_call(const char* name) { return reinterpret_cast<SyncCall>(dlsym(RTLD_NEXT, name)); }

long delay_ms() {
  static const long ms = [] {
    const char* text = std::getenv("QUILLET_SYNC_DELAY_MS");
    return text != nullptr ? std::atol(text) : 5L;
  }();
  return ms;
}

// After the call: the device's time, which no other work overlaps.
int delayed(SyncCall call, int fd) {
  if (call == nullptr) {
    errno = ENOSYS;
    return -1;
  }
  const int rc = call(fd);
  const int saved = errno;
  timespec left{delay_ms() / 1000, (delay_ms() % 1000) * 1000000};
  while (nanosleep(&left, &left) != 0 && errno == EINTR) {
  }
  errno = saved;
  return rc;
}

}  // namespace

extern "C" int fsync(int fd) {
  static const SyncCall real = real_call("fsync");
  return delayed(real, fd);
}

extern "C" int fdatasync(int fd) {
  static const SyncCall real = real_call("fdatasync");
  return delayed(real, fd);
}
