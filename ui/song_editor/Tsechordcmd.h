#pragma once
// The chord row from the grid: chord symbols typed on it ("Am7", "G/B", "F#m7-5"), read by the
// chord symbols' reader and set at the cursor's step as one song command (the slash's note is the
// shift), and "コード付け...", which writes a progression suggested for the melody of the grid's
// range (or the whole song) into the chord row. The chord palette marks what was suggested.
//
// Keys (on the grid's keyboard proxy, the chord row):
//   a letter A to G (either case) opens the in-place editor with it; Enter sets the chord, an
//   unknown symbol is said and the editor stays with it; Escape, or leaving the editor, sets nothing.
#include <QObject>
#include <memory>
#include <string>
#include <vector>

#include "song/Tharmony.h"

class QKeyEvent;
class QLineEdit;
class TCommand;
class TCommandRecorder;
class TSEStructOwner;

class TSEChordCmd : public QObject {
public:
    TSEChordCmd(TSEStructOwner& window, QObject* parent);
    ~TSEChordCmd() override;

    // A key on the grid's keyboard proxy: a letter that begins a chord symbol on the chord row opens
    // the editor. Answers whether the key was used.
    bool KeyPress(const QKeyEvent& event);
    // Opens the in-place editor at the cursor's step of the chord row with `typed` in it.
    void EditChord(const QString& typed);
    // Ends the editor: with `keep` its symbol is set; a symbol that cannot be read is said and the
    // editor stays open with it. Answers whether the editor closed.
    bool EndChordEdit(bool keep);
    QLineEdit* ChordEditor() const { return editor_; }

    // Sets the chord written as `symbol` at `step` as one command; an unknown symbol gets its
    // message and nothing changes. Answers whether the symbol was read.
    bool SetChordSymbol(int step, const std::string& symbol);

    // "コード付け...": the dialog (TFrmHarmonize), then the suggestion recorded for the range's steps,
    // or the whole song's without a range. A range without notes is said and nothing changes.
    void Harmonize();

    // The chords of the last "コード付け" at `step`, best first, while the history's commands done
    // since then only set or remove chords; none otherwise.
    static std::vector<TChordChoice> SuggestionsAt(const TCommandRecorder& history, int step);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool Record(std::unique_ptr<TCommand> command);
    void ShowError(const std::string& message);

    TSEStructOwner& window_;
    QLineEdit* editor_ = nullptr;
    int editStep_ = 0;
    bool ending_ = false;
};
