/*
 * Reads a Standard MIDI File from bytes into a TSmfFile. readFile checks the header, then hands
 * each MTrk chunk to a TTrackReader, which appends notes, channel messages and kept meta events to
 * the shared file and counts what it drops. A sequence number shared by all tracks records reading
 * order, so events at one tick stay ordered. Any damage is thrown as TSmfDamage with a file
 * offset, and ReadSmf and ReadSmfFile turn that, or a size or read failure, into the result's
 * error text.
 */
#include "exchange/Tsmfreader.h"

#include <algorithm>
#include <array>
#include <memory>
#include <vector>

#include "platform/Tboundedfile.h"

namespace {

// Thrown inside the reader only; the entry points turn it into the result's message.
struct TSmfDamage {
    std::string text;
};

// The header chunk's id, length and three fields.
constexpr size_t kHeaderBytes = 14;
constexpr const char* kNotSmf = "SMFファイルではありません（MThdヘッダがありません）";

// Fourteen bytes cover "MThd", the 4-byte length and the three 16-bit fields; only the id is
// checked here, and readFile checks the length.
bool isHeader(std::string_view b) { return b.size() >= kHeaderBytes && b.substr(0, 4) == "MThd"; }

// Shifting by 20 gives the limit in whole MiB, rounded down.
std::string tooLarge() { return "SMFファイルが大きすぎます（" + std::to_string(kSmfMaxFileBytes >> 20) + "MBまで）"; }

// Offsets are counted from the start of the file; track readers add base_ to their chunk position
// before calling this.
[[noreturn]] void damaged(size_t offset, const std::string& what) {
    throw TSmfDamage{"SMFファイルが壊れています（" + std::to_string(offset) + "バイト目: " + what + "）"};
}

// Big-endian. The caller must make sure that at + 4 is within the view: isHeader guarantees 14
// bytes, and readFile checks each chunk header's 8 bytes first.
uint32_t be32(std::string_view b, size_t at) {
    return (uint32_t{static_cast<uint8_t>(b[at])} << 24) | (uint32_t{static_cast<uint8_t>(b[at + 1])} << 16) |
           (uint32_t{static_cast<uint8_t>(b[at + 2])} << 8) | uint32_t{static_cast<uint8_t>(b[at + 3])};
}

uint16_t be16(std::string_view b, size_t at) {
    return static_cast<uint16_t>((static_cast<uint8_t>(b[at]) << 8) | static_cast<uint8_t>(b[at + 1]));
}

// Parses one MTrk body. sounding_ holds one slot per channel and key for a note-on that is still
// waiting for its off. seq_ refers to readFile's counter, which continues across all tracks.
class TTrackReader {
public:
    TTrackReader(std::string_view body, size_t base, uint16_t track, TSmfFile& file, const TSmfLimits& limits,
                 uint32_t& seq)
        : b_(body), base_(base), track_(track), f_(file), limits_(limits), seq_(seq) {}

    // Ticks accumulate in 64 bits, so long files of 28-bit deltas cannot overflow. Only channel
    // status bytes update the running status; system and meta events leave it as it was.
    void Read() {
        int64_t tick = 0;
        uint8_t status = 0;
        while (pos_ < b_.size()) {
            tick += varLen("デルタタイム");
            const size_t at = pos_;
            const uint8_t c = byte("イベント");
            if (c >= 0xF0) {
                // Steps back so that meta() reads and skips the status byte itself.
                pos_ = at;
                if (meta(c, tick, at)) {
                    // End of Track ends the chunk: any bytes after it are ignored, and notes still
                    // sounding end at this tick.
                    endAll(tick);
                    return;
                }
                continue;
            }
            uint8_t s = c;
            if (c >= 0x80) {
                status = c;
            } else {
                if (status == 0) damaged(base_ + at, "ランニングステータスの前にステータスがありません");
                // Under running status the byte just read is the first data byte, so dataByte must
                // read it again.
                --pos_;
                s = status;
            }
            channel(s, tick);
        }
        endAll(tick);  // a track without End of Track ends with its chunk
    }

private:
    uint8_t byte(const char* what) {
        if (pos_ >= b_.size()) damaged(base_ + pos_, std::string(what) + "がトラックの終わりを越えています");
        return static_cast<uint8_t>(b_[pos_++]);
    }

    uint8_t dataByte() {
        const size_t at = pos_;
        const uint8_t v = byte("データバイト");
        if (v >= 0x80) damaged(base_ + at, "データバイトが0x80以上です");
        return v;
    }

    // Takes seven bits per byte while the high bit is set. For example, 0x81 0x00 gives (1 << 7) |
    // 0 = 128. At most four bytes are read (28 bits); a fourth byte with its high bit set is
    // reported at the first of the four.
    uint32_t varLen(const char* what) {
        uint32_t v = 0;
        for (int i = 0; i < 4; ++i) {
            const uint8_t c = byte(what);
            v = (v << 7) | (c & 0x7F);
            if ((c & 0x80) == 0) return v;
        }
        damaged(base_ + pos_ - 4, std::string(what) + "が4バイトを越えています");
    }

    // Skips or keeps a system or meta event; answers true at End of Track.
    bool meta(uint8_t s, int64_t tick, size_t at) {
        ++pos_;  // the status byte
        if (s == 0xF0 || s == 0xF7) {
            const uint32_t n = varLen("SysExの長さ");
            // The length is compared with the bytes that remain rather than with pos_ + n, so a
            // huge n cannot wrap.
            if (n > b_.size() - pos_) damaged(base_ + at, "SysExの長さがトラックの終わりを越えています");
            // General MIDI System On is what song play sends first anyway.
            static constexpr std::string_view kSystemOnBody("\x7E\x7F\x09\x01\xF7", 5);
            // Only an F0 whose body is exactly the GM System On bytes goes uncounted; every F7
            // packet is counted.
            if (!(s == 0xF0 && b_.substr(pos_, n) == kSystemOnBody)) ++f_.sysex;
            pos_ += n;
            ++seq_;
            return false;
        }
        if (s != 0xFF) damaged(base_ + at, "不明なステータスバイトです");
        const uint8_t type = byte("メタイベント");
        const uint32_t n = varLen("メタイベントの長さ");
        if (n > b_.size() - pos_) damaged(base_ + at, "メタイベントの長さがトラックの終わりを越えています");
        const std::string_view data = b_.substr(pos_, n);
        pos_ += n;
        ++seq_;
        if (type == 0x2F) return true;
        switch (type) {
        // These are the standard text, track name, lyric, marker, tempo, time signature and key
        // signature types. Past maxMetas they are counted in otherMetas, like unknown types.
        case 0x01: case 0x03: case 0x05: case 0x06: case 0x51: case 0x58: case 0x59:
            if (f_.metas.size() < limits_.maxMetas) {
                f_.metas.push_back({tick, track_, type, std::string(data)});
                return false;
            }
            break;
        default: break;
        }
        ++f_.otherMetas;
        return false;
    }

    void channel(uint8_t s, int64_t tick) {
        const uint8_t kind = s & 0xF0;
        const uint8_t ch = s & 0x0F;
        const uint8_t d1 = dataByte();
        // Program change and channel pressure carry one data byte.
        const uint8_t d2 = kind == 0xC0 || kind == 0xD0 ? 0 : dataByte();
        // The number is taken before dispatch, so a note keeps the sequence number of its note-on.
        const uint32_t seq = seq_++;
        switch (kind) {
        case 0x90:
            // A note-on with velocity 0 is a note-off.
            if (d2 != 0) {
                noteOn(ch, d1, d2, tick, seq);
                return;
            }
            [[fallthrough]];
        case 0x80: noteOff(ch, d1, tick); return;
        case 0xA0: case 0xD0: ++f_.aftertouch; return;
        default:
            // What reaches here is control change, program change and pitch bend.
            if (f_.messages.size() >= limits_.maxMessages) {
                ++f_.messagesBeyondLimit;
                return;
            }
            f_.messages.push_back({tick, seq, track_, kind, ch, d1, d2});
        }
    }

    struct TSounding {
        bool on = false;
        int64_t start = 0;
        uint32_t seq = 0;
        uint8_t velocity = 0;
    };

    void noteOn(uint8_t ch, uint8_t key, uint8_t velocity, int64_t tick, uint32_t seq) {
        TSounding& s = sounding_[ch * 128u + key];
        // A second note-on for a sounding key ends the earlier note at this tick, then starts a
        // new one.
        if (s.on) finish(ch, key, tick);
        s = {true, tick, seq, velocity};
    }

    void noteOff(uint8_t ch, uint8_t key, int64_t tick) {
        if (!sounding_[ch * 128u + key].on) {
            ++f_.unmatchedOffs;
            return;
        }
        finish(ch, key, tick);
    }

    void finish(uint8_t ch, uint8_t key, int64_t tick) {
        TSounding& s = sounding_[ch * 128u + key];
        s.on = false;
        // The slot is cleared even past the limit, so the key can sound again.
        if (f_.notes.size() >= limits_.maxNotes) {
            ++f_.notesBeyondLimit;
            return;
        }
        f_.notes.push_back({s.start, tick, s.seq, track_, ch, key, s.velocity});
    }

    void endAll(int64_t tick) {
        for (uint8_t ch = 0; ch < 16; ++ch)
            for (uint8_t key = 0; key < 128; ++key)
                if (sounding_[ch * 128u + key].on) finish(ch, key, tick);
        // endTick ends up as the latest last tick of any track.
        f_.endTick = std::max(f_.endTick, tick);
    }

    std::string_view b_;
    size_t base_;
    size_t pos_ = 0;
    uint16_t track_;
    TSmfFile& f_;
    const TSmfLimits& limits_;
    uint32_t& seq_;
    std::array<TSounding, 16 * 128> sounding_{};
};

TSmfFile readFile(std::string_view b, const TSmfLimits& limits) {
    if (b.empty()) throw TSmfDamage{"SMFファイルではありません（ファイルが空です）"};
    if (!isHeader(b)) throw TSmfDamage{kNotSmf};
    const uint32_t headerLength = be32(b, 4);
    if (headerLength < 6) damaged(4, "ヘッダの長さが6より短いです");
    // At this point b.size() is at least 14, so the subtraction cannot wrap.
    if (headerLength > b.size() - 8) damaged(4, "ヘッダの長さがファイルの終わりを越えています");
    TSmfFile f;
    f.format = be16(b, 8);
    f.trackCount = be16(b, 10);
    const uint16_t division = be16(b, 12);
    if (f.format == 2) throw TSmfDamage{"フォーマット2のSMFファイルは読み込めません"};
    if (f.format > 2) damaged(8, "フォーマット" + std::to_string(f.format) + "は不明です");
    if (division & 0x8000) throw TSmfDamage{"SMPTE形式の時間単位のSMFファイルは読み込めません"};
    if (division == 0) damaged(12, "四分音符あたりのティック数が0です");
    if (f.trackCount == 0) damaged(10, "トラック数が0です");
    if (f.format == 0 && f.trackCount != 1) damaged(10, "フォーマット0でトラック数が1ではありません");
    f.division = division;

    // Chunks start after the declared header length, so any extra header bytes are skipped.
    size_t pos = 8 + headerLength;
    uint32_t seq = 0;
    int tracks = 0;
    // Non-MTrk chunks are skipped and counted without using up a track. Chunks after the declared
    // number of tracks are never read.
    while (pos < b.size() && tracks < f.trackCount) {
        if (b.size() - pos < 8) damaged(pos, "チャンクのヘッダが途中で切れています");
        const std::string_view id = b.substr(pos, 4);
        const uint32_t length = be32(b, pos + 4);
        if (length > b.size() - pos - 8) damaged(pos + 4, "チャンクの長さがファイルの終わりを越えています");
        if (id == "MTrk") {
            // A new reader per chunk starts each track with no sounding notes. Its track number
            // counts MTrk chunks only.
            auto reader = std::make_unique<TTrackReader>(b.substr(pos + 8, length), pos + 8, static_cast<uint16_t>(tracks),
                                                         f, limits, seq);
            reader->Read();
            ++tracks;
        } else {
            ++f.otherChunks;
        }
        pos += 8 + size_t{length};
    }
    if (tracks < f.trackCount)
        damaged(b.size(), "トラックが" + std::to_string(f.trackCount) + "個のうち" + std::to_string(tracks) + "個しかありません");
    // Notes starting at the same tick keep the order of their note-ons. For example, at tick 480 a
    // note from track 0 (seq 12) comes before one from track 1 (seq 90).
    std::stable_sort(f.notes.begin(), f.notes.end(), [](const TSmfNote& a, const TSmfNote& c) {
        return a.start != c.start ? a.start < c.start : a.seq < c.seq;
    });
    return f;
}

}  // namespace

TSmfReadResult ReadSmf(std::string_view bytes, const TSmfLimits& limits) {
    TSmfReadResult r;
    // The size is checked before any parsing.
    if (static_cast<int64_t>(bytes.size()) > kSmfMaxFileBytes) {
        r.error = tooLarge();
        return r;
    }
    try {
        r.file = readFile(bytes, limits);
    } catch (const TSmfDamage& d) {
        r.error = d.text;
    }
    return r;
}

TSmfReadResult ReadSmfFile(const std::string& path, const TSmfLimits& limits) {
    std::string bytes;
    // An empty file reaches the reader, which says so.
    const TFileHead head{kHeaderBytes, false, [](std::string_view b) { return b.empty() || isHeader(b); }};
    switch (ReadBoundedFile(path, kSmfMaxFileBytes, head, bytes)) {
        case TBoundedRead::Read: return ReadSmf(bytes, limits);
        case TBoundedRead::Missing: return {std::nullopt, "指定したファイルはありません"};
        case TBoundedRead::WrongHead: return {std::nullopt, kNotSmf};
        case TBoundedRead::TooLarge: return {std::nullopt, tooLarge()};
        // Both cases share the generic unreadable message below.
        case TBoundedRead::NotRegular:
        case TBoundedRead::Unreadable: break;
    }
    return {std::nullopt, "ファイルを読み込めません"};
}
