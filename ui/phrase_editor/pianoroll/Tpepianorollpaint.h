#pragma once
// Painting of the piano roll into its off-screen bitmap, in this order: the header corner, the row
// labels, the columns (measure and beat strips, row cells and grid lines), the notes with their
// velocity texts, the band of a band selection and the key cursor.
#include <QFont>
#include <QStaticText>
#include <QString>
#include <array>
#include <unordered_map>

#include "model/Tnote.h"
#include "ui/phrase_editor/pianoroll/Tpepianorollgeometry.h"

class QImage;
class QPainter;
class TPhrase;
class TSong;

// What the roll shows besides the phrase's settings.
struct TPianoRollScene {
    const TNoteTrack* notes = nullptr;  // the phrase's track or the working track
    bool keyEditPending = false;        // selected notes are drawn in the pending colours
    bool band = false;                  // a band selection is dragged
    TRect bandRect;
    bool cursorShown = false;  // enabled, in its visible phase, and the roll has the keyboard
    int cursorTick = 0;
    int cursorRow = 0;
};

class TPianoRollPainter {
public:
    TPianoRollPainter();

    // Paints the whole bitmap. `song` gives a sequence phrase its measures and the scale and chord
    // in force at each column; without it the cells take the default colour.
    void Paint(QImage& bitmap, const TPhrase& phrase, const TSong* song, const TPianoRollGeometry& geometry,
               const TPianoRollScene& scene);

private:
    struct TTextCache {
        QFont font;
        int ascent = 0;
        std::unordered_map<QString, QStaticText> texts;
    };

    void HeaderCorner(QPainter& p);
    void RowLabels(QPainter& p, const TPhrase& phrase, const TPianoRollGeometry& g);
    void Columns(QPainter& p, const TPhrase& phrase, const TSong* song, const TPianoRollGeometry& g);
    void Notes(QPainter& p, const TPianoRollGeometry& g, const TPianoRollScene& scene);
    void Band(QPainter& p, const TPianoRollGeometry& g, const TRect& band);
    void Cursor(QPainter& p, const TPianoRollGeometry& g, int tick, int row);

    // Text with its top-left corner at (x, y), or its right edge at x.
    void Text(QPainter& p, TTextCache& cache, int x, int y, const QString& text);
    void TextRight(QPainter& p, TTextCache& cache, int right, int y, const QString& text);
    const QStaticText& Prepared(TTextCache& cache, const QString& text);

    TTextCache header_;                    // 9 points: the header texts
    std::array<TTextCache, 4> zoomText_;   // the row labels and velocities of each vertical zoom
    int zoom_ = 2;
};

// The label of a row: the row number for an ordinary phrase, the rhythm tone's name for a rhythm
// phrase, "%03d: o% 1d.%-2.2s " (note number, octave, note name) for a sequence phrase.
std::string PianoRollRowLabel(const TPhrase& phrase, int row);
// The velocity as a level: velocity / 16, with "+" when it is not a multiple of 16; 127 is "8".
std::string VelocityLevelText(int velocity);
