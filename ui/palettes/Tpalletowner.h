#pragma once
// What the chord palette, the scale palette and the twelve-key window need of the window that owns
// them, the song editor. The song editor implements this; tests implement it with a recording
// owner. All calls come on the user-interface thread.
#include <cstdint>
#include <vector>

#include "song/Tharmony.h"
#include "ui/common/Tvclkeys.h"

class TMidiOut;
class TSong;

class TPalletOwner {
public:
    // Line modes (the grid cursor's row kinds) a palette sets when it becomes active.
    static constexpr int kScaleLineMode = 3;
    static constexpr int kChordLineMode = 4;

    // The song the windows show and observe; none (or a song without its tables) leaves a palette
    // closed and inert.
    virtual TSong* PalletSong() = 0;
    // The location: the grid cursor's step (an eighth-note position), 0 without a grid.
    virtual int GetCursorStep() const = 0;
    // Sets the grid cursor's row kind (kScaleLineMode, kChordLineMode): the palette that the
    // keyboard acts on.
    virtual void SetCursorRow(int kind) = 0;
    // The owner's key handler. A palette's key control passes every key press here, then repaints;
    // the owner acts on the palette of its line mode (the palettes' OwnerKeyDown does the palette
    // part of that). A handler that consumes the key sets it to 0.
    virtual void PalletKeyDown(TVclKey& key, TShiftState shift) = 0;
    // Moves the location one step; afterwards the owner runs syncToLocation on both palettes.
    virtual void CursorLeftFromPalette() = 0;
    virtual void CursorRightFromPalette() = 0;
    // Records, as an undoable song command, the scale (chord) palette's selection at the location
    // (the palettes' MakeSetCommand builds it), then repaints that palette.
    virtual void SetScaleFromPalette() = 0;
    virtual void SetChordFromPalette() = 0;
    // Records, as an undoable song command, the removal of the scale (chord) scene stored at the
    // location (the palettes' MakeRemoveCommand builds it), then repaints that palette.
    virtual void RemoveScaleScene() = 0;
    virtual void RemoveChordScene() = 0;
    // Repaints the owner window (its grid).
    virtual void RepaintOwner() = 0;
    // Repaints the scale palette and then the chord palette (the twelve-key window calls this
    // when a key changes, since the palettes count the held keys).
    virtual void RepaintPallets() = 0;
    // The twelve-key window's key mask (bit 0 = C); 0 while there is no twelve-key window.
    virtual uint16_t TwelveKeyMask() const = 0;
    // The program's MIDI port, which sounds the palettes' auditions (it may be closed).
    virtual TMidiOut& MidiOut() = 0;
    // Whether root names are spelled in the key in force ("調号に合わせた表記") rather than with
    // the note-name table's sharps.
    virtual bool SpellInKey() const { return false; }
    // The chords suggested for the melody at `step`, best first (the chord and its alternatives),
    // which the chord palette marks; none where nothing was suggested.
    virtual std::vector<TChordChoice> ChordSuggestionsAt(int /*step*/) const { return {}; }

protected:
    ~TPalletOwner() = default;
};
