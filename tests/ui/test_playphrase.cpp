// The test-play window: its layout, the position text, closing itself when play ends, stopping
// play however it is closed, and reporting a play that could not start.
#include <gtest/gtest.h>

#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>
#include <QTimer>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "NoticeRecorder.h"
#include "ScriptedDialogs.h"
#include "TestPhraseOwner.h"
#include "model/Tphrase.h"
#include "platform/Tmidisinkrecorder.h"
#include "play/Tmidiout.h"
#include "play/Ttrdplayphrase.h"
#include "ui/play/Tfrmplayphrase.h"
#include "ui/play/Tplayscreens.h"

namespace {

using Bytes = std::vector<uint8_t>;
const Bytes kAllNotesOff = {0xB0, 123, 0};

class PlayPhraseTest : public testing::Test {
protected:
    PlayPhraseTest() {
        phrase.SetMode(TPhrase::ModeChromatic);
        phrase.SetOctave(4);
        auto sink = std::make_unique<TRecorderSink>();
        recorder = sink.get();
        midi = std::make_unique<TMidiOut>(std::move(sink));
    }

    void Note(int position, int row, int length) {
        phrase.GetNoteTrack().Add(TNote(position, static_cast<int8_t>(row), length, 100, false));
    }
    std::size_t Count(const Bytes& bytes) const {
        std::size_t n = 0;
        for (const TRecordedMsg& m : recorder->Messages()) n += m.bytes == bytes;
        return n;
    }
    // Runs the window as the phrase editor does; `act` runs inside it once it is up, and the
    // texts its label shows, the last one included, are kept in `shown`.
    void Run(int startTick, std::function<void(TFrmPlayPhrase&)> act = {}) {
        QueueWindow(std::move(act));
        RunPlayPhrase(nullptr, *midi, dialogs, phrase, startTick);
    }
    void QueueWindow(std::function<void(TFrmPlayPhrase&)> act = {}) {
        dialogs.RunWindow([this, act](QDialog& window) {
            auto& play = static_cast<TFrmPlayPhrase&>(window);
            const auto keep = [this, &play] {
                const QString text = play.LblCaption->text();
                if (shown.empty() || shown.back() != text) shown.push_back(text);
            };
            auto* watch = new QTimer(&window);
            QObject::connect(watch, &QTimer::timeout, &window, keep);
            QObject::connect(&play, &QDialog::finished, &window, keep);
            watch->start(5);
            if (act) act(play);
        });
    }
    QString PositionText(int tick) const {
        const TTimePos pos = phrase.phraseTickToTimePos(tick);
        return QString::asprintf("演奏中 [%3.3d:%2.2d:%2.2d]", pos.measure + 1, pos.beat + 1, pos.tick);
    }

    TestPhraseOwner owner;
    TPhrase phrase{&owner, TPhrase::TypePhrase};
    TRecorderSink* recorder = nullptr;
    std::unique_ptr<TMidiOut> midi;
    ScriptedDialogs dialogs;
    std::vector<QString> shown;
};

}  // namespace

TEST_F(PlayPhraseTest, LayoutAndThePositionItStartsFrom) {
    struct TCase {
        int numerator;
        int denominator;
        int startTick;
        const char* text;
    };
    const TCase cases[] = {
        {4, 4, 0, "演奏中 [001:01:00]"},
        {4, 4, 108, "演奏中 [001:03:12]"},  // measure index 0, beat index 2, tick 12
        {4, 4, 96, "演奏中 [001:03:00]"},   // the piano roll's cursor at tick 100 plays from 96
        {3, 4, 156, "演奏中 [002:01:12]"},
        {6, 8, 1500, "演奏中 [011:03:12]"},  // 144 ticks a measure, 24 a beat
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.text);
        phrase.SetTimes(static_cast<int8_t>(c.numerator), static_cast<int8_t>(c.denominator), false);
        TFrmPlayPhrase window(*midi, dialogs, phrase, c.startTick);
        EXPECT_EQ(window.objectName(), "FrmPlayPhrase");
        EXPECT_EQ(window.windowTitle(), QStringLiteral("テスト演奏"));
        EXPECT_EQ(window.size(), QSize(360, 75));
        EXPECT_EQ(window.BtnEnd->text(), QStringLiteral("演奏中止"));
        EXPECT_EQ(window.LblCaption->width(), 360);
        EXPECT_TRUE(window.LblCaption->alignment().testFlag(Qt::AlignHCenter));
        EXPECT_EQ(window.Timer1->interval(), 50);
        EXPECT_TRUE(window.Timer1->isActive());
        ASSERT_NE(window.Thread(), nullptr);
        EXPECT_EQ(window.LblCaption->text(), QString::fromUtf8(c.text));
        // While the set-up block goes out the clock stands at the start tick.
        window.Timer1Timer();
        EXPECT_EQ(window.LblCaption->text(), QString::fromUtf8(c.text));
        EXPECT_EQ(midi->GetTick(), c.startTick);
    }
}

TEST_F(PlayPhraseTest, ShowsThePositionAndClosesItselfWhenPlayEnds) {
    phrase.SetTempo(240);  // 192 ticks a second
    Note(0, 0, 48);
    Note(96, 4, 48);
    Note(192, 7, 24);  // the last release at tick 216
    Run(0);
    ASSERT_FALSE(shown.empty());
    EXPECT_EQ(shown.front(), QStringLiteral("演奏中 [001:01:00]"));
    // The last text is where the clock stopped, just after the last release: [002:01:24] or a tick or two on.
    EXPECT_GE(midi->GetTick(), 216);
    EXPECT_LT(midi->GetTick(), 240);
    EXPECT_EQ(shown.back(), PositionText(midi->GetTick()));
    // It moved on through the phrase in between, every text of the same form.
    EXPECT_GE(shown.size(), 4u);
    for (const QString& text : shown) {
        EXPECT_TRUE(QRegularExpression(QStringLiteral("^演奏中 \\[\\d{3}:\\d{2}:\\d{2}\\]$")).match(text).hasMatch())
            << text.toStdString();
    }
    EXPECT_EQ(Count({0x90, 60, 100}), 1u);
    EXPECT_EQ(Count({0x80, 67, 0}), 1u) << "the last note was released";
    EXPECT_EQ(recorder->Messages().back().bytes, kAllNotesOff);
    EXPECT_FALSE(midi->TickCountRunning());
    EXPECT_TRUE(dialogs.Messages().empty());
}

TEST_F(PlayPhraseTest, EveryWayOfClosingStopsPlay) {
    phrase.SetTempo(30);
    Note(0, 0, 192 * 8);  // 32 seconds at tempo 30
    struct TCase {
        const char* how;
        bool duringSetup;
        std::function<void(TFrmPlayPhrase&)> close;
    };
    const TCase cases[] = {
        {"演奏中止 in the release loop", false, [](TFrmPlayPhrase& w) { QTest::mouseClick(w.BtnEnd, Qt::LeftButton); }},
        {"演奏中止 during the set-up block", true, [](TFrmPlayPhrase& w) { QTest::mouseClick(w.BtnEnd, Qt::LeftButton); }},
        {"Escape", false, [](TFrmPlayPhrase& w) { QTest::keyClick(&w, Qt::Key_Escape); }},
        {"the close box", false, [](TFrmPlayPhrase& w) { w.close(); }},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.how);
        recorder->Clear();
        const TTrdPlayPhrase* thread = nullptr;
        Run(0, [&](TFrmPlayPhrase& window) {
            thread = window.Thread();
            if (!c.duringSetup) {
                ASSERT_TRUE(QTest::qWaitFor([&] { return Count({0x90, 60, 100}) == 1; }, 5000));
            }
            c.close(window);
        });
        EXPECT_NE(thread, nullptr);
        EXPECT_FALSE(midi->TickCountRunning());
        EXPECT_EQ(Count({0x90, 60, 100}), c.duringSetup ? 0u : 1u);
        EXPECT_EQ(Count({0x80, 60, 0}), 0u) << "the long note never reached its end";
        // All notes off from Stop, and again from the thread's end once the release loop has begun;
        // a set-up block ends at Stop with nothing after its all notes off.
        EXPECT_EQ(Count(kAllNotesOff), c.duringSetup ? 1u : 2u);
        EXPECT_EQ(recorder->Messages().back().bytes, kAllNotesOff);
    }
    EXPECT_TRUE(dialogs.Messages().empty());
}

TEST_F(PlayPhraseTest, AWindowThatIsNeverShownStillStopsAndJoinsItsThread) {
    phrase.SetTempo(30);
    Note(0, 0, 192 * 8);
    dialogs.AnswerWindow(TModalResult::Cancel);
    RunPlayPhrase(nullptr, *midi, dialogs, phrase, 0);
    ASSERT_EQ(dialogs.Requests().size(), 1u);
    EXPECT_EQ(dialogs.Requests()[0].windowName, "FrmPlayPhrase");
    EXPECT_EQ(dialogs.Requests()[0].caption, "テスト演奏");
    EXPECT_FALSE(midi->TickCountRunning());
    // Closed before the clock started: Stop's all notes off is the last thing sent.
    EXPECT_EQ(Count(kAllNotesOff), 1u);
    EXPECT_EQ(recorder->Messages().back().bytes, kAllNotesOff);
    EXPECT_EQ(Count({0x90, 60, 100}), 0u);
}

TEST_F(PlayPhraseTest, ASetupFailureIsReportedAndTheWindowCloses) {
    NoticeRecorder notices;
    midi = std::make_unique<TMidiOut>(std::unique_ptr<TMidiSink>{});
    ASSERT_FALSE(midi->IsOpen());
    Note(0, 0, 48);
    QueueWindow();
    dialogs.Answer(TModalResult::Ok);
    RunPlayPhrase(nullptr, *midi, dialogs, phrase, 0);
    ASSERT_EQ(dialogs.Requests().size(), 2u);
    EXPECT_EQ(dialogs.Requests()[0].kind, ScriptedRequest::Kind::Window);
    EXPECT_EQ(dialogs.Requests()[1].text, "ヘッダ作成に失敗しました");
    EXPECT_EQ(dialogs.Requests()[1].caption, "テスト演奏");
    EXPECT_EQ(dialogs.Requests()[1].buttons, TMsgButtons::Ok);
    EXPECT_FALSE(midi->TickCountRunning());
    EXPECT_EQ(shown.back(), QStringLiteral("演奏中 [001:01:00]"));
}

TEST_F(PlayPhraseTest, TheScreenshotShowsTheWindowAtItsSize) {
    Note(0, 0, 48);
    const QImage picture = PlayPhraseScreenshot(phrase, 96);
    EXPECT_EQ(picture.size() / picture.devicePixelRatio(), QSize(360, 75));
    EXPECT_EQ(Count(kAllNotesOff), 0u) << "the screenshot's play goes to a port of its own";
}
