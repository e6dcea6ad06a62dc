/*
 * Reads and writes the song file, a line-based text stored in Shift-JIS with CR LF line ends.
 * Writing walks the song once through songTextParts, which hands out pieces in the order the
 * parser expects: header lines, measures, length, texts, scale and chord scenes, library phrases,
 * sequencer tracks, arranger and rhythm tracks, then EndSong. Reading feeds each decoded line to
 * TSongParser, a stage machine that builds a fresh song and counts the lines it cannot use. Only a
 * song read through to EndSong is handed out or adopted into a shown song. A TSongReadStop
 * installed on the reading thread lets another thread stop the read.
 */
#include "song/Tsongfile.h"

#include <algorithm>
#include <filesystem>
#include <functional>
#include <new>
#include <sstream>
#include <vector>

#include "model/Tfileheader.h"
#include "model/Globalvalue.h"
#include "model/Tmidilimits.h"
#include "model/Tphrasetext.h"
#include "platform/Tatomicfile.h"
#include "platform/Tboundedfile.h"
#include "platform/Tdecimal.h"
#include "platform/Tlinereader.h"
#include "platform/Tsjis.h"
#include "platform/Tutf16.h"
#include "song/Tsong.h"

namespace {

// Lines of the format that are compared whole (BeginSong is matched as the first item of its
// line).
constexpr const char* EditorLine = "SongEditor";
constexpr const char* BeginSongLine = "BeginSong";
constexpr const char* EndSongLine = "EndSong";
constexpr const char* BeginPhraseLine = "BeginPhrase";
constexpr const char* EndPhraseLine = "EndPhrase";

// Messages for the user; failure() pairs each one with SongFileErrorCaption.
constexpr const char* WrongFormat = "ファイル形式が異なります";
constexpr const char* NoFile = "指定したファイルはありません";
constexpr const char* NoMemory = "メモリが足りないため、ソングを読み込めませんでした。";
constexpr const char* Stopped = "ソングの読み込みを中止しました。";
constexpr const char* NoEndSong = "ソングファイルが途中で終わっています（EndSongがありません）。";

std::string num(int v) { return std::to_string(v); }

// Installed by TSongReadStop for the current thread only. A parser copies it when it is
// constructed, so the stop must be in place before the parser is made.
thread_local const std::atomic<bool>* tReadStop = nullptr;

// With no flag installed, a read never stops early.
bool stopAsked(const std::atomic<bool>* stop) { return stop && stop->load(std::memory_order_relaxed); }

// A text or name stays on its line.
std::string oneLine(std::string_view text) {
    // Replaces CR and LF with spaces, so a quoted name or text cannot split into a second file
    // line.
    std::string s(text);
    for (char& c : s)
        if (c == '\r' || c == '\n') c = ' ';
    return s;
}

// The listening switches of the track before, only when one is on: an older reader skips the line.
void writeListening(std::string& out, const TMidiTrack& track) {
    // Writes bools as 0 or 1, for example "<SongListeningKey> 1,0" for a muted track. The parser
    // accepts exactly those two values.
    if (track.GetMute() || track.GetSolo())
        out += std::string(SongListeningKey) + " " + num(track.GetMute()) + "," + num(track.GetSolo()) + "\r\n";
}

template <class Track>
void writeSceneTrack(std::string& out, const char* key, const Track& track) {
    // Five items (key, name, channel, first mark, second mark) match the parser's n == 5 check.
    // The name is item 1, and trackHeader reads from item 2.
    out += std::string(key) + " " + QuoteItem(oneLine(track.GetName())) + "," + num(track.GetChannel()) + "," +
           num(track.GetFirstMark()) + "," + num(track.GetSecondMark()) + "\r\n";
    writeListening(out, track);
    // Only occupied steps are written; the reader's freshly sized track already has empty entries
    // everywhere else.
    for (int step = 0; step < track.GetStepCount(); ++step)
        if (const auto* scene = track.GetScene(step))
            out += "Scene " + num(step) + "," + num(scene->GetPhraseIndex()) + "\r\n";
}

template <class Progress>
void writeScenes(std::string& out, const char* key, const Progress& progress) {
    // The octave is written only when it is non-zero. The parser reads a five-item line as octave
    // 0, so both forms load back to the same scene.
    for (int step = 0; step < progress.getStepCount(); ++step)
        if (const auto* scene = progress.getSceneAt(step))
            out += std::string(key) + " " + num(step) + "," + num(scene->getID()) + "," + num(scene->getRootID()) +
                   "," + num(scene->getShift()) +
                   (scene->getOctave() != 0 ? "," + num(scene->getOctave()) : std::string()) + "\r\n";
}

void writePhraseBlock(std::string& out, const std::string& headerLine, const TPhrase& phrase) {
    out += headerLine + "\r\n" + BeginPhraseLine + "\r\n" + Phrase2Text(phrase) + EndPhraseLine + "\r\n";
}

// A result with an error and no song; every failed read takes this shape.
TSongReadResult failure(std::string text) {
    TSongReadResult r;
    r.error = TSongFileNotice{std::move(text), SongFileErrorCaption};
    return r;
}

// Reads the file line by line into a new song. Every line goes through Line(); Finish() answers
// the song, or the failure when the file was not whole.
class TSongParser {
public:
    // Reads into a new song of its own.
    explicit TSongParser(const TToneLookup* tones) : tones_(tones), owned_(std::make_unique<TSong>()), song_(owned_.get()) {}
    // Reads into a song that has a new song's content (TSong::Clear).
    TSongParser(const TToneLookup* tones, TSong& target) : tones_(tones), song_(&target) {}

    // Answers false once nothing after this line matters (the end of the song, a wrong header, a
    // stop).
    bool Line(const std::string& line, int number) {
        // Checked before each line, so a stop takes effect within one line.
        if (stopAsked(stop_)) return false;
        switch (stage_) {
            case Stage::Header:
                if (number == 1 ? !IsFileHeaderLine(line) : line != EditorLine) {
                    stage_ = Stage::WrongHeader;
                    return false;
                }
                if (number == 2) stage_ = Stage::BeforeBegin;
                return true;
            case Stage::BeforeBegin: {
                // Before BeginSong, a line with no items is passed over silently, and any other
                // line counts as skipped.
                const std::vector<std::string> items = SplitItems(line);
                if (!items.empty() && items[0] == BeginSongLine) {
                    stage_ = Stage::Body;
                } else if (!items.empty()) {
                    skip(line, number);
                }
                return true;
            }
            case Stage::Body:
                body(line, number);
                // Returning false after EndSong stops the caller from feeding the rest of the
                // file.
                return stage_ != Stage::Ended;
            case Stage::BlockBegin:
                if (line == BeginPhraseLine) {
                    stage_ = Stage::Block;
                    return true;
                }
                // The header line of the block has no body: it is the bad line, this one is read anew.
                skip(blockHeader_, blockHeaderNumber_);
                dropBlock();
                stage_ = Stage::Body;
                return Line(line, number);
            case Stage::Block:
                // Lines inside a block are stored, not matched against body keys, so an "EndSong"
                // inside a phrase body does not end the song.
                if (line == EndPhraseLine) {
                    endBlock();
                    stage_ = Stage::Body;
                } else {
                    // The start offset and file line number of each stored line let endBlock
                    // report a line that Text2Phrase refused.
                    blockLineStarts_.push_back(blockBody_.size());
                    blockLineNumbers_.push_back(number);
                    blockBody_ += line;
                    blockBody_ += "\r\n";
                }
                return true;
            case Stage::Ended:
            case Stage::WrongHeader:
                return false;
        }
        return false;
    }

    // The line that could not be read whole ends the reading; the song is then not whole.
    TSongReadResult Finish(std::optional<TSongFileNotice> stoppedBy = std::nullopt) {
        // The checks run in this order. A stop wins over everything. A file that never reached the
        // song body is the wrong format even when a too-long line cut it short. Then the given
        // cause, and then a body without EndSong, such as a file ending inside a phrase block.
        if (stopAsked(stop_)) return failure(Stopped);
        if (stage_ == Stage::WrongHeader || stage_ == Stage::Header || stage_ == Stage::BeforeBegin)
            return failure(WrongFormat);
        if (stoppedBy) {
            TSongReadResult r;
            r.error = std::move(stoppedBy);
            return r;
        }
        if (stage_ != Stage::Ended) return failure(NoEndSong);
        // A song that had only Measure lines before EndSong still gets its per-step lists sized
        // here.
        fixLength();
        clearModified();
        TSongReadResult r;
        // With the target constructor owned_ is empty, so the result carries no song object.
        r.song = std::move(owned_);
        r.skippedCount = skippedCount_;
        r.firstSkippedLineNumber = firstSkippedNumber_;
        r.firstSkippedLine = firstSkipped_;
        return r;
    }

private:
    enum class Stage { Header, BeforeBegin, Body, BlockBegin, Block, Ended, WrongHeader };
    enum class SceneTrack { None, Arranger, Rhythm, Refused };

    void skip(const std::string& line, int number) {
        // Every skipped line is counted, but only the first one is kept for the notice.
        if (skippedCount_++ == 0) {
            firstSkipped_ = line;
            firstSkippedNumber_ = number;
        }
    }

    // The per-step lists take their length before the first line that places something on them.
    void fixLength() {
        if (lengthFixed_) return;
        // Once fixed, later Measure lines change the measures but not the step count.
        song_->setLength(song_->getTotalEighths());  // at most SongMaxMeasures x 18
        lengthFixed_ = true;
    }

    static std::optional<int> number(const std::string& item) { return DecimalToInt(item); }

    void body(const std::string& line, int lineNumber) {
        const std::vector<std::string> it = SplitItems(line);
        if (it.empty()) return;
        const std::string& key = it[0];
        bool used = false;
        try {
            used = apply(key, it, line, lineNumber);
        } catch (const std::bad_alloc&) {
            // Rethrown so that parseStream or Text2Song answer with NoMemory instead of a
            // half-read song.
            throw;  // not a bad line: the whole reading fails
        } catch (const std::exception&) {
            used = false;  // a setter refused the value
        }
        if (!used) skip(line, lineNumber);
    }

    bool apply(const std::string& key, const std::vector<std::string>& it, const std::string& line, int lineNumber) {
        const size_t n = it.size();
        if (key == EndSongLine && n == 1) {
            stage_ = Stage::Ended;
            return true;
        }
        if (key == "Measure" && n == 3) return measure(it);
        if (key == "Length" && n == 2) {
            const auto steps = number(it[1]);
            // The length must be 0..SongMaxSteps. Its product with the scene tracks already read
            // must not pass SongMaxSceneEntries, because setLength resizes each of them.
            if (!steps || *steps < 0 || *steps > SongMaxSteps) return false;
            // The tracks read so far take the new length too.
            const long long tracks = song_->getArrangerTrackCount() + song_->getRhythmTrackCount();
            if (tracks * *steps > SongMaxSceneEntries) return false;
            song_->setLength(*steps);
            // Marks the length as set, so fixLength no longer takes it from the measures.
            lengthFixed_ = true;
            return true;
        }
        // Every key below places something on the per-step lists or follows them, so the length
        // must be settled first.
        fixLength();
        if (key == "Text" && n == 3) {
            const auto step = number(it[1]);
            if (!step || *step < 0 || *step >= song_->getStepCount()) return false;
            song_->setText(*step, BlankControls(it[2]));
            return true;
        }
        if (key == "Scale" && (n == 5 || n == 6)) return scene<TScaleScene>(it, song_->getScalePallet(), TScalePallet::kCount, song_->getScaleProgress());
        if (key == "Chord" && (n == 5 || n == 6)) return scene<TChordScene>(it, song_->getChordPallet(), TChordPallet::kCount, song_->getChordProgress());
        if (key == "Phrase" && n == 2) {
            const auto slot = number(it[1]);
            // Only slots that can hold a phrase are accepted; the end markers 99 and 1039 are not.
            const bool inLibrary = slot && ((*slot >= 0 && *slot < TSong::kLibraryEnd) ||
                                            (*slot >= TSong::kRhythmBase && *slot < TSong::kRhythmEnd));
            beginBlock(line, lineNumber);
            // For a bad number the block still begins, so its body is read past and not taken as
            // body lines.
            if (inLibrary) {
                blockSlot_ = *slot;
                blockPhrase_ = std::make_unique<TPhrase>(song_, TPhrase::TypePhrase);
            }
            return true;  // a bad number is reported when the block ends
        }
        if (key == "SequencerTrack" && n == 4) {
            beginBlock(line, lineNumber);
            // With a bad header blockTrack_ stays empty; endBlock then skips the header line once
            // the body has been read past.
            if (auto track = trackHeader<TSequencerTrack>(it, 1)) blockTrack_ = std::move(track);
            return true;
        }
        if ((key == "ArrangerTrack" || key == "RhythmTrack") && n == 5) {
            // Marking the track as refused before the checks means that Scene lines after a
            // rejected header are skipped, not placed on an earlier track.
            sceneTrack_ = SceneTrack::Refused;  // its scenes are skipped unless the header is good
            lastTrack_ = nullptr;
            // The + 1 counts the track about to be added, which Resize will give one entry per
            // step.
            const long long tracks = song_->getArrangerTrackCount() + song_->getRhythmTrackCount() + 1;
            if (tracks * song_->getStepCount() > SongMaxSceneEntries) return false;
            if (key == "ArrangerTrack") {
                auto track = trackHeader<TArrangerTrack>(it, 2);
                if (!track) return false;
                track->SetName(BlankControls(it[1]));
                arranger_ = song_->addArrangerTrack(std::move(track));
                lastTrack_ = arranger_;
                sceneTrack_ = SceneTrack::Arranger;
            } else {
                auto track = trackHeader<TRhythmTrack>(it, 2);
                if (!track) return false;
                track->SetName(BlankControls(it[1]));
                rhythm_ = song_->addRhythmTrack(std::move(track));
                lastTrack_ = rhythm_;
                sceneTrack_ = SceneTrack::Rhythm;
            }
            return true;
        }
        if (key == "Scene" && n == 3) {
            const auto step = number(it[1]);
            const auto index = number(it[2]);
            // The index must fit in a byte; values that place no phrase, such as 99 for arranger
            // tracks, are still stored.
            if (!step || !index || *index < 0 || *index > 255 || *step < 0 || *step >= song_->getStepCount()) return false;
            const auto byte = static_cast<uint8_t>(*index);
            // Scenes go to the most recently accepted scene track. A repeated step replaces the
            // scene stored there before.
            if (sceneTrack_ == SceneTrack::Arranger) {
                arranger_->SetScene(*step, std::make_unique<TArrangeScene>(byte));
                return true;
            }
            if (sceneTrack_ == SceneTrack::Rhythm) {
                rhythm_->SetScene(*step, std::make_unique<TRhythmScene>(byte));
                return true;
            }
            // A Scene line after a phrase block, a sequencer track or a refused header finds
            // sceneTrack_ None or Refused and is skipped.
            return false;
        }
        if (key == SongListeningKey && n == 3) {
            const auto mute = number(it[1]);
            const auto solo = number(it[2]);
            // lastTrack_ is set by an accepted track header or finished sequencer block, and
            // cleared by the next block or scene-track header.
            if (!lastTrack_ || !mute || !solo || *mute < 0 || *mute > 1 || *solo < 0 || *solo > 1) return false;
            lastTrack_->SetMute(*mute != 0);
            lastTrack_->SetSolo(*solo != 0);
            // A second listening line for the same track therefore counts as skipped.
            lastTrack_ = nullptr;  // one line per track
            return true;
        }
        if (key == BeginPhraseLine && n == 1) {
            // A body without its header line: read past it.
            beginBlock(line, lineNumber);
            // Set straight to Block, because this line is the BeginPhrase that BlockBegin would
            // otherwise wait for.
            stage_ = Stage::Block;
            return true;
        }
        return false;
    }

    bool measure(const std::vector<std::string>& it) {
        const auto numerator = number(it[1]);
        const auto denominator = number(it[2]);
        if (!numerator || !denominator || *numerator < 0 || *numerator > 255 || *denominator < 0 || *denominator > 255)
            return false;
        const int id = timesIDOf(makeTimes(static_cast<uint8_t>(*numerator), static_cast<uint8_t>(*denominator)));
        // timesIDOf answers a negative id for a time signature it does not know.
        if (id < 0) return false;
        // The new song's default measures are removed only when the first good Measure line
        // arrives, so a file with no valid measures keeps them.
        if (!measuresRead_) song_->clearMeasures();  // the file's measures replace the new song's
        if (song_->getMeasureCount() >= SongMaxMeasures) return false;
        measuresRead_ = true;
        song_->addMeasure(TMeasure(id));
        return true;
    }

    template <class Scene, class Pallet, class Progress>
    bool scene(const std::vector<std::string>& it, const Pallet* pallet, int tableSize, Progress& progress) {
        const auto step = number(it[1]);
        const auto id = number(it[2]);
        const auto root = number(it[3]);
        const auto shift = number(it[4]);
        const auto octave = it.size() > 5 ? number(it[5]) : std::optional<int>(0);
        // Only the id is checked against the table here; the root, shift and octave go to the
        // setters, and a setter that throws has its line skipped in body().
        if (!step || !id || !root || !shift || !octave || *id < 0 || *id >= tableSize) return false;
        if (*step < 0 || *step >= progress.getStepCount()) return false;
        auto s = std::make_unique<Scene>(pallet);
        s->setID(static_cast<uint8_t>(*id));
        s->setRootID(*root);
        s->setShift(*shift);
        s->setOctave(*octave);
        progress.setSceneAt(*step, std::move(s));
        return true;
    }

    // Channel and the two marks from items first.., or none for a channel outside 0..15.
    template <class Track>
    std::unique_ptr<Track> trackHeader(const std::vector<std::string>& it, size_t first) {
        const auto channel = number(it[first]);
        const auto mark1 = number(it[first + 1]);
        const auto mark2 = number(it[first + 2]);
        // Any non-zero mark value turns the mark on; only the channel is range-checked.
        if (!channel || !mark1 || !mark2 || *channel < 0 || *channel > 15) return nullptr;
        auto track = std::make_unique<Track>(song_);
        track->SetChannel(static_cast<uint8_t>(*channel));
        track->SetFirstMark(*mark1 != 0);
        track->SetSecondMark(*mark2 != 0);
        return track;
    }

    void beginBlock(const std::string& line, int lineNumber) {
        // Any unfinished block is discarded, and a new header also ends the listening line's
        // target and the scene track.
        dropBlock();
        lastTrack_ = nullptr;
        blockHeader_ = line;
        blockHeaderNumber_ = lineNumber;
        stage_ = Stage::BlockBegin;
        sceneTrack_ = SceneTrack::None;
    }

    void dropBlock() {
        blockPhrase_.reset();
        blockTrack_.reset();
        blockSlot_ = -1;
        blockBody_.clear();
        blockLineStarts_.clear();
        blockLineNumbers_.clear();
    }

    void endBlock() {
        // A library block fills its new phrase, and a sequencer block fills the phrase that its
        // track owns.
        TPhrase* phrase = blockPhrase_ ? blockPhrase_.get() : blockTrack_ ? blockTrack_->GetPhrase() : nullptr;
        if (phrase == nullptr) {
            skip(blockHeader_, blockHeaderNumber_);  // a slot outside the libraries, a bad track line
        } else {
            std::vector<int> skipped;
            // Text2Phrase reports refused lines by their index within the block, which
            // blockLineStarts_ maps back to the file.
            Text2Phrase(*phrase, blockBody_, tones_, &skipped, stop_);
            // On a stop the block is left as it is; Finish then answers Stopped.
            if (stopAsked(stop_)) return;
            // The library holds phrases of type 1, the rhythm library of type 2, a sequencer track
            // one of type 3; a block of another type is not put where the program cannot use it.
            const int expected = blockTrack_ ? TPhrase::TypeSequence
                                 : blockSlot_ < TSong::kLibraryEnd ? TPhrase::TypePhrase
                                                                   : TPhrase::TypeRhythm;
            if (phrase->GetType() != expected) {
                skip(blockHeader_, blockHeaderNumber_);
                dropBlock();
                return;
            }
            for (const int i : skipped) {
                const auto index = static_cast<size_t>(i);
                if (index < blockLineStarts_.size()) skip(blockLine(index), blockLineNumbers_[index]);
            }
            if (blockPhrase_) song_->SetPhrase(blockSlot_, std::move(blockPhrase_));
            // The sequencer track becomes lastTrack_, so the listening line written after its
            // block applies to it.
            if (blockTrack_) lastTrack_ = song_->addSequencerTrack(std::move(blockTrack_));
        }
        dropBlock();
    }

    std::string blockLine(size_t index) const {
        const size_t start = blockLineStarts_[index];
        const size_t end = index + 1 < blockLineStarts_.size() ? blockLineStarts_[index + 1] : blockBody_.size();
        return blockBody_.substr(start, end - start - 2);
    }

    void clearModified() {
        // Building the song through setters may mark it and its phrases modified, so every flag is
        // cleared once the song is whole.
        song_->SetModified(false);
        for (int slot = 0; slot < TSong::kLibraryEnd; ++slot)
            if (TPhrase* p = song_->GetPhrase(slot)) p->SetModified(false);
        for (int slot = TSong::kRhythmBase; slot < TSong::kRhythmEnd; ++slot)
            if (TPhrase* p = song_->GetPhrase(slot)) p->SetModified(false);
        for (int i = 0; i < song_->getSequencerTrackCount(); ++i) song_->getSequencerTrack(i)->GetPhrase()->SetModified(false);
    }

    const TToneLookup* tones_;
    // Taken from the thread's installed stop at the moment of construction.
    const std::atomic<bool>* stop_ = tReadStop;
    std::unique_ptr<TSong> owned_;  // the new song, when the parser makes one
    TSong* song_;
    Stage stage_ = Stage::Header;
    bool measuresRead_ = false;
    bool lengthFixed_ = false;

    SceneTrack sceneTrack_ = SceneTrack::None;
    TArrangerTrack* arranger_ = nullptr;
    TRhythmTrack* rhythm_ = nullptr;
    TMidiTrack* lastTrack_ = nullptr;  // the track a listening line right after it belongs to

    std::string blockHeader_;
    int blockHeaderNumber_ = 0;
    int blockSlot_ = -1;
    std::unique_ptr<TPhrase> blockPhrase_;
    std::unique_ptr<TSequencerTrack> blockTrack_;
    std::string blockBody_;                // the body's lines, each ending in CR LF
    std::vector<size_t> blockLineStarts_;  // where each file line begins in it
    std::vector<int> blockLineNumbers_;

    int skippedCount_ = 0;
    int firstSkippedNumber_ = 0;
    std::string firstSkipped_;
};

}  // namespace

// Saves the outer stop and restores it on destruction, so nested stops unwind in order.
TSongReadStop::TSongReadStop(const std::atomic<bool>& stop) : outer_(tReadStop) { tReadStop = &stop; }
TSongReadStop::~TSongReadStop() { tReadStop = outer_; }

std::string SongEditorCaption(const std::string& path, bool modified) {
    std::string caption = "クインタバード ソングエディタ";
    // Only the file name of the path is shown; an empty path shows the program name alone.
    if (!path.empty()) caption += " - " + std::filesystem::path(path).filename().string();
    if (modified) caption += " *";
    return caption;
}

std::unique_ptr<TSong> NewSong() {
    auto song = std::make_unique<TSong>();
    MakeNewSong(*song);
    return song;
}

void MakeNewSong(TSong& song) {
    // Clear runs first, so the target keeps its identity and observers while its content is
    // rebuilt.
    song.Clear();
    auto melody = std::make_unique<TSequencerTrack>(&song);
    melody->SetName("メロディ");
    melody->SetChannel(0);
    song.addSequencerTrack(std::move(melody));
    for (const auto& [name, channel] : {std::pair{"伴奏1", 1}, std::pair{"伴奏2", 2}}) {
        auto track = std::make_unique<TArrangerTrack>(&song);
        track->SetName(name);
        track->SetChannel(static_cast<uint8_t>(channel));
        song.addArrangerTrack(std::move(track));
    }
    auto drums = std::make_unique<TRhythmTrack>(&song);
    drums->SetName("ドラム");
    drums->SetChannel(kDrumChannel);
    song.addRhythmTrack(std::move(drums));
    // Flags are cleared after the tracks are built, so a new song starts unmodified.
    song.getSequencerTrack(0)->GetPhrase()->SetModified(false);
    song.SetModified(false);
}

namespace {

// The file's text in pieces (a few lines, a phrase block, a track), each handed to `part` whole,
// so that its size can be counted without holding the whole file.
void songTextParts(const TSong& song, const std::function<void(std::string&)>& part) {
    // The three fixed lines lead the first piece, and the parser's Header and BeforeBegin stages
    // expect them in that order.
    std::string out = std::string(kFileHeaderLine) + "\r\n" + EditorLine + "\r\n" + BeginSongLine + "\r\n";
    const auto flush = [&] {
        // part takes the buffer by reference; it is cleared afterwards whatever part did with it.
        part(out);
        out.clear();
    };
    for (int i = 0; i < song.getMeasureCount(); ++i) {
        const TMeasure m = song.getMeasure(i);
        out += "Measure " + num(m.getNumerator()) + "," + num(m.getDenominator()) + "\r\n";
    }
    // Length is written even when it equals the measures' total, so a step count that differs from
    // them is kept.
    out += "Length " + num(song.getStepCount()) + "\r\n";
    for (int step = 0; step < song.getStepCount(); ++step)
        if (const auto text = song.getText(step)) out += "Text " + num(step) + "," + QuoteItem(oneLine(*text)) + "\r\n";
    writeScenes(out, "Scale", song.getScaleProgress());
    writeScenes(out, "Chord", song.getChordProgress());
    flush();
    const auto phraseBlock = [&](int number) {
        if (const TPhrase* p = song.GetPhrase(number)) {
            writePhraseBlock(out, "Phrase " + num(number), *p);
            flush();
        }
    };
    // The loops stop before 99 and 1039, so end markers are never written as blocks.
    for (int number = 0; number < TSong::kLibraryEnd; ++number) phraseBlock(number);
    for (int number = TSong::kRhythmBase; number < TSong::kRhythmEnd; ++number) phraseBlock(number);
    for (int i = 0; i < song.getSequencerTrackCount(); ++i) {
        const TSequencerTrack& t = *song.getSequencerTrack(i);
        writePhraseBlock(out,
                         "SequencerTrack " + num(t.GetChannel()) + "," + num(t.GetFirstMark()) + "," + num(t.GetSecondMark()),
                         *t.GetPhrase());
        // Written right after the block, where the reader's endBlock has just made this track the
        // listening target.
        writeListening(out, t);
        flush();
    }
    for (int i = 0; i < song.getArrangerTrackCount(); ++i) {
        writeSceneTrack(out, "ArrangerTrack", *song.getArrangerTrack(i));
        flush();
    }
    for (int i = 0; i < song.getRhythmTrackCount(); ++i) {
        writeSceneTrack(out, "RhythmTrack", *song.getRhythmTrack(i));
        flush();
    }
    out += std::string(EndSongLine) + "\r\n";
    flush();
}

// A piece of the text as the file's bytes: each line in Shift-JIS, shortened to the longest line.
void appendFileBytes(std::string& out, std::string_view text) {
    for (size_t start = 0; start < text.size();) {
        // A piece without a final CR LF still gets one; start then passes the end and the loop
        // stops.
        size_t end = text.find("\r\n", start);
        if (end == std::string::npos) end = text.size();
        // Each line is cut to SongFileLineMax bytes after conversion, the longest line the reader
        // accepts.
        out += SjisPrefix(Utf8ToSjis(text.substr(start, end - start)), SongFileLineMax);
        out += "\r\n";
        start = end + 2;
    }
}

// More than the file's size can be, from counts alone: every line at its longest (a note or
// control change line at its widest numbers, any other line at the longest line the file holds).
long long fileSizeBound(const TSong& song) {
    constexpr long long kLine = SongFileLineMax + 2, kNoteLine = 48, kCCLine = 80;
    // Computed once for the program, since it depends only on the phrase types, not on the song.
    static const long long phraseLines = [] {
        long long most = 0;
        for (int type : {TPhrase::TypePhrase, TPhrase::TypeRhythm, TPhrase::TypeSequence}) {
            const std::string text = Phrase2Text(TPhrase(nullptr, type));
            most = std::max<long long>(most, static_cast<long long>(std::count(text.begin(), text.end(), '\n')));
        }
        // An empty phrase leaves out its initial values (fewer lines than it writes) and rhythm
        // tones; twice its lines, the tones, the block's own lines and the listening line cover them.
        return 2 * most + TRhythmSet::Count + 8;
    }();
    const auto phrase = [&](const TPhrase& p) {
        long long bytes = phraseLines * kLine + static_cast<long long>(p.GetNoteTrack().size()) * kNoteLine;
        for (int k = 0; k < TPhrase::CCKindCount; ++k) bytes += static_cast<long long>(p.GetCCTrack(k).size()) * kCCLine;
        return bytes;
    };
    // Eight longest lines cover the fixed lines such as the header, BeginSong, Length and EndSong,
    // plus 24 bytes for each measure line.
    long long bytes = 8 * kLine + static_cast<long long>(song.getMeasureCount()) * 24;
    for (int step = 0; step < song.getStepCount(); ++step) {
        bytes += song.getText(step) ? kLine : 0;
        bytes += (song.getScaleProgress().getSceneAt(step) ? 48 : 0) + (song.getChordProgress().getSceneAt(step) ? 48 : 0);
    }
    for (int number = 0; number < TSong::kRhythmEnd; ++number)
        if (const TPhrase* p = TSong::IsLibraryPhrase(number) || TSong::IsRhythmPhrase(number) ? song.GetPhrase(number) : nullptr)
            bytes += phrase(*p);
    for (int i = 0; i < song.getSequencerTrackCount(); ++i) bytes += phrase(*song.getSequencerTrack(i)->GetPhrase());
    const long long sceneTracks = song.getArrangerTrackCount() + song.getRhythmTrackCount();
    // Two lines per scene track: its header and a possible listening line.
    bytes += sceneTracks * 2 * kLine;
    for (int i = 0; i < song.getArrangerTrackCount(); ++i)
        for (int step = 0; step < song.getArrangerTrack(i)->GetStepCount(); ++step) bytes += song.getArrangerTrack(i)->GetScene(step) ? 24 : 0;
    for (int i = 0; i < song.getRhythmTrackCount(); ++i)
        for (int step = 0; step < song.getRhythmTrack(i)->GetStepCount(); ++step) bytes += song.getRhythmTrack(i)->GetScene(step) ? 24 : 0;
    return bytes;
}

// Rounds up to whole megabytes. For example, 1 byte gives "1MB", 1<<20 gives "1MB" and (1<<20) + 1
// gives "2MB".
std::string megabytes(long long bytes) { return num(static_cast<int>((bytes + (1 << 20) - 1) >> 20)) + "MB"; }

}  // namespace

// The text before conversion: UTF-8 and with no line shortened.
std::string Song2Text(const TSong& song) {
    std::string out;
    songTextParts(song, [&](std::string& part) { out += part; });
    return out;
}

std::string SongFileBytes(const TSong& song) {
    std::string out;
    songTextParts(song, [&](std::string& part) { appendFileBytes(out, part); });
    return out;
}

std::optional<std::string> SongFileTooLarge(const TSong& song, long long maxBytes) {
    const long long sceneTracks = song.getArrangerTrackCount() + song.getRhythmTrackCount();
    // These limits are the ones the parser enforces on Measure, Length and track-header lines, so
    // a song outside them would not load whole.
    if (song.getMeasureCount() > SongMaxMeasures || song.getStepCount() > SongMaxSteps ||
        sceneTracks * song.getStepCount() > SongMaxSceneEntries)
        return std::string("ソングが大きすぎるため、保存しても開けません（小節は") + num(SongMaxMeasures) +
               "まで、アレンジャトラックとリズムトラックはステップ数との積が" + num(static_cast<int>(SongMaxSceneEntries)) + "まで）。";
    // The bound needs only counts. The exact size is measured only when the bound passes maxBytes,
    // because that means converting text.
    if (fileSizeBound(song) <= maxBytes) return std::nullopt;
    // The file's size piece by piece; a line of ASCII alone (most of a song) is its own bytes.
    long long bytes = 0;
    std::string line;
    songTextParts(song, [&](std::string& part) {
        const std::string_view text = part;
        for (size_t start = 0; start < text.size();) {
            size_t end = text.find("\r\n", start);
            if (end == std::string_view::npos) end = text.size();
            const std::string_view l = text.substr(start, end - start);
            if (std::all_of(l.begin(), l.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; })) {
                // Matches appendFileBytes for an ASCII line: cut to SongFileLineMax bytes and then
                // CR LF.
                bytes += static_cast<long long>(std::min(l.size(), SongFileLineMax)) + 2;
            } else {
                line.clear();
                // Other lines are converted exactly as the writer would convert them, one at a
                // time, so the whole file is never held.
                appendFileBytes(line, l);
                bytes += static_cast<long long>(line.size());
            }
            start = end + 2;
        }
    });
    if (bytes <= maxBytes) return std::nullopt;
    return "ソングファイルが" + megabytes(bytes) + "になり、開ける大きさ（" + megabytes(maxBytes) +
           "まで）を越えるため保存できません。";
}

std::optional<TSongFileNotice> TSongReadResult::SkippedNotice() const {
    // No notice when every line was used.
    if (skippedCount == 0) return std::nullopt;
    return TSongFileNotice{num(skippedCount) + "行を読み飛ばしました。最初の行（" + num(firstSkippedLineNumber) +
                               "行目）：\r\n" + firstSkippedLine,
                           SongMessageCaption};
}

TSongReadResult Text2Song(std::string_view text, const TToneLookup* tones) try {
    TSongParser parser(tones);
    // The text is already UTF-8, so lines go to the parser without the Shift-JIS conversion; a
    // false answer ends the walk.
    ForEachFileLine(text, [&parser](std::string_view line, int number) { return parser.Line(std::string(line), number); });
    return parser.Finish();
} catch (const std::bad_alloc&) {
    return failure(NoMemory);
}

namespace {

TSongReadResult parseLines(std::istream& in, TSongParser& parser) {
    TLineReader reader(in, SongFileLineMax);
    std::string line;
    for (;;) {
        const TLineReader::Status s = reader.Next(line);
        if (s == TLineReader::Status::End) break;
        // A line that is too long ends the read. Finish still answers WrongFormat when the header
        // lines were not yet read.
        if (s == TLineReader::Status::TooLong)
            return parser.Finish(TSongFileNotice{num(reader.LineNumber()) + "行目が" + num(SongFileLineMax) +
                                                     "バイトを超えています。ソングを読み込めませんでした。",
                                                 SongFileErrorCaption});
        if (s == TLineReader::Status::Error)
            return parser.Finish(TSongFileNotice{num(reader.LineNumber()) + "行目が読めませんでした。", SongFileErrorCaption});
        // Lines are converted from Shift-JIS before parsing, and the parser's false answer ends
        // the loop before the next read.
        if (!parser.Line(SjisToUtf8(line), reader.LineNumber())) break;
    }
    return parser.Finish();
}

// A song that does not fit in memory is not read at all, never read in part.
TSongReadResult parseStream(std::istream& in, TSongParser& parser) {
    try {
        return parseLines(in, parser);
    } catch (const std::bad_alloc&) {
        return failure(NoMemory);
    }
}

// The whole file, or the failure that stops it from being read. Nothing but a regular file within
// the bound is read, and nothing after a first line that is not the program's.
std::optional<TSongReadResult> fileBytes(const std::string& path, std::string& bytes) {
    // ReadBoundedFile is given the size bound and the expected head of the first line, so a
    // foreign or oversized file is refused before parsing.
    switch (ReadBoundedFile(path, SongFileMaxBytes, FileHeaderHead(SongFileLineMax), bytes)) {
        case TBoundedRead::Read: return std::nullopt;
        case TBoundedRead::Missing: return failure(NoFile);
        case TBoundedRead::WrongHead: return failure(WrongFormat);
        case TBoundedRead::TooLarge:
            return failure("[" + path + "]が大きすぎます（" + num(static_cast<int>(SongFileMaxBytes >> 20)) + "MBまで）。");
        case TBoundedRead::NotRegular:
        // A non-regular file and an unreadable one share the message below.
        case TBoundedRead::Unreadable: break;
    }
    return failure("[" + path + "]が読めませんでした。");
}

}  // namespace

TSongReadResult ReadSongFile(std::istream& in, const TToneLookup* tones) {
    TSongParser parser(tones);
    return parseStream(in, parser);
}

TSongReadResult ReadSongFile(const std::string& path, const TToneLookup* tones) {
    std::string bytes;
    if (auto failed = fileBytes(path, bytes)) return std::move(*failed);
    // The bytes are moved into the stream, so the file is held only once while it is parsed.
    std::istringstream in(std::move(bytes));
    return ReadSongFile(in, tones);
}

std::optional<TSongFileNotice> ReadSongFileBytes(const std::string& path, std::string& bytes) {
    // Every failure() result carries an error, so dereferencing it here always finds one.
    if (auto failed = fileBytes(path, bytes)) return std::move(*failed->error);
    return std::nullopt;
}

TSongReadResult LoadSongBytes(std::string bytes, TSong& song, const TToneLookup* tones) {
    TSongReadResult r;
    {
        std::istringstream in(std::move(bytes));
        r = ReadSongFile(in, tones);
    }
    if (!r.song) return r;
    // The target is held for the whole exchange (TSubject::THold) while Adopt swaps its content.
    const TSubject::THold hold(song);
    song.Adopt(*r.song);
    // A loaded song opens unmodified.
    song.SetModified(false);
    // What remains in r.song is the emptied song that Adopt left behind.
    r.song.reset();
    return r;
}

TSongReadResult LoadSongFile(const std::string& path, TSong& song, const TToneLookup* tones) {
    std::string bytes;
    if (auto failed = fileBytes(path, bytes)) return std::move(*failed);
    return LoadSongBytes(std::move(bytes), song, tones);
}

std::optional<TSongFileNotice> WriteSongFile(const std::string& path, const TSong& song) {
    // A file that the reader would refuse is not written: a song saved must open again.
    if (std::optional<std::string> tooLarge = SongFileTooLarge(song))
        return TSongFileNotice{WriteFailureText(path, *tooLarge), SongFileErrorCaption};
    std::string why;
    // Written atomically, so a failed write leaves any existing file as it was; the reason comes
    // back in `why`.
    if (WriteFileAtomically(path, SongFileBytes(song), &why)) return std::nullopt;
    return TSongFileNotice{WriteFailureText(path, why), SongFileErrorCaption};
}
