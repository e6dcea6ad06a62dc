/*
 * Gives a sequencer track its own phrase, and keeps that phrase's owner and name in step with the
 * track's song and name.
 */
#include "song/Tmiditrack.h"

#include "song/Tsong.h"

void TSequencerTrack::MoveToSong(TSong* song)
{
    TMidiTrack::MoveToSong(song);
    phrase_->SetOwner(song);
}

TSequencerTrack::TSequencerTrack(TSong* song)
    : TMidiTrack(song), phrase_(std::make_unique<TPhrase>(song, TPhrase::TypePhrase))
{
    phrase_->SetRollHeight(128);  // every MIDI note has its row
    phrase_->SetEDTopNoteNum(72);
    // The phrase is built as an ordinary phrase and then retyped, so it reads as a type-3
    // sequence.
    phrase_->SetType(TPhrase::TypeSequence);
    phrase_->Notify();
}

std::string TSequencerTrack::GetName() const
{
    return phrase_ ? phrase_->GetName() : std::string();
}

void TSequencerTrack::SetName(const std::string& name)
{
    phrase_->SetName(name);
}
