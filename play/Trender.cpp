/*
 * Renders a play list offline. The set-up messages go to a synthesizer engine first, then each
 * timed message goes at the sample its tick maps to through the tempo map, with audio rendered in
 * chunks between messages. Renderer pushes the synthesizer's frames through a limiter whose output
 * goes to the caller's take function, and it tracks cancellation and progress. After the last
 * event the end channels get all notes off and the ring-out tail is appended. RenderAudioFile
 * joins this to TAudioFileWriter, which writes WAV, RF64 or FLAC through libsndfile's virtual I/O
 * into an atomic file that replaces the path only after a finished render.
 */
#include "play/Trender.h"

#include <sndfile.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <thread>
#include <vector>

#include "platform/Tatomicfile.h"
#include "platform/Tmidisink.h"
#include "platform/Tsynthengine.h"
#include "play/Tplayeventtrack.h"
#include "play/Trenderlimiter.h"
#include "play/Ttempomap.h"

namespace {

// Frames asked of the synthesizer at once between events: large enough to cost nothing per call.
constexpr int kChunkFrames = 4096;

// rendered_ counts frames pushed into the limiter and frames_ those the limiter handed on;
// result.frames and progress follow frames_.
class Renderer {
public:
    Renderer(TSynthEngine& engine, const TRenderFrames& take, const TRenderControl& control, double totalSeconds)
        : engine_(engine), take_(take), control_(control), rate_(engine.SampleRate()), total_(totalSeconds),
          limiter_(engine.SampleRate(), [this](const float* frames, int64_t n) { return handOn(frames, n); }) {
        // Room for one chunk of stereo interleaved floats, two per frame.
        buffer_.resize(2 * kChunkFrames);
    }

    // Renders up to (not including) frame `end`; false when cancelled or failed.
    bool RenderTo(int64_t end) {
        // Works in chunks of at most kChunkFrames: with rendered_ 0 and end 10000 it renders 4096,
        // 4096 and 1808 frames. Cancellation is checked before each chunk, so a long gap between
        // events still stops soon.
        while (rendered_ < end) {
            if (cancelled()) return false;
            const int n = static_cast<int>(std::min<int64_t>(kChunkFrames, end - rendered_));
            engine_.Render(buffer_.data(), n);
            if (!Emit(buffer_.data(), n)) return false;
        }
        return true;
    }

    // Used for both synthesizer chunks and the ring-out tail, so rendered_ counts both.
    bool Emit(const float* frames, int64_t n) {
        rendered_ += n;
        return limiter_.Push(frames, n);
    }

    // Flushes what the limiter still holds, then reports progress once more without the
    // twentieth-of-a-second throttle, so the last report shows every frame.
    bool Finish() {
        if (!limiter_.Flush()) return false;
        if (control_.progress) control_.progress(frames_ / rate_, total_);
        return true;
    }

    // Also sets the result's status, so a caller can return result as it stands when this answers
    // true.
    bool cancelled() {
        if (control_.cancel && control_.cancel->load()) {
            result.status = TRenderResult::Cancelled;
            return true;
        }
        return false;
    }

    TRenderResult result;

private:
    // The limiter's sink. It records a take failure in result and reports progress at most every
    // rate_/20 frames, which is 2205 frames at 44100 Hz.
    bool handOn(const float* frames, int64_t n) {
        if (!take_(frames, n, &result.error)) {
            result.status = TRenderResult::Failed;
            return false;
        }
        frames_ += n;
        result.frames = frames_;
        if (control_.progress && frames_ - reported_ >= rate_ / 20) {
            reported_ = frames_;
            control_.progress(frames_ / rate_, total_);
        }
        return true;
    }

    TSynthEngine& engine_;
    // Held by reference: the take function and control must outlive the Renderer.
    const TRenderFrames& take_;
    const TRenderControl& control_;
    const double rate_;
    const double total_;
    std::vector<float> buffer_;
    int64_t rendered_ = 0;  // frames made by the synthesizer
    int64_t frames_ = 0;    // frames handed on through the limiter
    int64_t reported_ = 0;
    TRenderLimiter limiter_;
};

// Only a dot after the last slash counts: "dir.v/file" has no extension, "song.WAV" gives "wav"
// and "x." gives an empty string.
std::string lowerExtension(const std::string& path) {
    const auto slash = path.find_last_of('/');
    const auto dot = path.find_last_of('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return {};
    std::string ext = path.substr(dot + 1);
    for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return ext;
}

// libsndfile's virtual I/O callbacks; user is the TBytes passed to sf_open_virtual.
sf_count_t vLength(void* user) { return static_cast<TAudioFileWriter::TBytes*>(user)->Length(); }
sf_count_t vSeek(sf_count_t offset, int whence, void* user) { return static_cast<TAudioFileWriter::TBytes*>(user)->Seek(offset, whence); }
sf_count_t vRead(void* ptr, sf_count_t count, void* user) { return static_cast<TAudioFileWriter::TBytes*>(user)->Read(ptr, count); }
// A failed write reports zero bytes written, so libsndfile sees the failure instead of a short
// count.
sf_count_t vWrite(const void* ptr, sf_count_t count, void* user) {
    return static_cast<TAudioFileWriter::TBytes*>(user)->Write(ptr, count) ? count : 0;
}
sf_count_t vTell(void* user) { return static_cast<TAudioFileWriter::TBytes*>(user)->Tell(); }

// The atomic file's descriptor; the first failed write keeps the system's reason.
class TAtomicBytes : public TAudioFileWriter::TBytes {
public:
    explicit TAtomicBytes(TAtomicFile& file) : file_(file) {}
    bool Write(const void* data, int64_t size) override {
        // After the first failure every write fails at once, so error_ keeps the first reason
        // rather than a later one.
        if (!error_.empty()) return false;
        return file_.Write(data, static_cast<size_t>(size), &error_);
    }
    // Seek, Read, Tell and Length go straight to the atomic file's descriptor, which lets
    // libsndfile go back and rewrite the header.
    int64_t Seek(int64_t offset, int whence) override { return ::lseek(file_.Fd(), offset, whence); }
    int64_t Read(void* data, int64_t size) override {
        const ssize_t n = ::read(file_.Fd(), data, static_cast<size_t>(size));
        // A read error looks like end of file to libsndfile.
        return n < 0 ? 0 : n;
    }
    int64_t Tell() override { return ::lseek(file_.Fd(), 0, SEEK_CUR); }
    int64_t Length() override {
        struct stat st {};
        return ::fstat(file_.Fd(), &st) == 0 ? st.st_size : -1;
    }
    std::string Error() const override { return error_; }

private:
    TAtomicFile& file_;
    std::string error_;
};

// The data a WAV header can count, less room for the chunks before it.
constexpr int64_t kWavDataMax = 0xFFFFFFFFLL - 4096;

// Bytes per stereo frame: two channels times 2, 3 or 4 bytes per sample.
int64_t frameBytes(TRenderFormat::Sample sample) {
    switch (sample) {
    case TRenderFormat::Pcm16: return 4;
    case TRenderFormat::Pcm24: return 6;
    case TRenderFormat::Float: return 8;
    }
    return 8;
}

// Picks FLAC, RF64 or WAV as the container and ORs in the sample encoding.
int sndfileFormat(const TRenderFormat& f, bool rf64) {
    const int container = f.container == TRenderFormat::Flac ? SF_FORMAT_FLAC : rf64 ? SF_FORMAT_RF64 : SF_FORMAT_WAV;
    switch (f.sample) {
    case TRenderFormat::Pcm16: return container | SF_FORMAT_PCM_16;
    case TRenderFormat::Pcm24: return container | SF_FORMAT_PCM_24;
    case TRenderFormat::Float: return container | SF_FORMAT_FLOAT;
    }
    return container | SF_FORMAT_PCM_16;
}

// Play lasts until its last event's tick, also one that sends nothing; a tempo of 0 on the way
// means the clock never reaches what follows, and play would end there when stopped. A song lasts
// to the end of its last measure, empty measures included.
int64_t lastEventSample(const TTempoMap& tempoMap, const TPlayList& list, int startTick, int sampleRate) {
    int64_t last = 0;
    // Searching from the end finds the latest event the tempo map can place; events after a zero
    // tempo map to a negative sample and are passed over.
    for (auto it = list.events.rbegin(); it != list.events.rend(); ++it) {
        const int64_t s = tempoMap.Sample(it->tick, sampleRate);
        if (s >= 0) {
            last = s;
            break;
        }
    }
    // A song end after the start can lengthen play: a last event at sample 88200 with songEnd at
    // sample 132300 gives 132300.
    if (list.songEnd > startTick) last = std::max(last, tempoMap.Sample(list.songEnd, sampleRate));
    return last;
}

}  // namespace

// An upper bound on frames: at 44100 Hz with the last event at 10 s it is 441000 plus
// kRingOutMaxSeconds times 44100.
int64_t RenderMaxFrames(const TPlayList& list, int startTick, int sampleRate) {
    return lastEventSample(TTempoMap(startTick, list), list, startTick, sampleRate) + int64_t{kRingOutMaxSeconds} * sampleRate;
}

// For Pcm16 at 4 bytes a frame, RF64 is needed above (0xFFFFFFFF - 4096) / 4 = 1,073,740,799
// frames, about 6.8 hours at 44100 Hz.
bool WavNeedsRf64(int64_t frames, TRenderFormat::Sample sample) { return frames > kWavDataMax / frameBytes(sample); }

// frames counts every frame accepted so far, for checking against frameLimit; frameLimit stays -1
// for RF64 and FLAC, which have no cap.
struct TAudioFileWriter::TState {
    TBytes& bytes;
    SF_VIRTUAL_IO io{vLength, vSeek, vRead, vWrite, vTell};
    SNDFILE* snd = nullptr;
    int64_t frameLimit = -1;  // a plain WAV's: the frames its header can count
    int64_t frames = 0;
};

TAudioFileWriter::TAudioFileWriter(std::unique_ptr<TState> state) : state_(std::move(state)) {}

TAudioFileWriter::~TAudioFileWriter() {
    // Finishes the file here when Close was never called; Close clears snd, so the handle is never
    // closed twice.
    if (state_->snd) sf_close(state_->snd);
}

std::unique_ptr<TAudioFileWriter> TAudioFileWriter::Open(TBytes& bytes, const TRenderFormat& format, int64_t expectedFrames,
                                                         std::string* why) {
    auto state = std::unique_ptr<TState>(new TState{bytes});
    // expectedFrames decides RF64 before anything is written, since the container is fixed once
    // the header is out.
    const bool rf64 = format.container == TRenderFormat::Wav && WavNeedsRf64(expectedFrames, format.sample);
    // A plain WAV gets a frame cap, so Write refuses data rather than let the header's sizes wrap.
    if (format.container == TRenderFormat::Wav && !rf64) state->frameLimit = kWavDataMax / frameBytes(format.sample);
    SF_INFO info{};
    info.samplerate = format.sampleRate;
    info.channels = 2;
    info.format = sndfileFormat(format, rf64);
    // bytes is both the callbacks' user pointer and where a failed write's reason is kept.
    state->snd = sf_open_virtual(&state->io, SFM_WRITE, &info, &bytes);
    if (!state->snd) {
        // A write failure from bytes is the more specific reason; otherwise libsndfile's last open
        // error.
        if (why) *why = bytes.Error().empty() ? sf_strerror(nullptr) : bytes.Error();
        return nullptr;
    }
    // Beyond full scale stays at full scale rather than wrapping round; no time stamp in the
    // header, so that two renders of one song are the same bytes (RF64 keeps a float file's
    // peak chunk, time stamp and all).
    sf_command(state->snd, SFC_SET_CLIPPING, nullptr, SF_TRUE);
    sf_command(state->snd, SFC_SET_ADD_PEAK_CHUNK, nullptr, SF_FALSE);
    return std::unique_ptr<TAudioFileWriter>(new TAudioFileWriter(std::move(state)));
}

bool TAudioFileWriter::Write(const float* interleaved, int64_t frames, std::string* why) {
    // Checked before writing, so a refused chunk writes nothing: a Pcm16 WAV accepts at most
    // 1,073,740,799 frames in total.
    if (state_->frameLimit >= 0 && state_->frames + frames > state_->frameLimit) {
        if (why) *why = "a WAV file holds at most 4 GiB of sound";
        return false;
    }
    state_->frames += frames;
    if (state_->snd && sf_writef_float(state_->snd, interleaved, frames) == frames) return true;
    // Prefers the descriptor's system error, then libsndfile's, then "closed" when Close has
    // already run.
    if (why) *why = !state_->bytes.Error().empty() ? state_->bytes.Error() : state_->snd ? sf_strerror(state_->snd) : "closed";
    return false;
}

bool TAudioFileWriter::Close(std::string* why) {
    // Success needs a clean sf_close, which writes the header's sizes, and no failed write on the
    // way, since that header goes out through bytes too.
    const bool closed = state_->snd && sf_close(state_->snd) == 0 && state_->bytes.Error().empty();
    // Cleared whatever the outcome, so the destructor does not close again.
    state_->snd = nullptr;
    if (!closed && why) *why = state_->bytes.Error().empty() ? "the file could not be completed" : state_->bytes.Error();
    return closed;
}

std::optional<TRenderFormat::Container> RenderContainerOf(const std::string& path) {
    const std::string ext = lowerExtension(path);
    if (ext == "wav") return TRenderFormat::Wav;
    if (ext == "flac") return TRenderFormat::Flac;
    return std::nullopt;
}

std::string RenderFormatError(const TRenderFormat& format) {
    if (format.sampleRate != 44100 && format.sampleRate != 48000) return "the sample rate must be 44100 or 48000";
    if (format.container == TRenderFormat::Flac && format.sample == TRenderFormat::Float)
        return "FLAC holds 16-bit or 24-bit samples, not float";
    return {};
}

TRenderResult RenderPlayList(const TPlayList& list, int startTick, int sampleRate, const TRenderFrames& take,
                             const TRenderControl& control) {
    std::string why;
    // hardware_concurrency may answer 0; the clamp gives the engine between 1 and 16 cores.
    const int cores = static_cast<int>(std::clamp(std::thread::hardware_concurrency(), 1u, 16u));
    const std::unique_ptr<TSynthEngine> engine = TSynthEngine::Create(sampleRate, &why, true, cores);
    if (!engine) return TRenderResult{TRenderResult::Failed, "cannot render: " + why};

    // The set-up goes to the engine before sample 0; its pauses are skipped, since no hardware
    // needs the time.
    for (const TSetupStep& step : list.setup) {
        if (step.kind == TSetupStep::Long) engine->SysEx(step.bytes.data(), step.bytes.size());
        if (step.kind == TSetupStep::Short) engine->ShortMsg(step.packed);
    }

    const TTempoMap tempoMap(startTick, list);
    // Also the progress total, so the ring-out tail makes rendered seconds pass it.
    const int64_t lastSample = lastEventSample(tempoMap, list, startTick, sampleRate);
    Renderer r(*engine, take, control, static_cast<double>(lastSample) / sampleRate);
    for (const TTimedMsg& e : list.events) {
        const int64_t at = tempoMap.Sample(e.tick, sampleRate);
        // A negative sample means the clock never reaches this tick (a zero tempo before it), so
        // this event and every later one are dropped.
        if (at < 0) break;
        // Audio up to the event's sample is rendered first, so the message takes effect at that
        // sample or within the following block.
        if (!r.RenderTo(at)) return r.result;
        // A zero message only marks time: play lasts until its tick.
        if (e.msg != 0) engine->ShortMsg(e.msg);
    }
    // Also covers a song end after the last event.
    if (!r.RenderTo(lastSample)) return r.result;
    // Controller 123, all notes off, on each end channel, as live play ends; notes then release
    // into the ring-out.
    for (const uint8_t channel : list.endChannels) engine->ShortMsg(PackShortMsg(0xB0 | (channel & 0x0F), 123, 0));
    // RenderRingOut takes no cancel flag, so this is the last chance to stop before the tail.
    if (r.cancelled()) return r.result;
    const std::vector<float> tail = RenderRingOut(*engine);
    // The tail is interleaved stereo, two floats per frame.
    const int64_t tailFrames = static_cast<int64_t>(tail.size() / 2);
    // Finish flushes the limiter, so the frame count is final only after it.
    if (!r.Emit(tail.data(), tailFrames) || !r.Finish()) return r.result;
    r.result.tailFrames = tailFrames;
    return r.result;
}

TRenderResult RenderAudioFile(const TPlayList& list, int startTick, const std::string& path,
                              const TRenderFormat& format, const TRenderControl& control) {
    // Rejecting the format before anything is opened leaves any existing file untouched.
    if (const std::string bad = RenderFormatError(format); !bad.empty()) {
        return TRenderResult{TRenderResult::Failed, "cannot write the audio file " + path + ": " + bad};
    }
    auto failed = [&path](const std::string& why) {
        return TRenderResult{TRenderResult::Failed, "cannot write the audio file " + path + ": " + why};
    };
    // Writes go to a temporary file that replaces path only on Commit.
    TAtomicFile file(path);
    std::string why;
    if (!file.Open(&why)) return failed(why);

    TAtomicBytes bytes(file);
    const std::unique_ptr<TAudioFileWriter> writer =
        TAudioFileWriter::Open(bytes, format, RenderMaxFrames(list, startTick, format.sampleRate), &why);
    if (!writer) return failed(why);
    // A writer failure becomes the user's sentence with the path; RenderPlayList then returns it
    // as Failed.
    const TRenderFrames take = [&](const float* frames, int64_t n, std::string* error) {
        std::string reason;
        if (writer->Write(frames, n, &reason)) return true;
        *error = "cannot write the audio file " + path + ": " + reason;
        return false;
    };
    TRenderResult result = RenderPlayList(list, startTick, format.sampleRate, take, control);
    // Closed even after a failure or a cancel, so libsndfile releases its handle before the atomic
    // file goes.
    const bool closed = writer->Close(&why);
    if (result.status != TRenderResult::Done) return result;  // the temporary file goes with `file`
    // Only a clean close followed by a commit puts the new file at path.
    if (!closed) return failed(why);
    if (!file.Commit(&why)) return failed(why);
    return result;
}
