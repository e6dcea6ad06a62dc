/*
 * Records every message sent while the sink is open, together with a steady_clock time, behind one
 * mutex. record appends under the lock and then notifies grown_ to wake WaitForCount. Close stops
 * recording but keeps what was recorded; only Clear empties the list.
 */
#include "platform/Tmidisinkrecorder.h"

bool TRecorderSink::Open() {
    std::lock_guard<std::mutex> lock(mutex_);
    open_ = true;
    return true;
}

void TRecorderSink::Close() {
    std::lock_guard<std::mutex> lock(mutex_);
    open_ = false;
}

bool TRecorderSink::IsOpen() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return open_;
}

void TRecorderSink::record(const uint8_t* data, std::size_t length) {
    {
        // Stamped under the lock, so that the kept order is the order of the times.
        std::lock_guard<std::mutex> lock(mutex_);
        // Messages sent while closed are dropped, so the list holds only what was sent between
        // Open and Close.
        if (!open_) return;
        messages_.push_back({std::chrono::steady_clock::now(), std::vector<uint8_t>(data, data + length)});
    }
    grown_.notify_all();
}

void TRecorderSink::ShortMsg(uint32_t packed) {
    uint8_t bytes[3];
    const std::size_t n = ShortMsgBytes(packed, bytes);
    record(bytes, n);
}

TMidiSink::LongResult TRecorderSink::LongMsg(const uint8_t* data, std::size_t length, std::chrono::milliseconds) {
    if (!IsOpen()) return LongResult::NotOpen;
    record(data, length);
    return LongResult::Sent;
}

std::vector<TRecordedMsg> TRecorderSink::Messages() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return messages_;
}

std::size_t TRecorderSink::Count() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return messages_.size();
}

void TRecorderSink::Clear() {
    std::lock_guard<std::mutex> lock(mutex_);
    messages_.clear();
}

bool TRecorderSink::WaitForCount(std::size_t count, std::chrono::milliseconds timeout) const {
    std::unique_lock<std::mutex> lock(mutex_);
    // The predicate is checked before any wait, so a count already reached returns true at once.
    return grown_.wait_for(lock, timeout, [&] { return messages_.size() >= count; });
}
