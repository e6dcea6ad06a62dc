#include "ui/phrase_editor/pianoroll/Tpepianorollshot.h"

#include <QComboBox>
#include <algorithm>

#include "model/Tphrase.h"
#include "ui/phrase_editor/Tfrmphraseeditor.h"
#include "ui/phrase_editor/pianoroll/Tpepianoroll.h"

namespace {

struct TDemoNote {
    int tick, row, length, velocity;
};

// A figure of eighths and a held chord, in rows 0..7 (degrees, semitones or rhythm slots).
constexpr TDemoNote kFigure[] = {
    {0, 0, 24, 96},    {24, 2, 24, 80},   {48, 4, 24, 100}, {72, 2, 24, 80},  {96, 3, 48, 112},
    {144, 5, 24, 96},  {168, 4, 24, 64},  {192, 0, 96, 127}, {192, 2, 96, 96}, {192, 4, 96, 96},
    {288, 7, 12, 48},  {300, 6, 12, 56},  {312, 5, 36, 72},  {348, 4, 36, 88},
};

constexpr TDemoNote kBeat[] = {
    {0, 0, 12, 127},  {48, 1, 12, 112}, {96, 0, 12, 127},  {144, 1, 12, 112}, {192, 0, 12, 127},
    {240, 1, 12, 112}, {288, 0, 12, 127}, {312, 0, 12, 100}, {336, 1, 12, 112}, {360, 1, 12, 80},
};

void AddDemoNotes(TPhrase& phrase) {
    TNoteTrack& track = phrase.GetNoteTrack();
    if (phrase.GetType() == TPhrase::TypeRhythm) {
        for (const TDemoNote& n : kBeat) track.Add(TNote(n.tick, static_cast<int8_t>(n.row), n.length, n.velocity, false));
        // Closed hi-hat eighths on the third slot.
        for (int tick = 0; tick < 384; tick += 24) track.Add(TNote(tick, 2, 12, tick % 48 == 0 ? 96 : 64, false));
        return;
    }
    // A sequence phrase's rows are MIDI notes: the figure sits on the C major scale from middle C.
    static constexpr int kMajor[] = {60, 62, 64, 65, 67, 69, 71, 72};
    const bool sequence = phrase.GetType() == TPhrase::TypeSequence;
    for (const TDemoNote& n : kFigure) {
        const int row = sequence ? kMajor[n.row] : n.row;
        if (row >= phrase.GetRollHeight()) continue;
        track.Add(TNote(n.tick, static_cast<int8_t>(row), n.length, static_cast<uint8_t>(n.velocity), false));
    }
}

}  // namespace

QImage PianoRollScreenshot(TFrmPhraseEditor& editor, int phraseNumber) {
    auto* roll = dynamic_cast<TPEPianoRoll*>(editor.PianoRoll());
    if (!roll) return {};
    editor.Open(phraseNumber);
    TPhrase& phrase = editor.Phrase();
    TNoteTrack& track = phrase.GetNoteTrack();
    if (track.empty()) AddDemoNotes(phrase);
    if (track.empty()) return roll->Bitmap().copy();

    // The notes of the second and third beats are selected.
    const int beat = phrase.BeatTicks();
    for (TNote& note : track) note.selected = note.position >= beat && note.position < 3 * beat;
    if (track.CountSelected() == 0) track.front().selected = true;
    track.Sort();

    // Rows of a sequence phrase: show the notes' range near the top.
    if (phrase.GetType() == TPhrase::TypeSequence) {
        int top = 0;
        for (const TNote& note : track) top = std::max<int>(top, note.row);
        phrase.SetEDTopNoteNum(static_cast<int16_t>(std::min<int>(phrase.GetRollHeight(), top + 4)));
    }
    editor.SetActiveControl(editor.CmbPianoRoll);
    roll->SetKeyCursor(5 * 24, std::min<int>(track.front().row + 1, phrase.GetRollHeight() - 1));
    editor.UpdateView();
    return roll->Bitmap().copy();
}
