#pragma once
// The piano roll as the screenshot tool shows it: a phrase of the editor with notes (a short
// demonstration phrase when it has none), a selection and the key cursor.
#include <QImage>

class TFrmPhraseEditor;

// Opens song phrase `phraseNumber` in `editor` (0..98 ordinary, 1000..1038 rhythm, 2000 + i
// sequence), fills an empty one with demonstration notes, selects the notes of its second and third
// beats, puts the key cursor on the sixth eighth one row above the first note, gives the roll the keyboard
// and answers the roll's bitmap. The editor window shows the same state afterwards, so grabbing
// it then shows the roll in place. A null image when the editor has no piano roll.
QImage PianoRollScreenshot(TFrmPhraseEditor& editor, int phraseNumber);
