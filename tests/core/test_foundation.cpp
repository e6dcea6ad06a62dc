/*
 * Checks small base pieces in isolation. TQvErr builds its message from an error kind and
 * location, or uses the given text. TMyRandom yields a linear congruential sequence scaled into
 * [0,1). TSubject calls its observers in attach order and keeps a modified flag, and TObserverForm
 * maps key codes to digits. ShowNotice output is captured through NoticeRecorder. Each test builds
 * its own objects, with no shared state.
 */
#include <gtest/gtest.h>

#include "NoticeRecorder.h"
#include "model/Myrandom.h"
#include "model/Tqverr.h"
#include "model/Tsubject.h"

TEST(TQvErr, MessageFromKindAndLocation) {
    struct Case { int kind; const char* expected; };
    const Case cases[] = {
        {0, "エラーなし in TX::f"},
        {1, "引数値が正しくありません in TX::f"},
        {2, "入力値が正しくありません in TX::f"},
        {3, "未知のエラー in TX::f"},
        {-1, "未知のエラー in TX::f"},
    };
    for (const Case& c : cases) {
        // Kinds 0 to 2 have their own texts; any other kind, including -1, gets the same text as
        // kind 3. The location always follows after " in ".
        TQvErr e("TX::f", c.kind);
        EXPECT_EQ(e.Message(), c.expected);
        EXPECT_EQ(e.Kind(), c.kind);
        EXPECT_EQ(e.Location(), "TX::f");
    }
    // Given a text, Message and what() return it alone, without the location.
    TQvErr withText("TPhrase::SetName", 2, "フレーズ名は必須入力項目です");
    EXPECT_EQ(withText.Message(), "フレーズ名は必須入力項目です");
    EXPECT_STREQ(withText.what(), "フレーズ名は必須入力項目です");
}

TEST(TMyRandom, LinearCongruenceModulo2To32) {
    // Computed by hand: 1234 * 69069 + 1 = 85231147; then the product wraps modulo 2^32.
    TMyRandom r(1234);
    // The first value is (1234 * 69069 + 1) / 2^32, so Next stays in [0,1).
    EXPECT_DOUBLE_EQ(r.Next(), 85231147.0 / 4294967296.0);
    uint64_t x = 85231147;
    x = (x * 69069 + 1) % 4294967296ull;
    EXPECT_DOUBLE_EQ(r.Next(), static_cast<double>(x) / 4294967296.0);
    TMyRandom wrap(0xFFFFFFFFu);
    // 0xFFFFFFFF * 69069 + 1 overflows 32 bits; the expected state is computed in 64 bits and
    // truncated, so the generator must wrap modulo 2^32.
    EXPECT_EQ(static_cast<uint32_t>(wrap.Next() * 4294967296.0), static_cast<uint32_t>(0xFFFFFFFFull * 69069 + 1));
}

namespace {
struct CountingObserver : TObserverForm {
    std::vector<int>* log;
    int id;
    CountingObserver(std::vector<int>* l, int i) : log(l), id(i) {}
    void UpdateView() override { log->push_back(id); }
};
struct Doc : TSubject {};
}  // namespace

TEST(TSubject, NotifiesInAttachOrderAndCountsDuplicates) {
    std::vector<int> log;
    CountingObserver a(&log, 1), b(&log, 2);
    Doc d;
    d.Notify();
    EXPECT_TRUE(log.empty());
    d.Attach(&a);
    d.Attach(&b);
    // A second Attach of the same observer adds another entry, so it is notified twice.
    d.Attach(&a);
    d.Notify();
    EXPECT_EQ(log, (std::vector<int>{1, 2, 1}));
    log.clear();
    // Detach removes only the earliest entry for the observer: from a, b, a it leaves b, a.
    d.Detach(&a);
    d.Notify();
    EXPECT_EQ(log, (std::vector<int>{2, 1}));
    d.Detach(&a);
    d.Detach(&a);  // absent: nothing
    log.clear();
    d.Notify();
    EXPECT_EQ(log, (std::vector<int>{2}));
    EXPECT_FALSE(d.IsModified());
    d.SetModified(true);
    EXPECT_TRUE(d.IsModified());
}

TEST(TObserverForm, KeyToDigit) {
    TObserverForm f;
    // 48 to 57 and 96 to 105 both map to 0 to 9, e.g. 55 and 103 give 7. The neighbours 47 and
    // 106, and 65, give -1.
    EXPECT_EQ(f.KeyToDigit(55), 7);
    EXPECT_EQ(f.KeyToDigit(103), 7);
    EXPECT_EQ(f.KeyToDigit(48), 0);
    EXPECT_EQ(f.KeyToDigit(105), 9);
    EXPECT_EQ(f.KeyToDigit(65), -1);
    EXPECT_EQ(f.KeyToDigit(47), -1);
    EXPECT_EQ(f.KeyToDigit(106), -1);
}

TEST(Notice, RecorderCapturesTextAndCaption) {
    // While the recorder exists, each ShowNotice call is stored as a (text, caption) pair.
    NoticeRecorder rec;
    ShowNotice("MIDI出力ポートを開けません", "エラー");
    ASSERT_EQ(rec.notices.size(), 1u);
    EXPECT_EQ(rec.notices[0].first, "MIDI出力ポートを開けません");
    EXPECT_EQ(rec.notices[0].second, "エラー");
}
