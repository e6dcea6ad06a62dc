/*
 * Owns the one MIDI sink and a tick clock that keeps no timer. The constructors try to open the
 * sink; on failure the reason is kept, a notice is shown, and afterwards ShortMsg drops messages
 * while LongMsg throws. The clock is a start time, a start position and a list of constant-tempo
 * segments keyed by nanoseconds after that start; each reader turns elapsed time into a position
 * through segmentAtLocked and advance. BeginTickCount, SetTick, RewindTickCount and EndTickCount
 * all rebuild that list through startLocked under clockMutex_, each reading the time before taking
 * the lock.
 */
#include "play/Tmidiout.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <new>
#include <utility>
#include <vector>

#include "model/Tqverr.h"
#include "platform/Tnotice.h"
#include "play/Tplayeventtrack.h"

TMidiOut::TMidiOut(std::unique_ptr<TMidiSink> sink, TimeSource timeSource)
    : sink_(std::move(sink)), timeSource_(std::move(timeSource)) {
    // With no sink at all, the reason recorded is this text; a sink that exists but fails reports
    // its own LastError instead.
    open("no MIDI output");
}

TMidiOut::TMidiOut(const std::string& sinkChoice) {
    std::string error;
    // When CreateMidiSink returns nothing, the reason it gave becomes openError_.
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
    // Closing only an opened sink; opened_ is then cleared, so later messages are dropped and a
    // second Close (the destructor's) closes nothing twice.
    if (sink_ && opened_) sink_->Close();
    opened_ = false;
}

std::string TMidiOut::OutputFailure() const { return sink_ ? sink_->OutputFailure() : std::string(); }

std::string TMidiOut::SinkName() const { return sink_ ? sink_->Name() : std::string("no MIDI output"); }

void TMidiOut::ShortMsg(uint32_t msg) {
    if (opened_) sink_->ShortMsg(msg);
}

void TMidiOut::NoteOn(uint8_t note, uint8_t channel) {
    // The channel is masked to four bits, so channel 17 sounds on channel 1.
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
        // A null data gives an empty copy instead of pointer arithmetic on null; the copy is made
        // before the open check, so a failed allocation is reported even when the port is closed.
        header.assign(data, data + (data ? length : 0));
    } catch (const std::bad_alloc&) {
        throw TQvErr(kWhere, 3, "メモリ確保に失敗しました");
    }
    if (!opened_ || !data) throw TQvErr(kWhere, 3, "ヘッダ作成に失敗しました");
    // All four results either return or throw.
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

namespace {

constexpr int64_t kNsPerMinute = 60'000'000'000;

// Ticks gained in ns nanoseconds at tempo: ns x tempo x 48 / 60e9, the whole part in integers so
// that whole milliseconds give exactly what whole 1 ms periods give.
double advance(int64_t ns, int16_t tempo) {
    if (ns <= 0 || tempo <= 0) return 0.0;
    const int64_t q = ns * tempo * 48;
    // Splitting q into whole minutes and remainder keeps the integer part exact. Tempo 120 over 1
    // ms: q = 5,760,000,000, so 0 whole ticks plus 0.096, the per-millisecond increment; over 1 s
    // q is 5,760,000,000,000, exactly 96 ticks.
    return static_cast<double>(q / kNsPerMinute) + static_cast<double>(q % kNsPerMinute) / kNsPerMinute;
}

// The first nanosecond at which `advance` reaches distance ticks (tempo above 0).
int64_t nsToReach(double distance, int16_t tempo) {
    if (distance <= 0) return 0;
    // A floating estimate is corrected both ways so the result is the smallest ns with advance(ns)
    // >= distance: distance 96 at tempo 120 starts at 1,000,000,000, which reaches 96 while one
    // nanosecond less does not.
    int64_t ns = static_cast<int64_t>(std::ceil(distance * kNsPerMinute / (tempo * 48.0)));
    while (advance(ns, tempo) < distance) ++ns;
    while (ns > 0 && advance(ns - 1, tempo) >= distance) --ns;
    return ns;
}

}  // namespace

void TMidiOut::startLocked(Clock::time_point t, double position, int16_t tempo, const std::vector<TTempoChange>& changes) {
    position_ = position;
    tick_ = static_cast<int>(position_);
    tempo_ = tempo;
    start_ = t;
    // The segment list is never empty: it always restarts with one stretch at 0 ns, which
    // segmentAtLocked relies on.
    segments_.assign(1, Segment{0, position, tempo});
    for (const TTempoChange& c : changes) {
        Segment& last = segments_.back();
        if (c.tick <= last.pos) {
            // At the start position or at the tick of the change before: the later one wins.
            if (segments_.size() > 1 && c.tick == last.pos) last.tempo = c.tempo;
            continue;
        }
        // A stretch at tempo 0 or less never advances, so no later change can be reached.
        if (last.tempo <= 0) break;  // the clock never gets there
        // From start 0 at tempo 120, a change at tick 96 begins 1,000,000,000 ns after start_.
        segments_.push_back(Segment{last.ns + nsToReach(c.tick - last.pos, last.tempo), static_cast<double>(c.tick), c.tempo});
    }
}

const TMidiOut::Segment& TMidiOut::segmentAtLocked(int64_t ns) const {
    auto it = std::upper_bound(segments_.begin(), segments_.end(), ns,
                               [](int64_t v, const Segment& s) { return v < s.ns; });
    // upper_bound finds the first stretch starting after ns; the one before it is in force, and it
    // exists because the first starts at 0 and ns is never negative.
    return *std::prev(it);
}

int64_t TMidiOut::elapsedNsLocked(Clock::time_point t) const {
    // A time at or before start_ (such as a rewind seam not yet reached) reads as no time elapsed.
    if (t <= start_) return 0;
    return std::chrono::duration_cast<std::chrono::nanoseconds>(t - start_).count();
}

double TMidiOut::positionAtLocked(Clock::time_point t) const {
    const int64_t ns = elapsedNsLocked(t);
    const Segment& s = segmentAtLocked(ns);
    return s.pos + advance(ns - s.ns, s.tempo);
}

int TMidiOut::currentTickLocked(Clock::time_point t) const {
    // A stopped clock keeps returning the last tick read; a running one truncates the exact
    // position.
    if (running_) tick_ = static_cast<int>(positionAtLocked(t));
    return tick_;
}

void TMidiOut::BeginTickCount(int16_t tempo) { BeginTickCount(tempo, {}); }

void TMidiOut::BeginTickCount(int16_t tempo, const std::vector<TTempoChange>& changes) {
    const Clock::time_point t = now();
    std::lock_guard<std::mutex> lock(clockMutex_);
    // A running clock continues from where it is now; a stopped one from the frozen or SetTick
    // position.
    const double from = running_ ? positionAtLocked(t) : position_;
    timerPeriod_ = 1;
    // Only reported through TickIncrement: tempo 120 gives 0.096 ticks per period.
    increment_ = tempo * 48.0 * timerPeriod_ / 60000.0;
    startLocked(t, from, tempo, changes);
    lastStart_ = t;
    running_ = true;
}

void TMidiOut::EndTickCount() {
    const Clock::time_point t = now();
    std::lock_guard<std::mutex> lock(clockMutex_);
    if (!running_) return;
    // The tempo in force stays the single stretch's tempo, so CurrentTempo still reports it after
    // the stop.
    const int16_t tempo = segmentAtLocked(elapsedNsLocked(t)).tempo;
    startLocked(t, positionAtLocked(t), tempo, {});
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
    if (!running_) {
        position_ = tick;
        tick_ = tick;
        segments_.assign(1, Segment{0, position_, tempo_});
        return;
    }
    // A running clock goes on from the new tick at the tempo in force; the changes still ahead of
    // the new tick keep their ticks.
    const int64_t ns = elapsedNsLocked(t);
    const int16_t tempo = segmentAtLocked(ns).tempo;
    std::vector<TTempoChange> ahead;
    for (const Segment& s : segments_) {
        // Only changes still in the future and past the new tick carry over: running with a change
        // at 480 ahead, SetTick(100) keeps it, SetTick(600) drops it. The first stretch starts at
        // 0 and never qualifies.
        if (s.ns > ns && s.pos > tick) ahead.push_back(TTempoChange{static_cast<int32_t>(s.pos), s.tempo});
    }
    startLocked(t, tick, tempo, ahead);
}

bool TMidiOut::TickCountRunning() const {
    std::lock_guard<std::mutex> lock(clockMutex_);
    return running_;
}

int16_t TMidiOut::CurrentTempo() const {
    const Clock::time_point t = now();
    std::lock_guard<std::mutex> lock(clockMutex_);
    if (segments_.empty()) return tempo_;
    return segmentAtLocked(running_ ? elapsedNsLocked(t) : 0).tempo;
}

std::optional<TMidiOut::Clock::time_point> TMidiOut::TimeOfTick(int tick) const {
    std::lock_guard<std::mutex> lock(clockMutex_);
    return timeOfTickLocked(tick);
}

void TMidiOut::RewindTickCount(int fromTick, int toTick, int16_t tempo, const std::vector<TTempoChange>& changes) {
    std::lock_guard<std::mutex> lock(clockMutex_);
    const std::optional<Clock::time_point> seam = timeOfTickLocked(fromTick);
    // Nothing happens when the clock is stopped or fromTick can never be reached.
    if (!seam || *seam == Clock::time_point::max()) return;
    increment_ = tempo * 48.0 * timerPeriod_ / 60000.0;
    // Restarting at the past seam instead of now makes the time since fromTick count on from
    // toTick.
    startLocked(*seam, toTick, tempo, changes);
}

std::optional<TMidiOut::Clock::time_point> TMidiOut::timeOfTickLocked(int tick) const {
    if (!running_) return std::nullopt;
    // Any tick at or below the start position was reached at start_.
    if (position_ >= tick) return start_;
    // The last stretch that starts at or before the tick.
    auto it = std::upper_bound(segments_.begin(), segments_.end(), static_cast<double>(tick),
                               [](double v, const Segment& s) { return v < s.pos; });
    const Segment& s = *std::prev(it);
    if (s.tempo <= 0) return Clock::time_point::max();
    // tick - s.pos is measured within the stretch, so tempo changes before it are already in s.ns.
    return start_ + std::chrono::nanoseconds(s.ns + nsToReach(tick - s.pos, s.tempo));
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
