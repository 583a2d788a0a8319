#pragma once
// A bound on tests of readers that must refuse a FIFO rather than wait for
// its writer.

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

namespace Nelo::Kestrel::testing {

// Stands by while a reader is tried on a FIFO: a reader still waiting on it
// after a few seconds is released by a writer that opens and closes it,
// so that a reader that would hang fails the test instead.
struct FifoWatchdog {
    explicit FifoWatchdog(const std::string& fifo)
        : thread([this, fifo] {
              const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
              while (!done) {
                  if (std::chrono::steady_clock::now() > deadline) {
                      // Opens only while a reader waits on the other end.
                      const int writer = open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
                      if (writer >= 0) {
                          released = true;
                          close(writer);
                      }
                  }
                  std::this_thread::sleep_for(std::chrono::milliseconds(20));
              }
          }) {}
    ~FifoWatchdog() {
        done = true;
        thread.join();
    }
    std::atomic<bool> done{false};
    std::atomic<bool> released{false};
    std::thread thread;
};

}  // namespace Nelo::Kestrel::testing
