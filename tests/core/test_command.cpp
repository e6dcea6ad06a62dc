// The command history: recording, undo and redo, cutting the redo branch, names, menu captions.
#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "song/Tcommand.h"

namespace {

// A command that appends to a shared log on every operation and on deletion.
class LogCommand : public TCommand {
public:
    // `log` is held by reference, so the vector must outlive the command. With `failExecute` set,
    // Execute throws before logging, and a refused command leaves only its "~name" entry.
    LogCommand(std::string name, std::vector<std::string>& log, bool failExecute = false)
        : name_(std::move(name)), log_(log), fail_(failExecute) {}
    // Logging on destruction lets the tests see exactly when the recorder frees a command, and in
    // what order relative to Execute.
    ~LogCommand() override { log_.push_back("~" + name_); }
    void Execute() override
    {
        // The throw comes before the push, so a failed Execute adds no "do" entry.
        if (fail_) throw std::runtime_error("refused");
        log_.push_back("do " + name_);
    }
    void Undo() override { log_.push_back("undo " + name_); }
    std::string GetName() const override { return name_; }

private:
    std::string name_;
    std::vector<std::string>& log_;
    bool fail_;
};

// Each test gets a fresh log and recorder. `log` is declared before `rec`, so `rec` is destroyed
// first and its commands' destructors still write into a live vector.
class History : public ::testing::Test {
protected:
    std::vector<std::string> log;
    TCommandRecorder rec;
    // The recorder takes ownership and runs Execute at once, which is why "do name" appears as
    // soon as a command is recorded.
    void Record(const std::string& name) { rec.Record(std::make_unique<LogCommand>(name, log)); }
    std::vector<std::string> Names() const
    {
        std::vector<std::string> n;
        // Walks every stored command from 0 to Count()-1, including those on the redo branch, not
        // only the undoable ones.
        for (int i = 0; i < rec.Count(); ++i) n.push_back(rec.CommandAt(i)->GetName());
        return n;
    }
};

// The base command is usable on its own: Execute and Undo do nothing, and GetName gives a default
// name.
TEST(Command, BaseDoesNothingAndIsNamed)
{
    TCommand c;
    c.Execute();
    c.Undo();
    EXPECT_EQ(c.GetName(), "何もしない");
}

TEST_F(History, NewHistoryIsEmptyWithDisabledMenuItems)
{
    EXPECT_FALSE(rec.CanUndo());
    EXPECT_FALSE(rec.CanRedo());
    EXPECT_EQ(rec.UndoName(), "");
    EXPECT_EQ(rec.RedoName(), "");
    // Current is the index of the last applied command, so -1 means nothing is applied, e.g. after
    // recording A, B, C and undoing twice it is 0.
    EXPECT_EQ(rec.Current(), -1);
    TEditMenuItem u = UndoMenuItem(rec), r = RedoMenuItem(rec);
    EXPECT_EQ(u.caption, "元に戻す(&U)");
    EXPECT_FALSE(u.enabled);
    EXPECT_EQ(r.caption, "やり直す(&R)");
    EXPECT_FALSE(r.enabled);
    // Undo and Redo with nothing to act on neither throw nor call any command.
    rec.Undo();  // nothing to undo: no effect
    rec.Redo();
    EXPECT_TRUE(log.empty());
}

TEST_F(History, RecordExecutesAndNamesFollowTheCursor)
{
    Record("フレーズ名変更");
    EXPECT_EQ(log, (std::vector<std::string>{"do フレーズ名変更"}));
    // The caption is the undo name followed by the fixed suffix; with an empty name only the bare
    // caption remains, as at the end of this test.
    EXPECT_EQ(UndoMenuItem(rec).caption, "フレーズ名変更を元に戻す(&U)");
    EXPECT_TRUE(UndoMenuItem(rec).enabled);
    EXPECT_FALSE(RedoMenuItem(rec).enabled);

    rec.Undo();
    EXPECT_EQ(log.back(), "undo フレーズ名変更");
    EXPECT_EQ(rec.RedoName(), "フレーズ名変更");
    EXPECT_EQ(rec.UndoName(), "");
    EXPECT_EQ(RedoMenuItem(rec).caption, "フレーズ名変更をやり直す(&R)");
    EXPECT_TRUE(RedoMenuItem(rec).enabled);
    EXPECT_EQ(UndoMenuItem(rec).caption, "元に戻す(&U)");
}

TEST_F(History, RecordAfterUndoCutsAndDeletesTheRedoBranch)
{
    Record("A");
    Record("B");
    Record("C");
    rec.Undo();
    rec.Undo();
    log.clear();
    // Trace: after A, B, C the cursor is 2; two undos bring it to 0, leaving B and C as the redo
    // branch. Recording D runs D, then deletes B and C, leaving A, D with Current 1.
    Record("D");
    // D executes first, then B and C are deleted in list order.
    EXPECT_EQ(log, (std::vector<std::string>{"do D", "~B", "~C"}));
    EXPECT_EQ(Names(), (std::vector<std::string>{"A", "D"}));
    EXPECT_EQ(rec.Current(), 1);
    EXPECT_FALSE(rec.CanRedo());
}

TEST_F(History, RecordWithEverythingUndoneReplacesAll)
{
    Record("A");
    rec.Undo();
    log.clear();
    Record("B");
    // With Current at -1 the whole list is the redo branch, so A is deleted after B executes and B
    // becomes index 0.
    EXPECT_EQ(log, (std::vector<std::string>{"do B", "~A"}));
    EXPECT_EQ(Names(), (std::vector<std::string>{"B"}));
    EXPECT_EQ(rec.Current(), 0);
}

TEST_F(History, UndoAllThenRedoAllRunsInOrder)
{
    for (const char* n : {"A", "B", "C"}) Record(n);
    log.clear();
    while (rec.CanUndo()) rec.Undo();
    while (rec.CanRedo()) rec.Redo();
    EXPECT_EQ(log, (std::vector<std::string>{"undo C", "undo B", "undo A", "do A", "do B", "do C"}));
    EXPECT_EQ(rec.Current(), 2);
}

TEST_F(History, FailingExecuteLeavesHistoryAsItWas)
{
    Record("A");
    Record("B");
    rec.Undo();  // B is on the redo branch
    log.clear();
    // The exception propagates out of Record and the new command is destroyed. The redo branch is
    // cut only after Execute succeeds, so B stays redoable.
    EXPECT_THROW(rec.Record(std::make_unique<LogCommand>("X", log, true)), std::runtime_error);
    // X was freed, B survives and can still be redone.
    EXPECT_EQ(log, (std::vector<std::string>{"~X"}));
    EXPECT_EQ(Names(), (std::vector<std::string>{"A", "B"}));
    EXPECT_EQ(rec.Current(), 0);
    EXPECT_EQ(rec.RedoName(), "B");
}

TEST_F(History, FailingRedoOrUndoKeepsTheCursor)
{
    // The fail flag is flipped through a raw pointer after ownership moves; the pointer stays
    // valid because the recorder keeps the command until Clear or destruction.
    class Flaky : public TCommand {
    public:
        bool fail = false;
        void Execute() override { if (fail) throw std::runtime_error("x"); }
        void Undo() override { if (fail) throw std::runtime_error("x"); }
    };
    auto owned = std::make_unique<Flaky>();
    Flaky* f = owned.get();
    rec.Record(std::move(owned));
    f->fail = true;
    // The cursor stays at 0, so it moves only after Undo returns normally.
    EXPECT_THROW(rec.Undo(), std::runtime_error);
    EXPECT_EQ(rec.Current(), 0);
    f->fail = false;
    rec.Undo();
    f->fail = true;
    EXPECT_THROW(rec.Redo(), std::runtime_error);
    // A failing Redo likewise leaves the cursor where it was, here -1.
    EXPECT_EQ(rec.Current(), -1);
}

TEST_F(History, ClearAndDestructionDeleteEveryCommand)
{
    Record("A");
    Record("B");
    rec.Undo();
    log.clear();
    // Clear deletes undone commands too, in list order, and empties the history.
    rec.Clear();
    EXPECT_EQ(log, (std::vector<std::string>{"~A", "~B"}));
    EXPECT_EQ(rec.Count(), 0);
    EXPECT_FALSE(rec.CanUndo());
    EXPECT_FALSE(rec.CanRedo());

    std::vector<std::string> log2;
    {
        // Destroying a recorder deletes the commands it still holds.
        TCommandRecorder r2;
        r2.Record(std::make_unique<LogCommand>("Z", log2));
    }
    EXPECT_EQ(log2.back(), "~Z");
}

// The saved mark: edit, save, undo, redo; and a mark cut away with the redo branch.
TEST_F(History, TheSavedMarkFollowsTheCursor)
{
    // The saved mark stores a cursor position; IsAtSaved is true only when Current equals it.
    EXPECT_TRUE(rec.IsAtSaved());  // a new history stands at its saved state
    Record("A");
    EXPECT_FALSE(rec.IsAtSaved());
    rec.MarkSaved();
    EXPECT_TRUE(rec.IsAtSaved());
    rec.Undo();
    EXPECT_FALSE(rec.IsAtSaved());
    rec.Redo();
    EXPECT_TRUE(rec.IsAtSaved());

    Record("B");
    rec.Undo();
    EXPECT_TRUE(rec.IsAtSaved());
    rec.Undo();
    // Cutting the branch that held the saved position leaves a mark that no later cursor position
    // matches.
    Record("C");  // the saved state (after A) is cut away: no undo or redo returns to it
    EXPECT_FALSE(rec.IsAtSaved());
    rec.Undo();
    EXPECT_FALSE(rec.IsAtSaved());
    rec.Redo();
    EXPECT_FALSE(rec.IsAtSaved());

    // Clear brings the history back to a state that counts as saved.
    rec.Clear();
    EXPECT_TRUE(rec.IsAtSaved());
}

}  // namespace
