/*
 * A linear undo history. current_ is the index of the last executed command, with -1 for none, and
 * saved_ is the index at the last save. Redo runs commands_[current_ + 1]. Recording cuts every
 * command past current_.
 */
#include "song/Tcommand.h"

void TCommandRecorder::Record(std::unique_ptr<TCommand> command)
{
    // Execution comes before any change to the history, so a throw leaves it untouched and frees
    // the command.
    command->Execute();
    // Cut the redo branch oldest first, so commands are deleted in list order.
    for (size_t i = static_cast<size_t>(current_ + 1); i < commands_.size(); ++i) commands_[i].reset();
    commands_.resize(static_cast<size_t>(current_ + 1));
    // For example, saved at 3 and undone to 1: recording cuts index 3 away, so no undo can reach
    // the saved state again.
    if (saved_ > current_) saved_ = kLost;  // the saved state was on the cut branch
    commands_.push_back(std::move(command));
    ++current_;
    Changed();
}

void TCommandRecorder::Undo()
{
    if (!CanUndo()) return;
    // The cursor moves only after Undo returns, so a throw leaves it in place.
    commands_[current_]->Undo();
    --current_;
    Changed();
}

void TCommandRecorder::Redo()
{
    if (!CanRedo()) return;
    commands_[current_ + 1]->Execute();
    ++current_;
    Changed();
}

std::string TCommandRecorder::UndoName() const
{
    return CanUndo() ? commands_[current_]->GetName() : std::string();
}

std::string TCommandRecorder::RedoName() const
{
    return CanRedo() ? commands_[current_ + 1]->GetName() : std::string();
}

void TCommandRecorder::Clear()
{
    for (auto& c : commands_) c.reset();
    commands_.clear();
    current_ = -1;
    // Setting saved_ equal to current_ makes the empty history count as saved.
    saved_ = -1;
    Changed();
}

TEditMenuItem UndoMenuItem(const TCommandRecorder& recorder)
{
    if (recorder.CanUndo()) return {recorder.UndoName() + "を元に戻す(&U)", true};
    return {"元に戻す(&U)", false};
}

TEditMenuItem RedoMenuItem(const TCommandRecorder& recorder)
{
    if (recorder.CanRedo()) return {recorder.RedoName() + "をやり直す(&R)", true};
    return {"やり直す(&R)", false};
}
