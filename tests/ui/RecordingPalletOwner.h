/*
 * RecordingPalletOwner implements TPalletOwner for the scale and chord palettes and the twelve-key
 * window. Every owner call is logged in calls. The cursor step moves left and right, stopping at
 * zero, and the palettes are re-synced after a move. Set and remove requests become commands from
 * the palettes, kept in history. CreateWindows must run after construction and before any palette
 * is used, and the twelve-key window exists only when a song does.
 */
#pragma once
// A song editor stand-in for the palettes and the twelve-key window: it owns a song, a history
// and a MIDI port on a recorder sink, keeps the location, records every call it receives, and
// acts as the song editor's key handler does in the palettes' line modes.
#include <memory>
#include <string>
#include <vector>

#include "platform/Tmidisinkrecorder.h"
#include "play/Tmidiout.h"
#include "song/Tcommand.h"
#include "song/Tsong.h"
#include "ui/palettes/Tfrm12key.h"
#include "ui/palettes/Tfrmchordpallet.h"
#include "ui/palettes/Tfrmscalepallet.h"
#include "ui/palettes/Tpalletowner.h"

class RecordingPalletOwner : public TPalletOwner {
public:
    // Without a song, PalletSong answers null and CreateWindows makes no twelve-key window.
    explicit RecordingPalletOwner(bool withSong = true) {
        auto sink = std::make_unique<TRecorderSink>();
        recorder = sink.get();
        midi = std::make_unique<TMidiOut>(std::move(sink));
        if (withSong) song = std::make_unique<TSong>();
    }
    ~RecordingPalletOwner() {
        // The windows go before the song they observe.
        twelveKey.reset();
        chord.reset();
        scale.reset();
        // The history is cleared while the song still exists, before the members are destroyed.
        history.Clear();
    }

    // Builds the windows (the song editor's start-up order).
    void CreateWindows() {
        scale = std::make_unique<TFrmScalePallet>(*this);
        chord = std::make_unique<TFrmChordPallet>(*this);
        if (song) twelveKey = std::make_unique<TFrm12Key>(*this, *song);
    }

    TFrmPalletBase* PalletOfLineMode() const {
        // Only these two line modes route keys to a palette; any other mode routes to none.
        if (lineMode == kChordLineMode) return chord.get();
        if (lineMode == kScaleLineMode) return scale.get();
        return nullptr;
    }

    // ---- TPalletOwner ----
    TSong* PalletSong() override { return song.get(); }
    int GetCursorStep() const override { return step; }
    void SetCursorRow(int kind) override {
        calls.push_back("SetCursorRow " + std::to_string(kind));
        // Storing the kind decides which palette PalletKeyDown forwards keys to.
        lineMode = kind;
    }
    void PalletKeyDown(TVclKey& key, TShiftState shift) override {
        calls.push_back("PalletKeyDown " + std::to_string(key));
        TFrmPalletBase* pallet = PalletOfLineMode();
        // With no palette for the mode, the key is left untouched for the caller.
        if (pallet == nullptr) return;
        if (pallet->OwnerKeyDown(key, shift)) {
            // A zeroed key tells the caller the key was consumed.
            key = 0;
        } else if ((key == VK_LEFT || key == VK_RIGHT) && shift.Empty()) {
            // Plain Left and Right move the step, never below zero: at step 0, Left stays 0 and
            // Right gives 1. Only the palette of the current mode is re-synced.
            step += key == VK_LEFT ? (step > 0 ? -1 : 0) : 1;
            pallet->syncToLocation();
            key = 0;
        }
    }
    void CursorLeftFromPalette() override {
        calls.push_back("CursorLeftFromPalette");
        // The step stops at zero, and both palettes follow the cursor.
        if (step > 0) --step;
        SyncBoth();
    }
    void CursorRightFromPalette() override {
        calls.push_back("CursorRightFromPalette");
        ++step;
        SyncBoth();
    }
    void SetScaleFromPalette() override {
        calls.push_back("SetScaleFromPalette");
        // The palette builds the command for the current step, and history keeps it.
        history.Record(scale->MakeSetCommand(step));
    }
    void SetChordFromPalette() override {
        calls.push_back("SetChordFromPalette");
        history.Record(chord->MakeSetCommand(step));
    }
    void RemoveScaleScene() override {
        calls.push_back("RemoveScaleScene");
        history.Record(scale->MakeRemoveCommand(step));
    }
    void RemoveChordScene() override {
        calls.push_back("RemoveChordScene");
        history.Record(chord->MakeRemoveCommand(step));
    }
    void RepaintOwner() override { calls.push_back("RepaintOwner"); }
    void RepaintPallets() override {
        calls.push_back("RepaintPallets");
        if (scale) scale->Repaint();
        if (chord) chord->Repaint();
    }
    // While no twelve-key window exists, tests supply the mask through heldKeys.
    uint16_t TwelveKeyMask() const override { return twelveKey ? twelveKey->KeyMask() : heldKeys; }
    TMidiOut& MidiOut() override { return *midi; }

    TRecorderSink* recorder = nullptr;
    std::unique_ptr<TMidiOut> midi;
    std::unique_ptr<TSong> song;
    TCommandRecorder history;
    std::unique_ptr<TFrmScalePallet> scale;
    std::unique_ptr<TFrmChordPallet> chord;
    std::unique_ptr<TFrm12Key> twelveKey;
    // The cursor step reported by GetCursorStep and used for every set or remove command.
    int step = 0;
    int lineMode = 0;
    uint16_t heldKeys = 0;  // the key mask while there is no twelve-key window
    std::vector<std::string> calls;

private:
    void SyncBoth() {
        // Either palette may be absent before CreateWindows runs, so each is checked.
        if (scale) scale->syncToLocation();
        if (chord) chord->syncToLocation();
    }
};
