/*
 * TestEditorOwner answers the phrase editor's owner calls without opening any window. It logs tone
 * requests, test plays, song plays and window requests in public fields, and it answers the tone
 * dialog from toneAnswer. PhraseEditorTest creates a fresh TFrmPhraseEditor over that owner for
 * each test and gives helpers that drive widgets through the same signals and keys a user would.
 * RecordingRoll logs each roll call as a string that Called can search for.
 */
#pragma once
// A phrase editor over a song of four sequencer tracks, owned by a stand-in for the song editor
// that keeps a session (the song, its history, the tones, a recording MIDI port) and the scripted
// dialogs.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QTest>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "model/Trhythmtone.h"
#include "play/Tmidiout.h"
#include "play/Tsynthes.h"
#include "platform/Tmidisinkrecorder.h"
#include "session/Tsongsession.h"
#include "song/Tcommand.h"
#include "song/Tsong.h"
#include "ScriptedDialogs.h"
#include "ui/phrase_editor/Tfrmphraseeditor.h"
#include "ui/phrase_editor/Tpeowner.h"
#include "ui/phrase_editor/properties/Tpepropertypane.h"
#include "ui/phrase_editor/roll/Tperoll.h"

class TestEditorOwner : public TPhraseEditorOwner {
public:
    // Members start in declaration order. recorder is first set to nullptr and then filled in by
    // RecordingPort, and session is built from *midi. Moving recorder below midi would overwrite
    // the sink pointer with nullptr.
    TestEditorOwner() : midi(RecordingPort(recorder)), session(*midi), song(session.Song()), songHistory(session.History()) {
        session.LoadTones(TSynthes::DefaultFolder());
        song.Clear();
        // Four sequencer tracks are added to the cleared song, giving every test the same
        // four-track song.
        for (int i = 0; i < 4; ++i) song.addSequencerTrack(std::make_unique<TSequencerTrack>(&song));
    }

    TSongSession& Session() override { return session; }
    TDialogs& Dialogs() override { return dialogs; }
    bool SelectTone(QWidget*, TToneChoice& tone) override {
        toneDialogShown.push_back(tone);
        // With no answer set, the dialog counts as cancelled and the caller's tone is left
        // unchanged.
        if (!toneAnswer) return false;
        tone = *toneAnswer;
        return true;
    }
    // Logs the phrase and start tick and plays nothing.
    void TestPlay(QWidget*, TPhrase& phrase, int startTick) override { testPlays.push_back({&phrase, startTick}); }
    void PlayInSong(QWidget*, const TPhrase& phrase, int phraseNumber, int cursorTick, bool accompaniment) override {
        songPlays.push_back({&phrase, phraseNumber, cursorTick, accompaniment});
    }
    void CloseProgram() override { ++closeProgramRequests; }
    void ShowSongEditor() override { ++showSongEditorRequests; }

    // Keeps a raw pointer to the sink before TMidiOut takes ownership of it. The pointer stays
    // usable only while midi lives.
    static std::unique_ptr<TMidiOut> RecordingPort(TRecorderSink*& recorder) {
        auto sink = std::make_unique<TRecorderSink>();
        recorder = sink.get();
        return std::make_unique<TMidiOut>(std::move(sink));
    }

    struct SongPlay {
        const TPhrase* phrase;
        int phraseNumber, cursorTick;
        bool accompaniment;
    };
    std::vector<SongPlay> songPlays;
    TRecorderSink* recorder = nullptr;
    std::unique_ptr<TMidiOut> midi;
    TSongSession session;
    // song and songHistory are references into session, so they are valid only as long as session
    // is.
    TSong& song;
    TCommandRecorder& songHistory;
    ScriptedDialogs dialogs;

    std::optional<TToneChoice> toneAnswer;  // none: the tone dialog is cancelled
    std::vector<TToneChoice> toneDialogShown;
    struct TestPlayCall {
        TPhrase* phrase;
        int startTick;
    };
    std::vector<TestPlayCall> testPlays;
    int closeProgramRequests = 0;
    int showSongEditorRequests = 0;
};

class PhraseEditorTest : public testing::Test {
protected:
    // Each test gets a new editor over the same owner. TearDown destroys the editor before the
    // owner member goes.
    void SetUp() override { editor = std::make_unique<TFrmPhraseEditor>(owner); }
    void TearDown() override { editor.reset(); }

    // Opens a phrase and makes the window active, so that focus changes run the leaving handlers.
    void OpenActive(int number) {
        editor->Open(number);
        QApplication::setActiveWindow(editor.get());
        // ASSERT inside a void helper returns only from the helper; the calling test continues.
        ASSERT_TRUE(QTest::qWaitForWindowActive(editor.get()));
    }

    TPhrase& Phrase() { return editor->Phrase(); }
    TPEPropertyPane& Pane() { return *editor->Pane; }

    // Picks item `index` of a combo box as the user does (the handlers run on `activated`).
    static void Pick(QComboBox* combo, int index) {
        combo->setCurrentIndex(index);
        // The signal is emitted by hand because setCurrentIndex alone does not fire activated.
        emit combo->activated(index);
    }
    static void Pick(QComboBox* combo, const QString& text) {
        const int index = combo->findText(text, Qt::MatchExactly);
        // Fails the test when no item matches the text exactly.
        ASSERT_GE(index, 0) << text.toStdString();
        Pick(combo, index);
    }
    // Types text into a field that has the focus and leaves it with Enter (the next control).
    void TypeAndLeave(QWidget* field, const QString& text) {
        field->setFocus(Qt::OtherFocusReason);
        // Checks that focus really reached the field, since the leaving handlers depend on it.
        ASSERT_EQ(editor->ActiveControl(), field);
        QLineEdit* edit = qobject_cast<QLineEdit*>(field);
        // A field that is not a QLineEdit is taken to be a combo box, and the text goes into that
        // combo box's line edit.
        if (!edit) edit = static_cast<QComboBox*>(field)->lineEdit();
        edit->setText(text);
        QTest::keyClick(field, Qt::Key_Return);
    }

    TestEditorOwner owner;
    std::unique_ptr<TFrmPhraseEditor> editor;
};

// A roll that records what the editor asks of it.
class RecordingRoll : public TPECCRollBase {
public:
    void Reset() override { calls.push_back("Reset"); }
    void SetScroll(int eighths) override { calls.push_back("SetScroll " + std::to_string(eighths)); }
    // Repaint is not logged, so repaint counts never show up in calls.
    void Repaint() override {}
    // Stores the size for tests to read instead of logging the call.
    void ResizeBitmap(int width, int height) override { size = {width, height}; }
    void TimerStep() override { calls.push_back("TimerStep"); }
    void Wheel(int delta) override { calls.push_back("Wheel " + std::to_string(delta)); }
    // Tests set dragging to steer which drag path the editor takes.
    bool IsDragging() const override { return dragging; }
    void DragMove(int x, int y, TShiftState) override {
        calls.push_back("DragMove " + std::to_string(x) + "," + std::to_string(y));
    }
    void DragRelease(TShiftState) override { calls.push_back("DragRelease"); }
    void PlayFromCursor() override { calls.push_back("PlayFromCursor"); }
    int CursorTick() const override { return 0; }
    void Cut() override { calls.push_back("Cut"); }
    void Copy() override { calls.push_back("Copy"); }
    void Paste() override { calls.push_back("Paste"); }
    void SelectAll() override { calls.push_back("SelectAll"); }
    void SetCCKind(int kind) override { calls.push_back("SetCCKind " + std::to_string(kind)); }

    // True when any logged entry equals the text, with arguments included, as in "SetScroll 8".
    bool Called(const std::string& call) const { return std::find(calls.begin(), calls.end(), call) != calls.end(); }

    std::vector<std::string> calls;
    QSize size;
    bool dragging = false;
};
