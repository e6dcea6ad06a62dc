#pragma once
// A FIFO for a reader that must not wait on it. Opening a FIFO for reading waits for a writer: if
// a reader is still waiting after 30 s, the watchdog plays a writer that opens and closes the FIFO
// (again every 30 s), so that the reader sees an end and the test fails instead of hanging.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

class FifoWatchdog {
public:
    explicit FifoWatchdog(std::string path) : path_(std::move(path)), made_(::mkfifo(path_.c_str(), 0600) == 0) {
        thread_ = std::thread([this] {
            std::unique_lock<std::mutex> lock(mutex_);
            while (!cv_.wait_for(lock, std::chrono::seconds(30), [this] { return stop_; })) {
                const int fd = ::open(path_.c_str(), O_WRONLY | O_NONBLOCK);
                if (fd >= 0) {
                    released_ = true;
                    ::close(fd);
                }
            }
        });
    }
    ~FifoWatchdog() {
        {
            const std::lock_guard<std::mutex> lock(mutex_);
            stop_ = true;
        }
        cv_.notify_all();
        thread_.join();
    }
    FifoWatchdog(const FifoWatchdog&) = delete;
    FifoWatchdog& operator=(const FifoWatchdog&) = delete;

    const std::string& Path() const { return path_; }
    bool Made() const { return made_; }
    // Whether a reader was found waiting and had to be let go.
    bool Released() const { return released_; }

private:
    std::string path_;
    bool made_;
    std::atomic<bool> released_{false};
    std::mutex mutex_;
    std::condition_variable cv_;
    bool stop_ = false;
    std::thread thread_;
};
