#pragma once
// Random phrases with every saved property drawn from its range, for round-trip tests, and a tone
// look-up that knows a few tones.
#include <cstdint>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "TestPhraseOwner.h"
#include "model/Tphrase.h"
#include "model/Ttonelookup.h"

struct FakeToneLookup : TToneLookup {
    std::optional<std::string> FindToneName(int msb, int lsb, int program) const override {
        if (msb == 0 && lsb == 0 && program == 0) return "Acoustic Grand Piano";
        if (msb == 0 && lsb == 0 && program == 40) return "Violin";
        if (msb == 5 && lsb == 3 && program == 127) return "Bank 5/3 \"last\", one";
        return std::nullopt;
    }
};

class PhraseFactory {
public:
    explicit PhraseFactory(uint32_t seed) : rng_(seed) {}

    int Int(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng_); }
    bool Chance(int percent) { return Int(0, 99) < percent; }

    // Texts of 1..max characters from pieces that stress the format: quotes, commas, blanks,
    // Japanese (all of code page 932, so a file keeps them). No control characters: names and
    // texts never hold them (the readers turn them into blanks).
    std::string Text(int maxChars) {
        static const std::vector<std::string> pieces = {
            "a", "Z", "7", "\"", ",", " ", "-", "フ", "レ", "ー", "ズ", "～", "ｺ", "ﾝ", "音", "色", "①", "\\", "'", "=",
        };
        std::string s;
        const int n = Int(1, maxChars);
        for (int i = 0; i < n; ++i) s += pieces[static_cast<size_t>(Int(0, static_cast<int>(pieces.size()) - 1))];
        return s;
    }

    // An initial value: not set a third of the time.
    int InitVal(int notSet, int lo, int hi) { return Chance(33) ? notSet : Int(lo, hi); }

    // Fills a phrase of the owner with random content. A sequence phrase's positions stay inside
    // the owner's song, every other phrase's inside its measures.
    void Fill(TPhrase& p, TestPhraseOwner& owner) {
        const int type = Int(1, 3);
        FillAs(p, type, [&] {
            owner.measures.clearMeasures();
            const int count = Int(1, 12);
            for (int i = 0; i < count; ++i) owner.measures.addMeasure(TMeasure(Int(0, 8)));
            return 24 * owner.getTotalEighths();
        });
    }

    // The same for a phrase of a given type; `sequenceEnd` gives the tick where a sequence
    // phrase's song ends (it may change the song's measures first).
    template <class SequenceEnd>
    void FillAs(TPhrase& p, int type, SequenceEnd sequenceEnd) {
        p.SetType(type);
        p.SetName(Text(32));
        p.SetTimes(static_cast<int8_t>(Int(1, 16)), Chance(50) ? 4 : 8, false);
        p.SetMode(static_cast<int8_t>(Int(0, 2)));
        p.SetOctave(static_cast<int8_t>(Int(0, 7)));
        p.SetMeasureCnt(static_cast<int16_t>(Chance(80) ? Int(1, 8) : Int(1, 200)), false);
        p.SetRollHeight(static_cast<int16_t>(Int(1, 128)));
        p.GetScaleScene().setID(static_cast<uint8_t>(Int(0, 11)));
        p.GetScaleScene().setRootID(Int(0, 11));
        p.GetChordScene().setID(static_cast<uint8_t>(Int(0, 25)));
        p.GetChordScene().setRootID(Int(0, 11));
        p.SetTempo(static_cast<int16_t>(Int(30, 280)));
        p.SetLoop(Chance(50));
        p.SetChdCngNoteDiv(Chance(50));
        p.SetInitValEnable(Chance(50));
        p.SetBankMSB(static_cast<int8_t>(Int(0, 127)));
        p.SetBankLSB(static_cast<int8_t>(Int(0, 127)));
        p.SetProgramNumber(static_cast<int8_t>(Int(-1, 127)));
        for (int i = 0; i < TRhythmInitVal::EDPropertyCount; ++i) p.SetEDProperty(i, static_cast<uint8_t>(Int(0, 255)));
        p.SetEDNewCCType(Int(INT32_MIN, INT32_MAX));
        p.SetEDTopNoteNum(static_cast<int16_t>(Int(-32768, 32767)));

        p.SetVolume(static_cast<int8_t>(InitVal(-1, 0, 127)));
        p.SetExpression(static_cast<int8_t>(InitVal(-1, 0, 127)));
        p.SetPanpot(static_cast<int8_t>(InitVal(-65, -64, 63)));
        p.SetReverbt(static_cast<int8_t>(InitVal(-1, 0, 127)));
        p.SetChorus(static_cast<int8_t>(InitVal(-1, 0, 127)));
        p.SetPitchBendSense(static_cast<int8_t>(InitVal(-1, 0, 127)));
        p.SetPitchBend(static_cast<int16_t>(InitVal(-8193, -8192, 8191)));
        p.SetModuration(static_cast<int8_t>(InitVal(-1, 0, 127)));
        p.SetHarmonicContent(static_cast<int8_t>(InitVal(-65, -64, 63)));
        p.SetBrightness(static_cast<int8_t>(InitVal(-65, -64, 63)));
        p.SetMonophonic(static_cast<int8_t>(InitVal(-1, 0, 1)));
        p.SetPortamento(static_cast<int8_t>(InitVal(-1, 0, 1)));
        p.SetPortamentoTime(static_cast<int8_t>(InitVal(-1, 0, 127)));
        p.SetAttackTime(static_cast<int8_t>(InitVal(-65, -64, 63)));
        p.SetReleaseTime(static_cast<int8_t>(InitVal(-65, -64, 63)));

        for (int slot = 0; slot < TRhythmSet::Count; ++slot) {
            if (!Chance(50)) continue;
            int note = Int(-128, 126);
            if (note == -1) note = 127;  // -1 is an empty slot, which is not written
            p.GetRhythmTones().setTone(slot, TRhythmTone{static_cast<int8_t>(note), Chance(10) ? "" : Text(40)});
        }

        const int end = p.GetType() == TPhrase::TypeSequence ? sequenceEnd() : p.MeasureTicks() * p.GetMeasureCnt();
        const int notes = Int(0, 30);
        for (int i = 0; i < notes; ++i) {
            TNote n;
            n.position = Int(0, end - 1);
            n.row = static_cast<int8_t>(Int(0, p.GetRollHeight() - 1));
            n.length = Chance(95) ? Int(1, 800) : Int(1, INT32_MAX);
            n.velocity = static_cast<uint8_t>(Int(1, 127));
            p.GetNoteTrack().Add(n);
        }
        for (int kind = 0; kind < TPhrase::CCKindCount; ++kind) {
            const int moments = Int(0, 6);
            for (int i = 0; i < moments; ++i) {
                TCCMoment m;
                m.type = Int(0, 1);
                m.position = Int(0, end - 1);
                m.value = static_cast<int16_t>(Int(-32768, 32767));
                m.length = Chance(95) ? Int(1, 400) : Int(1, INT32_MAX);
                m.endValue = static_cast<int16_t>(Int(-32768, 32767));
                m.interval = static_cast<int16_t>(Chance(80) ? Int(1, 8) : Int(1, 32767));
                p.GetCCTrack(kind).Add(m);
            }
        }
    }

private:
    std::mt19937 rng_;
};
