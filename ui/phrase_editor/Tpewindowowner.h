#pragma once
// The phrase editor window as its parts see it: a TPEOwner over the window's working phrase,
// history, rolls and controls. The window builds it over its own members and hands it to every
// part, so that the parts rest on this seam and the window's state, not on the window's code.
#include <array>
#include <memory>

#include "ui/phrase_editor/Tpeowner.h"

class QLabel;
class TObserverForm;

class TPEWindowOwner final : public TPEOwner {
public:
    // What the window owns and the parts reach; references to the window's members.
    struct TState {
        QWidget& window;
        TObserverForm& view;  // re-reads everything the window shows
        TPhraseEditorOwner& owner;
        std::unique_ptr<TPhrase>& phrase;
        const int& phraseNumber;
        TCommandRecorder& history;
        std::unique_ptr<TPERoll>& pianoRoll;
        std::unique_ptr<TPECCRollBase>& ccRoll;
    };
    // The window's controls, once they are built.
    struct TControls {
        TPERollControls pianoRoll;
        TPERollControls ccRoll;
        QScrollBar* hScroll = nullptr;  // ScbPianoRollH
        QScrollBar* vScroll = nullptr;  // ScbPianoRollV
        std::array<QLabel*, 2> statusPanels{};
    };

    explicit TPEWindowOwner(const TState& state) : state_(state) {}
    void SetControls(const TControls& controls) { controls_ = controls; }

    TPhrase& Phrase() override { return *state_.phrase; }
    int PhraseNumber() const override { return state_.phraseNumber; }
    TSong& Song() override;
    TPhraseEditorOwner& Owner() override { return state_.owner; }
    TDialogs& Dialogs() override;
    QWidget& Window() override { return state_.window; }
    bool RunCCProperties(int kind, TCCTrack& track) override;
    void RecordCommand(std::unique_ptr<TCommand> command) override;
    TCommandRecorder& History() override { return state_.history; }
    TPERoll* PianoRoll() const override { return state_.pianoRoll.get(); }
    TPECCRollBase* CCRoll() const override { return state_.ccRoll.get(); }
    void UpdateView() override;
    void SendPhraseTone() override;
    QWidget* ActiveControl() const override;
    void SetActiveControl(QWidget* control) override;
    void SetStatusText(int panel, const QString& text) override;
    int KeyToDigit(int key) const override;
    void SetHorizontalScroll(int eighths) override;
    int HorizontalScrollMax() const override;
    QScrollBar& PianoRollVScroll() override { return *controls_.vScroll; }
    TPERollControls PianoRollControls() override { return controls_.pianoRoll; }
    TPERollControls CCRollControls() override { return controls_.ccRoll; }

private:
    TState state_;
    TControls controls_;
};
