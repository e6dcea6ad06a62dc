#pragma once
// What a phrase needs from the song that owns it. The model cannot see the song, so the song
// implements this interface and hands itself to every phrase it creates.

class TScalePallet;
class TChordPallet;
struct TTimePos;

class TPhraseOwner {
public:
    // The tables the phrase's test scale and test chord point into; they outlive the phrase.
    virtual const TScalePallet* getScalePallet() const = 0;
    virtual const TChordPallet* getChordPallet() const = 0;

    // The song's measures. A sequence phrase has no time signature of its own and counts its
    // ticks from the start of the song, so its positions are the song's.
    virtual TTimePos songTickToTimePos(int tick) const = 0;
    virtual int getMeasureCount() const = 0;
    // The song's length in eighth notes; 24 x this is the tick where the last measure ends.
    virtual int getTotalEighths() const = 0;

    // A phrase tells its owner first, then its own observers, so a change to any phrase reaches
    // the song's windows too. TSong is a TSubject as well: one `void Notify() override` in TSong
    // implements both.
    virtual void Notify() = 0;

protected:
    ~TPhraseOwner() = default;
};
