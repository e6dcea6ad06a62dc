#pragma once
// The program's one MIDI output port and the tick clock that paces test play. Created once at
// start-up, handed to whoever sounds notes, and destroyed last.
//
// The clock advances tempo x 48 / 60 ticks a second, read from the exact elapsed monotonic time
// whenever the tick is asked for: at whole milliseconds it reads what whole 1 ms periods of
// tempo x 48 / 60000 ticks would, in between it is finer. It keeps no timer thread, so a late
// reader never loses time and a long play does not drift. A tempo map changes the rate at given
// ticks without losing or gaining time.
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/Tmidisink.h"

struct TTempoChange;

class TMidiOut {
public:
    using Clock = std::chrono::steady_clock;
    using TimeSource = std::function<Clock::time_point()>;

    // The bound on waiting for a system-exclusive message to go out.
    static constexpr std::chrono::milliseconds kLongMsgTimeout{2000};

    // Opens the sink. When it cannot open (or there is none), shows "MIDI出力ポートを開けません"
    // with the caption "エラー" and goes on without sound. timeSource stands in for the
    // monotonic clock in tests of the tick arithmetic.
    explicit TMidiOut(std::unique_ptr<TMidiSink> sink, TimeSource timeSource = nullptr);
    // Builds the sink from a QUINTAVARD_MIDI_OUT value (CreateMidiSink), then as above.
    explicit TMidiOut(const std::string& sinkChoice);
    ~TMidiOut();
    TMidiOut(const TMidiOut&) = delete;
    TMidiOut& operator=(const TMidiOut&) = delete;

    bool IsOpen() const { return opened_; }
    // The sink's name, and why it did not open (empty when it did).
    std::string SinkName() const;
    const std::string& OpenError() const { return openError_; }
    // Why the sink lost output after it opened (a WAV file that could not be written), or empty.
    std::string OutputFailure() const;
    // Stops the clock and closes the sink now, as the destructor would: a sink finishes its
    // output (a WAV file's header) on closing, so OutputFailure is complete afterwards.
    void Close();

    // Sends a packed short message (status in bits 0-7); does nothing when the port is not open.
    void ShortMsg(uint32_t msg);
    // Note on / note off with velocity 64 on channel 0..15.
    void NoteOn(uint8_t note, uint8_t channel);
    void NoteOff(uint8_t note, uint8_t channel);
    // Sends a system-exclusive message and returns once it has gone. Raises TQvErr kind 3 at
    // "TMidiOut::LongMsg" when the port is not open ("ヘッダ作成に失敗しました"), when sending
    // fails ("エクスクルーシブ出力に失敗しました") and when the port has not taken the message
    // within kLongMsgTimeout ("ヘッダ後処理に失敗しました").
    void LongMsg(const uint8_t* data, uint16_t length);

    // Starts the clock at tempo quarter notes per minute from the position SetTick set last.
    // A running clock is restarted from where it is.
    void BeginTickCount(int16_t tempo);
    // The same, changing the rate when the clock reaches each change's tick (ascending ticks;
    // changes at or before the start position are ignored, of several at one tick the last wins).
    void BeginTickCount(int16_t tempo, const std::vector<TTempoChange>& changes);
    // Loop play: the running clock goes back from fromTick to toTick at the very moment it reached
    // fromTick (so no time is lost or gained at the seam), on at tempo with the changes. Call it
    // once the clock has reached fromTick. Does nothing when the clock does not run.
    void RewindTickCount(int fromTick, int toTick, int16_t tempo, const std::vector<TTempoChange>& changes);
    // Stops the clock; the tick keeps its last value. Harmless when it does not run.
    void EndTickCount();
    int GetTick() const;
    // Sets the tick and the accumulated position; a running clock goes on from there.
    void SetTick(int tick);

    bool TickCountRunning() const;
    // The tempo in force now (the last one in force when the clock stopped).
    int16_t CurrentTempo() const;
    // The first moment (to the nanosecond) at which the running clock reads tick (at once for a
    // tick already reached); nullopt when the clock does not run, Clock::time_point::max() when it
    // never will (tempo 0 or less).
    std::optional<Clock::time_point> TimeOfTick(int tick) const;
    // When the clock was last started; nullopt before the first start.
    std::optional<Clock::time_point> TickCountStart() const;
    int TimerPeriod() const;
    double TickIncrement() const;

private:
    void open(const std::string& whyNoSink);
    Clock::time_point now() const { return timeSource_ ? timeSource_() : Clock::now(); }
    // A stretch of constant tempo: from `ns` after start_ at position `pos`.
    struct Segment {
        int64_t ns;
        double pos;
        int16_t tempo;
    };
    void startLocked(Clock::time_point t, double position, int16_t tempo, const std::vector<TTempoChange>& changes);
    const Segment& segmentAtLocked(int64_t ns) const;
    std::optional<Clock::time_point> timeOfTickLocked(int tick) const;
    int64_t elapsedNsLocked(Clock::time_point t) const;
    double positionAtLocked(Clock::time_point t) const;
    int currentTickLocked(Clock::time_point t) const;

    std::unique_ptr<TMidiSink> sink_;
    bool opened_ = false;
    std::string openError_;
    TimeSource timeSource_;

    // The clock. One lock: the play thread, the window and Stop all touch it.
    mutable std::mutex clockMutex_;
    bool running_ = false;
    int timerPeriod_ = 1;
    int16_t tempo_ = 0;
    double increment_ = 0.0;
    double position_ = 0.0;           // accumulated position at start_ (or the frozen one)
    Clock::time_point start_{};
    std::vector<Segment> segments_{Segment{0, 0.0, 0}};  // the first starts at 0 with position_ and tempo_
    std::optional<Clock::time_point> lastStart_;
    mutable int tick_ = 0;
};
