// Runs a call that must not wait on a FIFO.  Should it still be running at
// the deadline (a reader waiting in open or read for a writer), a writer
// comes and goes on the FIFO, which lets the reader go on, and the call
// counts as blocked: the test fails instead of hanging.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

#include <fcntl.h>
#include <unistd.h>

namespace qztest {

inline bool returnsWithoutBlocking(const std::string& fifo, const std::function<void()>& call,
                                   std::chrono::seconds deadline = std::chrono::seconds(10)) {
    std::mutex mutex;
    std::condition_variable finished;
    std::atomic<bool> done{false};
    bool blocked = false;
    std::thread watchdog([&] {
        std::unique_lock<std::mutex> lock(mutex);
        if (finished.wait_for(lock, deadline, [&] { return done.load(); })) return;
        blocked = true;
        lock.unlock();
        while (!done) {
            const int fd = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
            if (fd >= 0) ::close(fd);
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    });
    call();
    {
        std::lock_guard<std::mutex> lock(mutex);
        done = true;
    }
    finished.notify_all();
    watchdog.join();
    return !blocked;
}

}  // namespace qztest
