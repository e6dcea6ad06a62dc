#include "play/Tmidiout.h"

#include <cmath>
#include <new>
#include <utility>
#include <vector>

#include "model/Tqverr.h"
#include "platform/Tnotice.h"

TMidiOut::TMidiOut(std::unique_ptr<TMidiSink> sink, TimeSource timeSource)
    : sink_(std::move(sink)), timeSource_(std::move(timeSource)) {
    open("no MIDI output");
}

TMidiOut::TMidiOut(const std::string& sinkChoice) {
    std::string error;
    sink_ = CreateMidiSink(sinkChoice, &error);
    open(error);
}

void TMidiOut::open(const std::string& whyNoSink) {
    if (sink_ && sink_->Open()) {
        opened_ = true;
        return;
    }
    openError_ = sink_ ? sink_->LastError() : whyNoSink;
    ShowNotice("MIDI出力ポートを開けません", "エラー");
}

TMidiOut::~TMidiOut() { Close(); }

void TMidiOut::Close() {
    EndTickCount();
    if (sink_ && opened_) sink_->Close();
    opened_ = false;
}

std::string TMidiOut::OutputFailure() const { return sink_ ? sink_->OutputFailure() : std::string(); }

std::string TMidiOut::SinkName() const { return sink_ ? sink_->Name() : std::string("no MIDI output"); }

void TMidiOut::ShortMsg(uint32_t msg) {
    if (opened_) sink_->ShortMsg(msg);
}

void TMidiOut::NoteOn(uint8_t note, uint8_t channel) {
    ShortMsg(PackShortMsg(static_cast<uint8_t>(0x90 + (channel & 0x0F)), note, 64));
}

void TMidiOut::NoteOff(uint8_t note, uint8_t channel) {
    ShortMsg(PackShortMsg(static_cast<uint8_t>(0x80 + (channel & 0x0F)), note, 64));
}

void TMidiOut::LongMsg(const uint8_t* data, uint16_t length) {
    static const char* const kWhere = "TMidiOut::LongMsg";
    // The port works from its own copy, as it would from a prepared header.
    std::vector<uint8_t> header;
    try {
        header.assign(data, data + (data ? length : 0));
    } catch (const std::bad_alloc&) {
        throw TQvErr(kWhere, 3, "メモリ確保に失敗しました");
    }
    if (!opened_ || !data) throw TQvErr(kWhere, 3, "ヘッダ作成に失敗しました");
    switch (sink_->LongMsg(header.data(), header.size(), kLongMsgTimeout)) {
    case TMidiSink::LongResult::Sent:
        return;
    case TMidiSink::LongResult::NotOpen:
        throw TQvErr(kWhere, 3, "ヘッダ作成に失敗しました");
    case TMidiSink::LongResult::Failed:
        throw TQvErr(kWhere, 3, "エクスクルーシブ出力に失敗しました");
    case TMidiSink::LongResult::TimedOut:
        // The port still holds the message when its header would be released.
        throw TQvErr(kWhere, 3, "ヘッダ後処理に失敗しました");
    }
}

int64_t TMidiOut::elapsedPeriodsLocked(Clock::time_point t) const {
    if (t <= start_) return 0;
    return std::chrono::duration_cast<std::chrono::milliseconds>(t - start_).count() / timerPeriod_;
}

double TMidiOut::positionAtLocked(int64_t periods) const {
    // periods x increment, with the product formed in integers so that whole ticks come out whole.
    const int64_t scaled = periods * static_cast<int64_t>(tempo_) * 48 * timerPeriod_;
    return position_ + static_cast<double>(scaled) / 60000.0;
}

int TMidiOut::currentTickLocked(Clock::time_point t) const {
    if (running_) tick_ = static_cast<int>(positionAtLocked(elapsedPeriodsLocked(t)));
    return tick_;
}

void TMidiOut::BeginTickCount(int16_t tempo) {
    const Clock::time_point t = now();
    std::lock_guard<std::mutex> lock(clockMutex_);
    if (running_) {
        position_ = positionAtLocked(elapsedPeriodsLocked(t));
        tick_ = static_cast<int>(position_);
    }
    timerPeriod_ = 1;
    tempo_ = tempo;
    increment_ = tempo * 48.0 * timerPeriod_ / 60000.0;
    start_ = t;
    lastStart_ = t;
    running_ = true;
}

void TMidiOut::EndTickCount() {
    const Clock::time_point t = now();
    std::lock_guard<std::mutex> lock(clockMutex_);
    if (!running_) return;
    position_ = positionAtLocked(elapsedPeriodsLocked(t));
    tick_ = static_cast<int>(position_);
    running_ = false;
}

int TMidiOut::GetTick() const {
    const Clock::time_point t = now();
    std::lock_guard<std::mutex> lock(clockMutex_);
    return currentTickLocked(t);
}

void TMidiOut::SetTick(int tick) {
    const Clock::time_point t = now();
    std::lock_guard<std::mutex> lock(clockMutex_);
    if (running_) start_ += std::chrono::milliseconds(elapsedPeriodsLocked(t) * timerPeriod_);
    position_ = tick;
    tick_ = tick;
}

bool TMidiOut::TickCountRunning() const {
    std::lock_guard<std::mutex> lock(clockMutex_);
    return running_;
}

std::optional<TMidiOut::Clock::time_point> TMidiOut::TimeOfTick(int tick) const {
    std::lock_guard<std::mutex> lock(clockMutex_);
    if (!running_) return std::nullopt;
    if (positionAtLocked(0) >= tick) return start_;
    if (tempo_ <= 0) return Clock::time_point::max();
    // First guess from the rate, then settle on the first period whose position reaches tick,
    // judged by the same arithmetic GetTick uses.
    const double perPeriod = static_cast<double>(tempo_) * 48 * timerPeriod_ / 60000.0;
    int64_t k = static_cast<int64_t>(std::ceil((tick - position_) / perPeriod));
    if (k < 1) k = 1;
    while (positionAtLocked(k) < tick) ++k;
    while (k > 1 && positionAtLocked(k - 1) >= tick) --k;
    return start_ + std::chrono::milliseconds(k * timerPeriod_);
}

std::optional<TMidiOut::Clock::time_point> TMidiOut::TickCountStart() const {
    std::lock_guard<std::mutex> lock(clockMutex_);
    return lastStart_;
}

int TMidiOut::TimerPeriod() const {
    std::lock_guard<std::mutex> lock(clockMutex_);
    return timerPeriod_;
}

double TMidiOut::TickIncrement() const {
    std::lock_guard<std::mutex> lock(clockMutex_);
    return increment_;
}
