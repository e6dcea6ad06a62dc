// Long random sequences of phrase commands and of song commands, mixed with undo and redo: after
// every step the document equals the state recorded for the history's cursor, a refused command
// changes nothing, and undo to the start and redo to the end give the first and the last state.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <tuple>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "NoticeRecorder.h"
#include "model/Globalvalue.h"
#include "model/Tqverr.h"
#include "song/Tcmdphrase.h"
#include "song/Tcmdsong.h"
#include "song/Tcommand.h"
#include "song/Tsong.h"
#include "song/Tstartup.h"

namespace {

// Every field of a phrase that a command can reach. Selection is left out, as from note and
// moment equality: it is the editor's view state, and undoing a note addition deliberately leaves
// the earlier notes unselected.
std::string Dump(const TPhrase& p)
{
    // Fields are written in a fixed order with a separator between groups, so two dumps are equal
    // only when each listed field is equal; the int casts make small integer fields print as
    // numbers rather than as characters.
    std::ostringstream o;
    o << p.GetName() << '|' << int(p.GetNumerator()) << '/' << int(p.GetDenominator()) << '|' << int(p.GetMode())
      << ' ' << int(p.GetOctave()) << ' ' << p.GetMeasureCnt() << ' ' << p.GetTestTempo() << ' ' << p.GetLoop()
      << ' ' << p.GetChdCngNoteDiv() << ' ' << p.GetType() << ' ' << p.GetInitValEnable() << '|'
      << int(p.GetScaleScene().getID()) << ',' << p.GetScaleScene().getRootID() << ',' << int(p.GetScaleScene().getShift())
      << '|' << int(p.GetChordScene().getID()) << ',' << p.GetChordScene().getRootID() << ','
      << int(p.GetChordScene().getShift()) << '|' << int(p.GetBankMSB()) << ' ' << int(p.GetBankLSB()) << ' '
      << int(p.GetProgramNumber()) << ' ' << p.GetToneName() << '|' << int(p.GetVolume()) << ' '
      << int(p.GetExpression()) << ' ' << int(p.GetPanpot()) << ' ' << int(p.GetReverb()) << ' ' << int(p.GetChorus())
      << ' ' << int(p.GetPitchBendSense()) << ' ' << p.GetPitchBend() << ' ' << int(p.GetModuration()) << ' '
      << int(p.GetHarmonicContent()) << ' ' << int(p.GetBrightness()) << ' ' << int(p.GetMonophonic()) << ' '
      << int(p.GetPortamento()) << ' ' << int(p.GetPortamentoTime()) << ' ' << int(p.GetAttackTime()) << ' '
      << int(p.GetReleaseTime()) << "|ed";
    // Each editor property is written by index, from 0 up to EDPropertyCount, so a command that
    // changes any one of them changes the dump.
    for (int i = 0; i < TPhrase::EDPropertyCount; ++i) o << ' ' << p.GetEDProperty(i);
    // Notes as a multiset: undoing a note addition removes the first equal note, which after the
    // addition's DeselectAll need not be the one added, so notes of one position may change places.
    std::vector<std::tuple<int, int, int, int>> notes;
    o << " rh" << p.GetRollHeight() << "|positions";
    for (const TNote& n : p.GetNoteTrack()) {
        o << ' ' << n.position;  // the sequence order of positions is kept exactly
        notes.emplace_back(n.position, n.row, n.length, n.velocity);
    }
    // Tuples sort by position, then row, length and velocity; two notes at position 48 on rows 1
    // and 2 therefore dump the same whichever comes first in the track, while the position list
    // written above still catches any change in order.
    std::sort(notes.begin(), notes.end());
    o << "|notes";
    for (const auto& [position, row, length, velocity] : notes)
        o << ' ' << position << ',' << row << ',' << length << ',' << velocity;
    // Each CC kind gets its own labelled section, even when it is empty, so a moment that moves
    // from one kind to another changes the dump; moments are written in track order.
    for (int k = 0; k < TPhrase::CCKindCount; ++k) {
        o << "|cc" << k;
        for (const TCCMoment& m : p.GetCCTrack(k))
            o << ' ' << m.type << ',' << m.position << ',' << m.value << ',' << m.length << ','
              << m.endValue << ',' << m.interval;
    }
    o << "|rt";
    // Each rhythm tone writes its note number and then its name, with no separator between them.
    for (int s = 0; s < TRhythmSet::Count; ++s)
        o << ' ' << int(p.GetRhythmTones().getTone(s).noteNumber) << p.GetRhythmTones().getTone(s).name;
    return o.str();
}

std::string Dump(const TSong& song)
{
    std::ostringstream o;
    // The step jumps from 99 straight to 1000 and stops before 1040, so numbers 0..99 and
    // 1000..1039 are visited; a number whose GetPhrase gives null is skipped, so an empty slot and
    // a removed phrase dump alike.
    for (int n = 0; n < 1040; n = (n == 99 ? 1000 : n + 1)) {
        if (const TPhrase* p = song.GetPhrase(n)) o << "P" << n << ':' << Dump(*p) << '\n';
    }
    // Sequencer phrases are keyed by track index, not by phrase number, and are dumped with the
    // same phrase format as numbered phrases.
    for (int t = 0; t < song.getSequencerTrackCount(); ++t)
        o << "S" << t << ':' << Dump(*song.getSequencerTrack(t)->GetPhrase()) << '\n';
    // A step appears only when getText gives a value, so a missing text and a removed text dump
    // alike.
    for (int step = 0; step < song.getStepCount(); ++step) {
        auto text = song.getText(step);
        if (text) o << "T" << step << ':' << *text << '\n';
    }
    // Scale and chord scenes appear only at steps that hold one, each written as id, root and
    // shift.
    for (int step = 0; step < song.getScaleProgress().getStepCount(); ++step)
        if (const TScaleScene* s = song.getScaleProgress().getSceneAt(step))
            o << "sc" << step << ':' << int(s->getID()) << ',' << s->getRootID() << ',' << int(s->getShift()) << '\n';
    for (int step = 0; step < song.getChordProgress().getStepCount(); ++step)
        if (const TChordScene* s = song.getChordProgress().getSceneAt(step))
            o << "ch" << step << ':' << int(s->getID()) << ',' << s->getRootID() << ',' << int(s->getShift()) << '\n';
    // Arranger and rhythm scenes are keyed by track and step and record only the phrase index they
    // point to.
    for (int t = 0; t < song.getArrangerTrackCount(); ++t)
        for (int step = 0; step < song.getArrangerTrack(t)->GetStepCount(); ++step)
            if (const TArrangeScene* s = song.getArrangerTrack(t)->GetScene(step))
                o << "a" << t << '.' << step << ':' << int(s->GetPhraseIndex()) << '\n';
    for (int t = 0; t < song.getRhythmTrackCount(); ++t)
        for (int step = 0; step < song.getRhythmTrack(t)->GetStepCount(); ++step)
            if (const TRhythmScene* s = song.getRhythmTrack(t)->GetScene(step))
                o << "r" << t << '.' << step << ':' << int(s->GetPhraseIndex()) << '\n';
    return o.str();
}

// Drives a history over one document with random commands, undos and redos, checking the
// document against the state saved for every cursor position.
template <class Document>
class Driver {
public:
    // The first dump is the state for cursor -1, before any command; from then on the state for
    // cursor c is kept at states_[c + 1].
    Driver(Document& doc, std::mt19937& rng) : doc_(doc), rng_(rng) { states_.push_back(Dump(doc_)); }

    // Both bounds are inclusive. The make lambdas draw through this same generator, so one seed
    // fixes the whole run, the commands included.
    int Rand(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng_); }

    void Step(const std::function<std::unique_ptr<TCommand>()>& make)
    {
        // Values 0 and 1 (each 1 in 10) undo or redo when the history allows it; otherwise, and
        // for the other eight values, a new command is tried.
        const int op = Rand(0, 9);
        if (op == 0 && rec_.CanUndo()) {
            rec_.Undo();
            Check();
        } else if (op == 1 && rec_.CanRedo()) {
            rec_.Redo();
            Check();
        } else {
            // The document, count and cursor are captured first, so a refused Record can be shown
            // to leave all three untouched.
            const std::string before = Dump(doc_);
            const int count = rec_.Count(), current = rec_.Current();
            std::unique_ptr<TCommand> cmd;
            try {
                cmd = make();
            } catch (const TQvErr&) {
                ++refused_;
                return;  // refused while reading the old state: nothing to record
            }
            try {
                rec_.Record(std::move(cmd));
            } catch (const TQvErr&) {
                ++refused_;
                ASSERT_EQ(Dump(doc_), before);
                ASSERT_EQ(rec_.Count(), count);
                ASSERT_EQ(rec_.Current(), current);
                return;
            }
            ++recorded_;
            // Shrinks the list to the states for cursors -1..current, dropping the states a redo
            // would have reached, then appends the new state. Example: count 5 and cursor 2 after
            // two undos gives 6 states; they shrink to 4 and become 5 with the new one, matching a
            // count of 4 after Record.
            states_.resize(static_cast<size_t>(current + 1 + 1));
            states_.push_back(Dump(doc_));
            states_.erase(states_.begin() + current + 2, states_.end() - 1);
            // The invariant the whole run relies on: one state per command plus the initial state.
            ASSERT_EQ(static_cast<int>(states_.size()), rec_.Count() + 1);
        }
    }

    void Check()
    {
        // Cursor -1 reads states_[0]; cursor 0 reads the state saved just after the first recorded
        // command.
        ASSERT_EQ(Dump(doc_), states_[static_cast<size_t>(rec_.Current() + 1)]) << "cursor " << rec_.Current();
    }

    void UndoAllRedoAll()
    {
        while (rec_.CanRedo()) rec_.Redo();
        // The end state is taken from the document itself, so replaying every redo is compared
        // with the states saved step by step.
        const std::string last = Dump(doc_);
        ASSERT_EQ(last, states_.back());
        while (rec_.CanUndo()) rec_.Undo();
        EXPECT_EQ(Dump(doc_), states_.front());
        while (rec_.CanRedo()) rec_.Redo();
        EXPECT_EQ(Dump(doc_), last);
    }

    // Read by the tests to show that both the recording path and the refusal path were exercised.
    int recorded_ = 0, refused_ = 0;

private:
    // Held by reference, so the document and the generator must outlive the driver.
    Document& doc_;
    std::mt19937& rng_;
    // The recorder is tied to the document only through the commands it receives, each of which
    // holds its own pointer to the song and phrase.
    TCommandRecorder rec_;
    std::vector<std::string> states_;
};

TEST(CommandProperty, RandomPhraseEditsUndoAndRedoExactly)
{
    // Each seed gets a fresh song and phrase; SCOPED_TRACE names the failing seed so the run can
    // be repeated exactly.
    for (unsigned seed : {1u, 2u, 3u}) {
        SCOPED_TRACE(seed);
        TSong song;
        TPhrase phrase(&song, TPhrase::TypePhrase);
        std::mt19937 rng(seed);
        Driver<TPhrase> d(phrase, rng);
        // Phrases as files bring them: other types, tracks, tones and editor settings.
        std::vector<std::unique_ptr<TPhrase>> files;
        // The type value also sets the name, the measure count, the zoom, the bank, the note's
        // position and row, and the CC kind, so each import changes many fields at once.
        for (int type : {TPhrase::TypePhrase, TPhrase::TypeRhythm, TPhrase::TypeSequence}) {
            auto f = std::make_unique<TPhrase>(&song, type);
            f->SetName("file" + std::to_string(type));
            f->SetMeasureCnt(static_cast<int16_t>(type + 1), false);
            f->SetEDPianoRollVZoom(static_cast<uint8_t>(type));
            f->SetBankMSB(static_cast<int8_t>(type * 3));
            f->GetNoteTrack().Add(TNote(type * 24, static_cast<int8_t>(type), 48, 100, false));
            f->GetCCTrack(type).Add(TCCMoment(1, 0, 10, false, 96, 100, 2));
            files.push_back(std::move(f));
        }
        auto make = [&]() -> std::unique_ptr<TCommand> {
            auto R = [&](int lo, int hi) { return d.Rand(lo, hi); };
            // Draws 0..10: cases 0 to 8 each take one value, and the default takes 9 and 10, so
            // editor property commands come twice as often as the others.
            switch (R(0, 10)) {
            // One name in ten is empty.
            case 0: return std::make_unique<TCmdPhrName>(&song, &phrase, R(0, 9) == 0 ? "" : "名" + std::to_string(R(0, 99)));
            case 1: return std::make_unique<TCmdPhrSelProp>(&song, &phrase, R(0, 26), R(-70, 300));
            case 2:
                return std::make_unique<TCmdPhrPNum>(&song, &phrase, R(0, 140), R(0, 130), R(0, 255),
                                                     "tone" + std::to_string(R(0, 9)));
            case 3: {
                // Works on a copy of the track: it may erase one random note, marks about a
                // quarter of the notes selected, adds one random note and sorts. The command then
                // replaces the whole track with the copy; the selection marks do not show in the
                // dump.
                TNoteTrack t = phrase.GetNoteTrack();
                if (!t.empty() && R(0, 1)) t.Erase(t.begin() + R(0, t.Count() - 1));
                for (TNote& n : t) n.selected = R(0, 3) == 0;
                t.Add(TNote(R(0, 800), static_cast<int8_t>(R(0, 15)), R(1, 96), static_cast<uint8_t>(R(1, 127)), false));
                t.Sort();
                return std::make_unique<TCmdPhrChangeNtr>(&song, &phrase, t, "音符移動");
            }
            case 4: {
                // The same edit is made on one of the CC kinds 0..5; the command is told the kind
                // so that it replaces only that track.
                const int kind = R(0, 5);
                TCCTrack t = phrase.GetCCTrack(kind);
                if (!t.empty() && R(0, 1)) t.Erase(t.begin() + R(0, t.Count() - 1));
                t.Add(TCCMoment(R(0, 1), R(0, 800), static_cast<int16_t>(R(-64, 127)), R(0, 1) == 1, R(1, 96),
                                static_cast<int16_t>(R(0, 127)), static_cast<int8_t>(R(1, 8))));
                return std::make_unique<TCmdPhrChangeCCTr>(&song, &phrase, t, "コントロールチェンジ移動", kind);
            }
            case 5:
                return std::make_unique<TCmdPhrAddNote>(
                    &song, &phrase,
                    TNote(R(0, 4) * 48, static_cast<int8_t>(R(0, 3)), 24, 96, R(0, 1) == 1));  // many equal notes
            case 6: {
                // One time signature in ten comes from makeTimes; the others come from one of the
                // first nine table entries.
                if (R(0, 9) == 0) return std::make_unique<TCmdPhrCngTim>(&song, &phrase, makeTimes(4, 2));
                return std::make_unique<TCmdPhrCngTim>(&song, &phrase, kTimesTable[static_cast<size_t>(R(0, 8))]);
            }
            // Measure counts 0..5, zero included.
            case 7: return std::make_unique<TCmdPhrCngMeaCnt>(&song, &phrase, static_cast<int16_t>(R(0, 5)));
            case 8: return std::make_unique<TCmdPhrImport>(&song, &phrase, *files[static_cast<size_t>(R(0, 2))]);
            default: return std::make_unique<TCmdPhrEDProp>(&song, &phrase, R(0, 17), static_cast<uint8_t>(R(0, 255)));
            }
        };
        // ASSERT failures inside Step return only from Step, so the loop checks HasFatalFailure
        // itself and stops at the first broken state instead of piling up failures.
        for (int i = 0; i < 1500 && !::testing::Test::HasFatalFailure(); ++i) d.Step(make);
        d.UndoAllRedoAll();
        // These lower bounds show that the random mix reached both the recording path and the
        // refusal path.
        EXPECT_GT(d.recorded_, 500);
        EXPECT_GT(d.refused_, 20);
    }
}

TEST(CommandProperty, RandomSongEditsUndoAndRedoExactly)
{
    NoticeRecorder notices;  // removals of absent objects show notices; they are expected here
    for (unsigned seed : {11u, 12u}) {
        SCOPED_TRACE(seed);
        TSong song;
        FillStartupContent(song);
        std::mt19937 rng(seed);
        Driver<TSong> d(song, rng);
        std::vector<std::unique_ptr<TPhrase>> pool;
        for (int i = 0; i < 4; ++i) {
            auto p = std::make_unique<TPhrase>(&song, i == 3 ? TPhrase::TypeRhythm : TPhrase::TypePhrase);
            p->SetName("pool" + std::to_string(i));
            p->GetNoteTrack().Add(TNote(i * 12, static_cast<int8_t>(i), 24, 96, false));
            pool.push_back(std::move(p));
        }
        // Numbers at and beside the edges of both phrase ranges are mixed with sequencer numbers
        // from 2000 up, so that many pastes and removals hit boundary cases.
        const int numbers[] = {0, 1, 2, 3, 98, 99, 1000, 1001, 1038, 1039, 2000, 2001, 2002};
        auto make = [&]() -> std::unique_ptr<TCommand> {
            auto R = [&](int lo, int hi) { return d.Rand(lo, hi); };
            // Drawn before the kind, so about one command in three of any kind is a removal.
            const bool remove = R(0, 2) == 0;
            switch (R(0, 4)) {
            case 0: {
                const TPhrase* v = remove ? nullptr : pool[static_cast<size_t>(R(0, 3))].get();
                return std::make_unique<TCmdSngCngPhr>(&song, numbers[R(0, 12)], v, kDescPhrasePaste);
            }
            case 1: {
                TArrangeScene s(static_cast<uint8_t>(R(0, 99)));
                // The track index runs over 0..2 and the position over -1..66, so some placements
                // fall outside the existing tracks and steps.
                return std::make_unique<TCmdArrCngPhr>(&song, R(0, 2), R(-1, 66), remove ? nullptr : &s, "a");
            }
            case 2: {
                TRhythmScene s(static_cast<uint8_t>(R(0, 39)));
                return std::make_unique<TCmdRhyCngPhr>(&song, R(0, 1), R(0, 66), remove ? nullptr : &s, "r");
            }
            case 3: {
                TScaleScene s(song.getScalePallet());
                s.setID(static_cast<uint8_t>(R(0, 11)));
                s.setRootID(R(0, 11));
                s.setShift(R(-4, 4));
                return std::make_unique<TCmdSclCng>(&song, R(0, 66), remove ? nullptr : &s, "s");
            }
            default: {
                TChordScene s(song.getChordPallet());
                s.setID(static_cast<uint8_t>(R(0, 25)));
                s.setRootID(R(0, 11));
                return std::make_unique<TCmdChdCng>(&song, R(0, 66), remove ? nullptr : &s, "c");
            }
            }
        };
        for (int i = 0; i < 1500 && !::testing::Test::HasFatalFailure(); ++i) d.Step(make);
        d.UndoAllRedoAll();
        EXPECT_GT(d.recorded_, 500);
        EXPECT_GT(d.refused_, 20);
    }
    // Checked once, after both seeds: at least one removal of an absent object must have shown a
    // notice.
    EXPECT_FALSE(notices.notices.empty());
}

}  // namespace
