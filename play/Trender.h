#pragma once
// The offline render: a play list (a phrase's test play, a song's play from a tick) through the
// embedded synthesizer without an audio driver, as fast as it computes, into an audio file.
//
// The set-up block goes to the synthesizer before sample 0 (its pauses wait for hardware and are
// not rendered). Every event is sent at its exact sample: its tick through the tempo map to
// seconds, to the nearest sample. The synthesizer renders in blocks of 64 frames and a message
// sent between two renders takes effect at the start of the next block not yet rendered, so an
// event sounds at its exact sample or up to 63 samples (one block less one) late, never early.
// After the last event (for a song: at its end, when the last event comes earlier) all notes are
// released on the end channels, as play ends, and what still rings is rendered until silence
// (RenderRingOut: 100 ms below -90 dBFS, 10 s at most).
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

struct TPlayList;

struct TRenderFormat {
    enum Container : uint8_t { Wav, Flac };
    enum Sample : uint8_t { Pcm16, Pcm24, Float };  // FLAC holds 16 or 24 bits only
    Container container = Wav;
    Sample sample = Pcm16;
    int sampleRate = 44100;  // 44,100 or 48,000
};

// The container a file name asks for by its extension (.wav, .flac, in any case).
std::optional<TRenderFormat::Container> RenderContainerOf(const std::string& path);

// Why the format cannot be written (a rate other than 44,100 or 48,000, float in FLAC); empty when
// it can.
std::string RenderFormatError(const TRenderFormat& format);

struct TRenderControl {
    // Called on the rendering thread for about every tenth of a second of rendered audio and at
    // the end: the seconds rendered and the music's length up to its last event (the ringing tail
    // comes after it, so rendered may pass total).
    std::function<void(double renderedSeconds, double totalSeconds)> progress;
    // Set from any thread (or a signal handler) to end the render soon; a cancelled render writes
    // no file.
    const std::atomic<bool>* cancel = nullptr;
};

struct TRenderResult {
    enum Status : uint8_t { Done, Cancelled, Failed };
    Status status = Done;
    std::string error;    // Failed: a sentence for the user, saying why
    int64_t frames = 0;   // frames rendered (all of them when Done)
    int64_t tailFrames = 0;  // of which the ringing tail after the last event
};

// Takes the next `frames` rendered frames (stereo interleaved, -1..1); false stops the render as
// failed with the reason in *why.
using TRenderFrames = std::function<bool(const float* interleaved, int64_t frames, std::string* why)>;

// The most frames a render of the play list makes: to its last event (a song's end), then the
// longest ringing tail.
int64_t RenderMaxFrames(const TPlayList& list, int startTick, int sampleRate);

// Whether a WAV file of this many frames must be RF64 (the same layout with 64-bit sizes): its
// data would pass the 4 GiB that a WAV header can count.
bool WavNeedsRf64(int64_t frames, TRenderFormat::Sample sample);

// An audio file being written through libsndfile. A WAV file expected to need it (WavNeedsRf64)
// is written as RF64, any other as a plain WAV that refuses the data that would pass its limit:
// never a header whose sizes wrap.
class TAudioFileWriter {
public:
    // Where the bytes go: written at the current position; the header is rewritten on closing.
    struct TBytes {
        virtual ~TBytes() = default;
        virtual bool Write(const void* data, int64_t size) = 0;  // false: Error() says why
        virtual int64_t Seek(int64_t offset, int whence) = 0;     // the new position, -1 on failure
        virtual int64_t Read(void* data, int64_t size) = 0;
        virtual int64_t Tell() = 0;
        virtual int64_t Length() = 0;
        virtual std::string Error() const = 0;
    };

    // None, with libsndfile's reason or the first failed write's in *why, when it cannot start.
    static std::unique_ptr<TAudioFileWriter> Open(TBytes& bytes, const TRenderFormat& format, int64_t expectedFrames,
                                                  std::string* why);
    ~TAudioFileWriter();
    TAudioFileWriter(const TAudioFileWriter&) = delete;
    TAudioFileWriter& operator=(const TAudioFileWriter&) = delete;

    // Stereo frames, interleaved, -1..1 (beyond full scale stays at full scale).
    bool Write(const float* interleaved, int64_t frames, std::string* why);
    // Writes the header's sizes (and FLAC's last frames); a failure there loses the file.
    bool Close(std::string* why);

private:
    struct TState;
    explicit TAudioFileWriter(std::unique_ptr<TState> state);
    std::unique_ptr<TState> state_;
};

// Renders the play list, started at startTick, at sampleRate into `take`.
TRenderResult RenderPlayList(const TPlayList& list, int startTick, int sampleRate, const TRenderFrames& take,
                             const TRenderControl& control = {});

// Renders into the audio file at path, written atomically: only a finished render replaces the
// file; a cancelled or failed one leaves no file and the old one as it was. Errors read
// "cannot write the audio file PATH: REASON" (REASON the system's, e.g. "No space left on device").
TRenderResult RenderAudioFile(const TPlayList& list, int startTick, const std::string& path,
                              const TRenderFormat& format, const TRenderControl& control = {});
