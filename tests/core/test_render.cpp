// The offline render: notes at their exact samples through the tempo map, the same bytes every
// time, the ringing tail, cancelling and failing without touching the old file; and the real-time
// WAV sink's ringing tail on closing.
#include <gtest/gtest.h>

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <set>
#include <cmath>
#include <cstring>
#include <fstream>
#include <thread>

#include "QvplayRun.h"
#include "SmallDisk.h"
#include "WavPitch.h"
#include "platform/Tmidisink.h"
#include "platform/Tmidisinksynth.h"
#include "platform/Tsynthengine.h"
#include "play/Tplayrequest.h"
#include "play/Tplayeventtrack.h"
#include "play/Trender.h"
#include "play/Trenderlimiter.h"
#include "play/Tsongevents.h"
#include "song/Tsong.h"
#include "song/Tsongfile.h"

namespace {

const std::string kSong = std::string(QV_SOURCE_DIR) + "/examples/Sunset.QVSong";

// FluidSynth keeps a SoundFont's samples while a synthesizer holds them: one held for the whole
// run spares every render but the first the loading of the SoundFont.
struct SoundFontHeld : testing::Environment {
    void SetUp() override { engine = TSynthEngine::Create(44100, nullptr); }
    void TearDown() override { engine.reset(); }
    std::unique_ptr<TSynthEngine> engine;
};
testing::Environment* const kHeld = testing::AddGlobalTestEnvironment(new SoundFontHeld);
const float kMinus90dB = 3.1623e-5f;

std::string tempFile(const std::string& name) {
    return testing::TempDir() + "render_" + std::to_string(::getpid()) + "_" + name;
}

std::vector<std::string> folderEntries(const std::string& folder) {
    std::vector<std::string> names;
    if (DIR* d = ::opendir(folder.c_str())) {
        while (const dirent* e = ::readdir(d)) {
            const std::string n = e->d_name;
            if (n != "." && n != "..") names.push_back(n);
        }
        ::closedir(d);
    }
    std::sort(names.begin(), names.end());
    return names;
}

// A piano note on channel 0 at `tick`, a quarter note long, after General MIDI System On.
TPlayList singleNote(int tick, int16_t tempo, std::vector<TTempoChange> changes) {
    TPlayList list;
    list.setup.push_back(TSetupStep{TSetupStep::Long, kSystemOn});
    list.setup.push_back(TSetupStep{TSetupStep::Pause, {}, 0, 300});
    list.setup.push_back(TSetupStep{TSetupStep::Short, {}, PackShortMsg(0xC0, 0)});
    list.tempo = tempo;
    list.tempoChanges = std::move(changes);
    list.events = {{tick, PackShortMsg(0x90, 60, 100)}, {tick + 48, PackShortMsg(0x80, 60, 0)}};
    list.endChannels = {0};
    return list;
}

// The first sample louder than the synthesizer's own floor (its reverb idles near 3e-8).
std::ptrdiff_t onsetOf(const WavAudio& audio) {
    for (std::size_t i = 0; i < audio.mono.size(); ++i) {
        if (std::fabs(audio.mono[i]) > 1e-6f) return static_cast<std::ptrdiff_t>(i);
    }
    return -1;
}

std::ptrdiff_t renderedOnset(const TPlayList& list, int rate) {
    const std::string path = tempFile("onset.wav");
    const TRenderResult r = RenderAudioFile(list, 0, path, {TRenderFormat::Wav, TRenderFormat::Float, rate});
    EXPECT_EQ(r.status, TRenderResult::Done) << r.error;
    WavAudio audio;
    EXPECT_TRUE(ReadWav(path, &audio));
    EXPECT_EQ(audio.sampleRate, rate);
    std::remove(path.c_str());
    return onsetOf(audio);
}

}  // namespace

// Each note sounds at its tick's exact sample (tick to seconds by the tempo map, to the nearest
// sample), never early, and at most 63 samples late: the synthesizer starts a note at the start
// of its next 64-frame block. The piano's own attack (its first samples rise from the floor) is
// measured on a note at sample 0 and taken off.
TEST(RenderOnsets, EveryNoteAtItsExactSampleOrLessThanOneBlockLate) {
    // Tempo 120 (a tick is 1/96 s), then 97 from tick 96 (one second in).
    const std::vector<TTempoChange> changes = {{96, 97}};
    auto exactSeconds = [](int tick) {
        return tick <= 96 ? tick / 96.0L : 1.0L + (tick - 96) * 60.0L / (97 * 48.0L);
    };
    for (const int rate : {44100, 48000}) {
        SCOPED_TRACE(rate);
        const std::ptrdiff_t attack = renderedOnset(singleNote(0, 120, changes), rate);
        ASSERT_GE(attack, 0);
        ASSERT_LT(attack, 64);
        std::ptrdiff_t latest = 0;
        std::set<std::ptrdiff_t> lates;
        for (const int tick : {1, 2, 3, 7, 50, 95, 96, 97, 101, 150, 233}) {
            SCOPED_TRACE(tick);
            const auto exact = static_cast<std::ptrdiff_t>(std::floor(exactSeconds(tick) * rate + 0.5L));
            const std::ptrdiff_t late = renderedOnset(singleNote(tick, 120, changes), rate) - attack - exact;
            EXPECT_GE(late, 0) << "early";
            EXPECT_LE(late, 63);
            latest = std::max(latest, late);
            lates.insert(late);
        }
        RecordProperty("latest_onset_samples_" + std::to_string(rate), static_cast<int>(latest));
        EXPECT_GT(lates.size(), 3u) << "the notes fall at different places in their blocks";
    }
}

// The example song renders to the same bytes twice, in every format; its tail rings after the
// last event and ends in silence.
TEST(RenderSong, SameBytesEveryTimeAndATailThatEndsInSilence) {
    TSongReadResult read = ReadSongFile(kSong, nullptr);
    ASSERT_TRUE(read.song);
    const TPlayList list = songRequestPlayList(*read.song, {});
    const TRenderFormat formats[] = {{TRenderFormat::Wav, TRenderFormat::Pcm16, 44100},
                                     {TRenderFormat::Wav, TRenderFormat::Float, 48000},
                                     {TRenderFormat::Flac, TRenderFormat::Pcm24, 44100}};
    for (const TRenderFormat& f : formats) {
        SCOPED_TRACE(int(f.container) * 10 + int(f.sample));
        const std::string a = tempFile("a"), b = tempFile("b");
        const TRenderResult ra = RenderAudioFile(list, 0, a, f), rb = RenderAudioFile(list, 0, b, f);
        ASSERT_EQ(ra.status, TRenderResult::Done) << ra.error;
        ASSERT_EQ(rb.status, TRenderResult::Done) << rb.error;
        const std::string bytes = ReadWholeFile(a);
        EXPECT_GT(bytes.size(), 100000u);
        EXPECT_TRUE(bytes == ReadWholeFile(b)) << "two renders differ";
        std::remove(a.c_str());
        std::remove(b.c_str());
    }

    // The tail in float, where -90 dBFS is exact: sound after the last event, the last 100 ms
    // below -90 dBFS, the 10 s bound not reached.
    const std::string path = tempFile("tail.wav");
    const TRenderResult r = RenderAudioFile(list, 0, path, {TRenderFormat::Wav, TRenderFormat::Float, 44100});
    ASSERT_EQ(r.status, TRenderResult::Done) << r.error;
    WavAudio audio;
    ASSERT_TRUE(ReadWav(path, &audio));
    std::remove(path.c_str());
    ASSERT_EQ(static_cast<int64_t>(audio.mono.size()), r.frames);
    ASSERT_GT(r.tailFrames, 4410);
    ASSERT_LT(r.tailFrames, 441000);
    const std::size_t tailStart = audio.mono.size() - static_cast<std::size_t>(r.tailFrames);
    float ringing = 0;
    for (std::size_t i = tailStart; i < tailStart + 4410; ++i) ringing = std::max(ringing, std::fabs(audio.mono[i]));
    EXPECT_GT(ringing, 1e-3f) << "notes still ring when play ends";
    float last = 0;
    for (std::size_t i = audio.mono.size() - 4410; i < audio.mono.size(); ++i) last = std::max(last, std::fabs(audio.mono[i]));
    EXPECT_LT(last, kMinus90dB);
}

// A song renders to the end of its last measure, then its tail, as its SMF lasts: trailing empty
// measures are not dropped. Eight measures of 4/4 at 120 are 16 s; one note in the first measure.
TEST(RenderSong, LastsToTheSongsEndThenRingsOut) {
    TSong song;
    auto track = std::make_unique<TSequencerTrack>(&song);
    song.addSequencerTrack(std::move(track))->GetPhrase()->GetNoteTrack().Add(TNote(0, 60, 48, 100, false));
    const TPlayList list = songRequestPlayList(song, {});
    struct Case {
        int startTick;
        int64_t frames;  // before the tail
    };
    for (const Case c : {Case{0, 16 * 44100}, Case{768, 8 * 44100}, Case{1440, 44100}}) {
        SCOPED_TRACE(c.startTick);
        TPlayRequest request;
        request.startTick = c.startTick;
        int64_t taken = 0;
        const TRenderResult r = RenderPlayList(songRequestPlayList(song, request), c.startTick, 44100,
                                               [&taken](const float*, int64_t n, std::string*) {
                                                   taken += n;
                                                   return true;
                                               });
        ASSERT_EQ(r.status, TRenderResult::Done) << r.error;
        EXPECT_EQ(r.frames, taken);
        EXPECT_EQ(r.frames - r.tailFrames, c.frames);
    }
    // A phrase's play list has no song end: it lasts to its last event.
    TPlayList phrase = list;
    phrase.songEnd = 0;
    const TRenderResult r = RenderPlayList(phrase, 0, 44100, [](const float*, int64_t, std::string*) { return true; });
    EXPECT_EQ(r.frames - r.tailFrames, 22050);  // the note's end at tick 48: half a second
}

// A note held by the sustain pedal rings for ever: the tail stops at 10 s and fades out over its
// last 10 ms.
TEST(RenderSong, AToneThatNeverEndsIsCutAtTenSecondsWithAFade) {
    TPlayList list = singleNote(0, 120, {});
    list.setup.push_back(TSetupStep{TSetupStep::Short, {}, PackShortMsg(0xC0, 19)});  // church organ
    list.setup.push_back(TSetupStep{TSetupStep::Short, {}, PackShortMsg(0xB0, 64, 127)});
    const std::string path = tempFile("organ.wav");
    const TRenderResult r = RenderAudioFile(list, 0, path, {TRenderFormat::Wav, TRenderFormat::Float, 48000});
    ASSERT_EQ(r.status, TRenderResult::Done) << r.error;
    EXPECT_EQ(r.tailFrames, 480000);
    WavAudio audio;
    ASSERT_TRUE(ReadWav(path, &audio));
    std::remove(path.c_str());
    const std::size_t n = audio.mono.size();
    auto peak = [&](std::size_t from, std::size_t to) {
        float p = 0;
        for (std::size_t i = from; i < to; ++i) p = std::max(p, std::fabs(audio.mono[i]));
        return p;
    };
    const float before = peak(n - 960, n - 480);
    EXPECT_GT(before, 1e-2f) << "still sounding when cut";
    EXPECT_LT(peak(n - 120, n), before * 0.3f) << "faded";
    EXPECT_EQ(audio.mono[n - 1], 0.0f);
}

namespace {

// A file that keeps its first 64 KB (the header) and only counts what lies beyond, so that a WAV
// past 4 GiB is written without the disk.
struct HeaderOnlyBytes : TAudioFileWriter::TBytes {
    std::string head = std::string(65536, '\0');
    int64_t position = 0;
    int64_t length = 0;
    bool Write(const void* data, int64_t size) override {
        if (position < static_cast<int64_t>(head.size())) {
            const int64_t n = std::min<int64_t>(size, static_cast<int64_t>(head.size()) - position);
            std::memcpy(head.data() + position, data, static_cast<size_t>(n));
        }
        position += size;
        length = std::max(length, position);
        return true;
    }
    int64_t Seek(int64_t offset, int whence) override {
        position = (whence == SEEK_SET ? 0 : whence == SEEK_CUR ? position : length) + offset;
        return position;
    }
    int64_t Read(void* data, int64_t size) override {
        const int64_t n = std::max<int64_t>(0, std::min(size, length - position));
        for (int64_t i = 0; i < n; ++i)
            static_cast<char*>(data)[i] = position + i < static_cast<int64_t>(head.size()) ? head[static_cast<size_t>(position + i)] : 0;
        position += n;
        return n;
    }
    int64_t Tell() override { return position; }
    int64_t Length() override { return length; }
    std::string Error() const override { return {}; }

    uint32_t u32(size_t at) const {
        uint32_t v = 0;
        for (int k = 3; k >= 0; --k) v = v << 8 | static_cast<uint8_t>(head[at + static_cast<size_t>(k)]);
        return v;
    }
    uint64_t u64(size_t at) const { return uint64_t{u32(at + 4)} << 32 | u32(at); }
    // The offset of a chunk's size field, or npos.
    size_t chunk(const char* id) const { return head.find(id, 12) == std::string::npos ? std::string::npos : head.find(id, 12) + 4; }
};

}  // namespace

// A WAV whose data would pass the 4 GiB a WAV header can count is written as RF64, its 64-bit
// sizes true; a shorter one as a plain WAV with true sizes, which refuses data past its limit
// rather than wrap its sizes.
TEST(RenderFile, AWavPastFourGibibytesIsRf64WithTrueSizes) {
    const TRenderFormat format{TRenderFormat::Wav, TRenderFormat::Float, 44100};
    const int64_t past = (int64_t{1} << 29) + 65536;  // 8 bytes a frame: 4 GiB and half a megabyte
    EXPECT_FALSE(WavNeedsRf64(past - 70000, TRenderFormat::Float));
    EXPECT_TRUE(WavNeedsRf64(past, TRenderFormat::Float));
    EXPECT_FALSE(WavNeedsRf64(past, TRenderFormat::Pcm16));
    EXPECT_TRUE(WavNeedsRf64(2 * past, TRenderFormat::Pcm16));
    TPlayList list;
    list.events = {{96, 0}};  // one second at 120
    EXPECT_EQ(RenderMaxFrames(list, 0, 48000), 48000 + 480000);

    const std::vector<float> chunk(2 * 65536, 0.25f);
    struct Case {
        int64_t frames;    // written
        int64_t expected;  // told when opening
        const char* magic;
    };
    for (const Case c : {Case{44100, 44100, "RIFF"}, Case{past, past, "RF64"}, Case{past, 44100, nullptr}}) {
        SCOPED_TRACE(c.magic ? c.magic : "refused");
        HeaderOnlyBytes bytes;
        std::string why;
        const std::unique_ptr<TAudioFileWriter> writer = TAudioFileWriter::Open(bytes, format, c.expected, &why);
        ASSERT_TRUE(writer) << why;
        bool written = true;
        for (int64_t done = 0; done < c.frames && written;) {
            const int64_t n = std::min<int64_t>(65536, c.frames - done);
            written = writer->Write(chunk.data(), n, &why);
            done += n;
        }
        if (!c.magic) {
            EXPECT_FALSE(written);
            EXPECT_EQ(why, "a WAV file holds at most 4 GiB of sound");
            EXPECT_LE(bytes.length, int64_t{0xFFFFFFFF});
            continue;
        }
        ASSERT_TRUE(written) << why;
        ASSERT_TRUE(writer->Close(&why)) << why;
        const uint64_t dataBytes = static_cast<uint64_t>(c.frames) * 8;
        const size_t data = bytes.chunk("data");
        ASSERT_NE(data, std::string::npos);
        EXPECT_EQ(bytes.head.substr(0, 4), c.magic);
        EXPECT_EQ(static_cast<uint64_t>(bytes.length), data + 4 + dataBytes);
        if (std::string(c.magic) == "RIFF") {
            EXPECT_EQ(bytes.u32(data), dataBytes);
            EXPECT_EQ(bytes.u32(4), static_cast<uint64_t>(bytes.length) - 8);
        } else {
            const size_t ds64 = bytes.chunk("ds64");
            ASSERT_NE(ds64, std::string::npos);
            EXPECT_EQ(bytes.u32(4), 0xFFFFFFFFu);
            EXPECT_EQ(bytes.u32(data), 0xFFFFFFFFu);
            EXPECT_EQ(bytes.u64(ds64 + 4), static_cast<uint64_t>(bytes.length) - 8);  // the RIFF size
            EXPECT_EQ(bytes.u64(ds64 + 12), dataBytes);
            EXPECT_EQ(bytes.u64(ds64 + 20), static_cast<uint64_t>(c.frames));
        }
    }
}

namespace {

// The true peak of stereo frames in dBFS, measured at eight times the rate with a long windowed
// sinc: independent of the limiter's own short estimate.
double truePeakDb(const std::vector<float>& frames) {
    const double pi = std::acos(-1.0);
    constexpr int kHalf = 24;
    const auto n = static_cast<int64_t>(frames.size() / 2);
    std::vector<std::vector<double>> coef(8);
    for (int p = 0; p < 8; ++p) {
        for (int k = -kHalf; k <= kHalf; ++k) {
            const double t = k - p / 8.0;
            const double sinc = t == 0 ? 1.0 : std::sin(pi * t) / (pi * t);
            coef[static_cast<size_t>(p)].push_back(sinc * (0.5 + 0.5 * std::cos(pi * t / (kHalf + 1))));
        }
    }
    double peak = 0;
    for (int ch = 0; ch < 2; ++ch) {
        for (int64_t i = 0; i < n; ++i) {
            for (const std::vector<double>& c : coef) {
                double v = 0;
                for (int k = -kHalf; k <= kHalf; ++k) {
                    const int64_t j = i + k;
                    if (j >= 0 && j < n) v += c[static_cast<size_t>(k + kHalf)] * frames[static_cast<size_t>(2 * j + ch)];
                }
                peak = std::max(peak, std::fabs(v));
            }
        }
    }
    return 20 * std::log10(peak);
}

// Pushes the frames through a limiter in pieces of the given sizes, in turn, and flushes it.
std::vector<float> limited(const std::vector<float>& in, const std::vector<int64_t>& pieces, int64_t* limitedFrames = nullptr) {
    std::vector<float> out;
    TRenderLimiter limiter(44100, [&out](const float* f, int64_t n) {
        out.insert(out.end(), f, f + 2 * n);
        return true;
    });
    const auto frames = static_cast<int64_t>(in.size() / 2);
    for (int64_t at = 0, i = 0; at < frames; ++i) {
        const int64_t n = std::min(pieces[static_cast<size_t>(i) % pieces.size()], frames - at);
        EXPECT_TRUE(limiter.Push(in.data() + 2 * at, n));
        at += n;
    }
    EXPECT_TRUE(limiter.Flush());
    if (limitedFrames) *limitedFrames = limiter.LimitedFrames();
    return out;
}

}  // namespace

// The limiter leaves music below its ceiling as it is, bit for bit and in place; louder music,
// also peaks between the samples (a quarter-rate tone sampled 45 degrees off its crests), comes
// out at or below -1 dBFS true peak, the quiet music before and well after it untouched.
TEST(RenderLimiter, LeavesQuietMusicAloneAndKeepsLoudMusicBelowMinusOneDbfs) {
    const double pi = std::acos(-1.0);
    const int64_t frames = 66150;
    std::vector<float> quiet(2 * frames);
    for (int64_t i = 0; i < frames; ++i) {
        quiet[static_cast<size_t>(2 * i)] = static_cast<float>(0.5 * std::sin(2 * pi * 440 * i / 44100.0));
        quiet[static_cast<size_t>(2 * i + 1)] = static_cast<float>(0.5 * std::sin(2 * pi * 660 * i / 44100.0));
    }
    int64_t touched = -1;
    EXPECT_EQ(limited(quiet, {frames}, &touched), quiet);
    EXPECT_EQ(touched, 0);
    EXPECT_EQ(limited(quiet, {1, 63, 4096, 7}), quiet);

    // From 0.4 s to 0.6 s: a tone whose samples reach 0.95 and whose crests between them reach
    // 1.34 (+2.6 dBFS), on the left, and a +6 dBFS sine on the right.
    std::vector<float> loud = quiet;
    for (int64_t i = 17640; i < 26460; ++i) {
        loud[static_cast<size_t>(2 * i)] = static_cast<float>(1.34 * std::sin(pi / 2 * i + pi / 4));
        loud[static_cast<size_t>(2 * i + 1)] = static_cast<float>(2.0 * std::sin(2 * pi * 1000 * i / 44100.0));
    }
    const std::vector<float> out = limited(loud, {4096, 100});
    ASSERT_EQ(out.size(), loud.size());
    EXPECT_LE(truePeakDb(out), -1.0);
    EXPECT_GT(truePeakDb(out), -2.0) << "limited far below the ceiling";
    const auto same = [&](int64_t from, int64_t to) {
        return std::equal(out.begin() + 2 * from, out.begin() + 2 * to, loud.begin() + 2 * from);
    };
    EXPECT_TRUE(same(0, 17640 - 200)) << "touched long before the loud part";
    EXPECT_TRUE(same(60000, frames)) << "not recovered long after it";
}

// Dense General MIDI music at full velocity (sixteen channels of brass, strings, organ and drums
// playing four-note chords fortissimo) renders with a true peak at or below -1 dBFS.
TEST(RenderSong, DenseMusicAtFullVelocityStaysBelowMinusOneDbfs) {
    TSong song;
    const int programs[] = {61, 56, 57, 58, 48, 49, 19, 16, 0, 0, 33, 29, 30, 52, 60, 71};
    for (int ch = 0; ch < 16; ++ch) {
        auto track = std::make_unique<TSequencerTrack>(&song);
        track->SetChannel(static_cast<uint8_t>(ch));
        TPhrase* p = song.addSequencerTrack(std::move(track))->GetPhrase();
        p->SetProgramNumber(static_cast<int8_t>(programs[ch]));
        p->SetVolume(127);
        p->SetExpression(127);
        for (int beat = 0; beat < 16; ++beat) {
            const int root = 48 + (beat / 4 % 2) * 5 + (ch % 3 == 0 ? 12 : 0);
            for (const int step : {0, 4, 7, 12})
                p->GetNoteTrack().Add(TNote(48 * beat, static_cast<int8_t>(ch == 9 ? 35 + step : root + step), 46, 127, false));
        }
    }
    std::vector<float> audio;
    const TRenderResult r = RenderPlayList(songRequestPlayList(song, {}), 0, 44100, [&audio](const float* f, int64_t n, std::string*) {
        audio.insert(audio.end(), f, f + 2 * n);
        return true;
    });
    ASSERT_EQ(r.status, TRenderResult::Done) << r.error;
    ASSERT_EQ(static_cast<int64_t>(audio.size()), 2 * r.frames);
    const double peak = truePeakDb(std::vector<float>(audio.begin(), audio.begin() + 2 * 44100 * 4));
    EXPECT_LE(peak, -1.0);
    EXPECT_GT(peak, -6.0) << "far quieter than it need be";
}

// A cancelled render and a failed one leave no file and the old one as it was.
TEST(RenderFile, CancelledOrFailedLeavesTheOldFile) {
    TSongReadResult read = ReadSongFile(kSong, nullptr);
    ASSERT_TRUE(read.song);
    const TPlayList list = songRequestPlayList(*read.song, {});
    const std::string old = "the old file";

    const std::string folder = tempFile("cancel");
    ASSERT_EQ(::mkdir(folder.c_str(), 0700), 0);
    const std::string path = folder + "/song.wav";
    std::ofstream(path, std::ios::binary) << old;
    std::atomic<bool> cancel{false};
    std::vector<std::pair<double, double>> reports;
    TRenderControl control;
    control.cancel = &cancel;
    control.progress = [&](double rendered, double total) {
        reports.emplace_back(rendered, total);
        if (rendered > 2.0) cancel = true;
    };
    const TRenderResult r = RenderAudioFile(list, 0, path, {}, control);
    EXPECT_EQ(r.status, TRenderResult::Cancelled);
    ASSERT_GE(reports.size(), 15u);
    EXPECT_NEAR(reports.back().first, 2.1, 0.1);
    EXPECT_NEAR(reports.back().second, 16.0, 0.01) << "8 measures of 4/4 at 120";
    EXPECT_EQ(ReadWholeFile(path), old);
    EXPECT_EQ(folderEntries(folder), std::vector<std::string>{"song.wav"});
    std::remove(path.c_str());
    ::rmdir(folder.c_str());

    SmallDisk disk(256 * 1024);  // the song takes about 3 MB
    if (!disk.Mounted()) GTEST_SKIP() << "cannot mount a small file system here (needs root)";
    std::ofstream(disk.File("song.wav"), std::ios::binary) << old;
    TRenderResult full = RenderAudioFile(list, 0, disk.File("song.wav"), {});
    EXPECT_EQ(full.status, TRenderResult::Failed);
    EXPECT_EQ(full.error, "cannot write the audio file " + disk.File("song.wav") + ": ディスクの空きがありません");
    EXPECT_EQ(ReadWholeFile(disk.File("song.wav")), old);
    EXPECT_EQ(folderEntries(disk.Path()), std::vector<std::string>{"song.wav"});

    ASSERT_TRUE(disk.MakeReadOnly());
    full = RenderAudioFile(list, 0, disk.File("new.flac"), {TRenderFormat::Flac});
    EXPECT_EQ(full.status, TRenderResult::Failed);
    EXPECT_EQ(full.error, "cannot write the audio file " + disk.File("new.flac") + ": 読み取り専用の場所です");
    EXPECT_EQ(folderEntries(disk.Path()), std::vector<std::string>{"song.wav"});
}

// The real-time WAV sink renders what still rings when it closes: the file ends after 100 ms
// below -90 dBFS, not while the note's release sounds.
TEST(WavSinkTail, ClosingRendersTheRingingNoteToSilence) {
    const std::string path = tempFile("sink.wav");
    {
        TSynthSink sink(path);
        ASSERT_TRUE(sink.Open()) << sink.LastError();
        sink.ShortMsg(PackShortMsg(0x90, 60, 110));
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        sink.ShortMsg(PackShortMsg(0x80, 60, 0));
        sink.Close();
        EXPECT_EQ(sink.OutputFailure(), "");
    }
    WavAudio audio;
    ASSERT_TRUE(ReadWav(path, &audio));
    std::remove(path.c_str());
    const std::size_t n = audio.mono.size();
    ASSERT_GT(n, 44100u * 4 / 10);
    float last = 0;
    for (std::size_t i = n - 4410; i < n; ++i) last = std::max(last, std::fabs(audio.mono[i]));
    EXPECT_LE(last, 1.5f / 32768) << "ends in silence (16 bits: at most one step)";
    float ringing = 0;
    for (std::size_t i = 44100 * 35 / 100; i < n; ++i) ringing = std::max(ringing, std::fabs(audio.mono[i]));
    EXPECT_GT(ringing, 1e-3f) << "the release rings on after the note off";
}
