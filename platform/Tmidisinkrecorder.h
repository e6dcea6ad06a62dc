#pragma once
// Keeps every message with the monotonic time at which it was sent: the sink of tests and timing
// benchmarks.
#include <condition_variable>
#include <mutex>
#include <vector>

#include "platform/Tmidisink.h"

struct TRecordedMsg {
    std::chrono::steady_clock::time_point time;
    std::vector<uint8_t> bytes;
};

class TRecorderSink : public TMidiSink {
public:
    bool Open() override;
    void Close() override;
    bool IsOpen() const override;
    void ShortMsg(uint32_t packed) override;
    LongResult LongMsg(const uint8_t* data, std::size_t length, std::chrono::milliseconds timeout) override;
    std::string Name() const override { return "recorder"; }

    // A copy of what has been sent so far, in sending order.
    std::vector<TRecordedMsg> Messages() const;
    std::size_t Count() const;
    void Clear();
    // Waits until at least count messages are kept; false when the timeout ran out first.
    bool WaitForCount(std::size_t count, std::chrono::milliseconds timeout) const;

private:
    void record(const uint8_t* data, std::size_t length);

    mutable std::mutex mutex_;
    mutable std::condition_variable grown_;
    std::vector<TRecordedMsg> messages_;
    bool open_ = false;
};
