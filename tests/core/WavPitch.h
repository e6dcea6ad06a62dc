/*
 * Decodes a WAV file into one channel of floats and turns that audio into a list of heard MIDI
 * notes. ReadWav fills a WavAudio. HeardNotes slides a window over the audio and asks
 * EstimatePitch for each loud enough window. It rounds each frequency with NearestMidiNote and
 * keeps runs of the same note as one HeardNote carrying the median frequency.
 */
#pragma once
// Reads a PCM WAV file and finds the pitches heard in it, for the tests that render through the
// embedded synthesizer.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

struct WavAudio {
    int sampleRate = 0;
    std::vector<float> mono;  // channels averaged, -1..1
};

// 16-bit integer or 32-bit float PCM; false for anything else.
inline bool ReadWav(const std::string& path, WavAudio* out) {
    std::ifstream in(path, std::ios::binary);
    std::vector<uint8_t> f((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    auto u16 = [&](std::size_t at) { return static_cast<uint32_t>(f[at] | (f[at + 1] << 8)); };
    auto u32 = [&](std::size_t at) { return u16(at) | (u16(at + 2) << 16); };
    if (f.size() < 12 || std::memcmp(f.data(), "RIFF", 4) != 0 || std::memcmp(f.data() + 8, "WAVE", 4) != 0) return false;
    int format = 0, channels = 0, bits = 0;
    std::size_t at = 12;
    // Walks the chunks after the 12-byte RIFF header; each chunk has a 4-byte id and a 4-byte
    // little-endian size before its body.
    while (at + 8 <= f.size()) {
        const uint32_t size = u32(at + 4);
        const std::size_t body = at + 8;
        if (std::memcmp(f.data() + at, "fmt ", 4) == 0 && body + 16 <= f.size()) {
            format = static_cast<int>(u16(body));
            channels = static_cast<int>(u16(body + 2));
            out->sampleRate = static_cast<int>(u32(body + 4));
            bits = static_cast<int>(u16(body + 14));
            if (format == 0xFFFE && size >= 26) format = static_cast<int>(u16(body + 24));  // extensible
        } else if (std::memcmp(f.data() + at, "data", 4) == 0) {
            // A data chunk met before any fmt chunk with a channel count fails the read.
            if (channels <= 0) return false;
            // A declared size past the end of the file is cut to what the file holds, and a
            // trailing partial frame is dropped.
            const std::size_t end = std::min<std::size_t>(f.size(), body + size);
            const std::size_t frameBytes = static_cast<std::size_t>(channels) * (bits / 8);
            if (frameBytes == 0) return false;
            for (std::size_t p = body; p + frameBytes <= end; p += frameBytes) {
                float sum = 0;
                for (int c = 0; c < channels; ++c) {
                    const std::size_t s = p + static_cast<std::size_t>(c) * (bits / 8);
                    if (format == 1 && bits == 16) {
                        sum += static_cast<int16_t>(u16(s)) / 32768.0f;
                    } else if (format == 3 && bits == 32) {
                        uint32_t w = u32(s);
                        float v;
                        std::memcpy(&v, &w, 4);
                        sum += v;
                    } else {
                        return false;
                    }
                }
                out->mono.push_back(sum / channels);
            }
            // Only the first data chunk is read.
            return out->sampleRate > 0;
        }
        // Chunk bodies are padded to an even length, so an odd size skips one more byte.
        at = body + size + (size & 1);
    }
    return false;
}

// Fundamental frequency of x[from, from + n) by the normalised square difference function: the
// first lag whose peak comes within 90 % of the highest one, refined by a parabola. 0 when nothing
// periodic is found between 50 Hz and 2 kHz.
inline double EstimatePitch(const std::vector<float>& x, std::size_t from, std::size_t n, int sampleRate) {
    // Lag bounds in samples: at 44100 Hz they are 22 (2 kHz) and 882 (50 Hz).
    const std::size_t minLag = static_cast<std::size_t>(sampleRate / 2000);
    const std::size_t maxLag = static_cast<std::size_t>(sampleRate / 50);
    if (from + n > x.size() || maxLag >= n) return 0;
    // Two extra slots let the parabola at a peak on maxLag read nsdf[maxLag + 1].
    std::vector<double> nsdf(maxLag + 2, 0.0);
    for (std::size_t lag = 0; lag <= maxLag + 1; ++lag) {
        double acf = 0, energy = 0;
        for (std::size_t i = 0; i + lag < n; ++i) {
            const double a = x[from + i], b = x[from + i + lag];
            acf += a * b;
            energy += a * a + b * b;
        }
        // Values lie between -1 and 1, and lag 0 gives exactly 1 for any window that is not
        // silent.
        nsdf[lag] = energy > 0 ? 2 * acf / energy : 0;
    }
    // Peaks between successive positive-going zero crossings.
    std::vector<std::size_t> peaks;
    // Skips the positive lobe that starts at the lowest lag, so that near-zero-lag peak is never
    // chosen.
    std::size_t lag = minLag;
    while (lag <= maxLag && nsdf[lag] > 0) ++lag;
    while (lag <= maxLag) {
        while (lag <= maxLag && nsdf[lag] <= 0) ++lag;
        std::size_t best = lag;
        while (lag <= maxLag && nsdf[lag] > 0) {
            if (nsdf[lag] > nsdf[best]) best = lag;
            ++lag;
        }
        if (best <= maxLag && nsdf[best] > 0) peaks.push_back(best);
    }
    double highest = 0;
    for (std::size_t p : peaks) highest = std::max(highest, nsdf[p]);
    // A highest peak below 0.5 is treated as not periodic.
    if (highest < 0.5) return 0;
    for (std::size_t p : peaks) {
        if (nsdf[p] >= 0.9 * highest) {
            // Vertex of the parabola through the peak and its two neighbours. For example, a =
            // 0.8, b = 0.9, c = 0.7 gives denom -0.3 and shift 0.05 / -0.3 ≈ -0.17, which moves
            // the lag slightly toward the higher neighbour a.
            const double a = nsdf[p - 1], b = nsdf[p], c = nsdf[p + 1];
            const double denom = a - 2 * b + c;
            const double shift = denom != 0 ? 0.5 * (a - c) / denom : 0;
            return sampleRate / (static_cast<double>(p) + shift);
        }
    }
    return 0;
}

// 440 Hz gives 69 and 261.63 Hz gives 60; callers pass only positive frequencies.
inline int NearestMidiNote(double hz) { return static_cast<int>(std::lround(69 + 12 * std::log2(hz / 440.0))); }

struct HeardNote {
    int note;
    double hz;  // median of the estimates over the note
};

// The notes heard, in order: windows louder than a tenth of the loudest, grouped into runs of one
// nearest MIDI note lasting at least minWindows windows.
inline std::vector<HeardNote> HeardNotes(const WavAudio& audio, std::size_t window = 4096, std::size_t hop = 2048,
                                         int minWindows = 3) {
    std::vector<double> rms;
    for (std::size_t at = 0; at + window <= audio.mono.size(); at += hop) {
        double s = 0;
        for (std::size_t i = 0; i < window; ++i) s += audio.mono[at + i] * audio.mono[at + i];
        // RMS for each window. Windows start every hop samples, and a final partial window is left
        // out.
        rms.push_back(std::sqrt(s / window));
    }
    double loudest = 0;
    for (double r : rms) loudest = std::max(loudest, r);
    std::vector<HeardNote> notes;
    std::vector<double> run;
    int runNote = -1;
    auto flush = [&] {
        // Runs shorter than minWindows are dropped. The median is the middle value after sorting,
        // which is the upper of the two middle values for an even count.
        if (runNote >= 0 && static_cast<int>(run.size()) >= minWindows) {
            std::sort(run.begin(), run.end());
            notes.push_back({runNote, run[run.size() / 2]});
        }
        run.clear();
        runNote = -1;
    };
    for (std::size_t w = 0; w < rms.size(); ++w) {
        // A quiet window counts as no pitch and ends the current run, so a note repeated after a
        // gap is reported twice.
        const double hz = rms[w] > 0.1 * loudest ? EstimatePitch(audio.mono, w * hop, window, audio.sampleRate) : 0;
        const int note = hz > 0 ? NearestMidiNote(hz) : -1;
        if (note != runNote) flush();
        if (note >= 0) {
            runNote = note;
            run.push_back(hz);
        }
    }
    flush();
    return notes;
}
