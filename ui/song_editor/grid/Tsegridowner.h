#pragma once
// What the song grid needs of the window that holds it, the song editor: recording song commands
// in the window's history, the keyboard focus of the grid's key proxy, repaints, the palettes'
// key fields and the phrase editors. The song editor implements this; tests implement it with a
// song, a history and a log of the calls.
#include <memory>

class TCommand;

class TSEGridOwner {
public:
    // Executes the command and records it in the song editor's history. The owner catches a TQvErr
    // raised while it executes, shows its message ("クインタバード") and records nothing.
    virtual void RecordSongCommand(std::unique_ptr<TCommand> command) = 0;
    // Whether the grid's keyboard proxy (CmbSongEditor) has the focus; the caret shows only then.
    virtual bool GridHasFocus() const = 0;
    // Repaint the whole paint box (the window rebuilds the lines and draws the grid again).
    virtual void RepaintGrid() = 0;
    // The caret changed the bitmap inside (left, top) .. (right, bottom), right and bottom
    // excluded, in paint-box coordinates: copy that part of the bitmap to the screen.
    virtual void RepaintGridRect(int left, int top, int right, int bottom) = 0;
    // Repaint the scale and chord palettes (placed scenes change what they rate).
    virtual void RepaintPalettes() = 0;
    // Repaint the twelve-key window (the cursor step changed).
    virtual void RepaintTwelveKey() = 0;
    // The cursor moved onto the scale row (3) or the chord row (4): that palette's CmbKeyIn
    // becomes its active control.
    virtual void ActivateScalePaletteKeyIn() = 0;
    virtual void ActivateChordPaletteKeyIn() = 0;
    // A double click on a sequencer track: show the phrase editor that edits `phraseNumber`
    // (2000 + track index), else open it in the first hidden one, scrolled to `step`; with four
    // editors on screen, tell the user so and open nothing.
    virtual void OpenPhraseAtStep(int phraseNumber, int step) = 0;

protected:
    ~TSEGridOwner() = default;
};

// An owner for offscreen renders: the grid has the keyboard focus (so the caret and pending digits
// show), and nothing is recorded, repainted or opened.
class TSEGridDetachedOwner final : public TSEGridOwner {
public:
    void RecordSongCommand(std::unique_ptr<TCommand>) override {}
    bool GridHasFocus() const override { return true; }
    void RepaintGrid() override {}
    void RepaintGridRect(int, int, int, int) override {}
    void RepaintPalettes() override {}
    void RepaintTwelveKey() override {}
    void ActivateScalePaletteKeyIn() override {}
    void ActivateChordPaletteKeyIn() override {}
    void OpenPhraseAtStep(int, int) override {}
};
