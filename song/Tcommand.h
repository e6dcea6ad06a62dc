#pragma once
// Undoable commands and the linear history that executes and keeps them.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class TCommand {
public:
    virtual ~TCommand() = default;
    // Performs the change; also used to redo it.
    virtual void Execute() {}
    virtual void Undo() {}
    // The short name of the change, shown in the Edit menu.
    virtual std::string GetName() const { return "何もしない"; }
};

class TCommandRecorder {
public:
    TCommandRecorder() = default;
    TCommandRecorder(const TCommandRecorder&) = delete;
    TCommandRecorder& operator=(const TCommandRecorder&) = delete;
    ~TCommandRecorder() {
        onChange_ = nullptr;
        Clear();
    }

    // Executes the command, cuts the redo branch and appends it. An error from Execute passes to
    // the caller and leaves the history as it was; the command is then not recorded (and freed).
    void Record(std::unique_ptr<TCommand> command);

    bool CanUndo() const { return current_ >= 0; }
    bool CanRedo() const { return current_ < static_cast<int32_t>(commands_.size()) - 1; }
    // An error from the command leaves the cursor where it was.
    void Undo();
    void Redo();
    // The name of the command Undo or Redo would run; empty when there is none.
    std::string UndoName() const;
    std::string RedoName() const;
    // Empties the history. The empty history counts as saved: it is cleared for a new or an
    // opened document.
    void Clear();

    // Marks where the cursor stands as the saved state (after saving). The document is modified
    // exactly while the cursor stands elsewhere: undoing back to the mark makes it unmodified
    // again, and recording after undoing past the mark loses the mark until the next save.
    void MarkSaved() {
        saved_ = current_;
        Changed();
    }
    bool IsAtSaved() const { return saved_ == current_; }
    // Loses the saved mark, as after cutting it away: a document built from something other than
    // its own file (an imported one) stays modified until it is saved, whatever is undone.
    void LoseSavedMark() {
        saved_ = kLost;
        Changed();
    }

    // Called after every change of the history's position: a record, an undo, a redo, a clear, a
    // save mark (the window's modified mark follows it at once).
    void SetOnChange(std::function<void()> onChange) { onChange_ = std::move(onChange); }

    int Count() const { return static_cast<int>(commands_.size()); }
    int Current() const { return current_; }
    const TCommand* CommandAt(int index) const { return commands_.at(index).get(); }

private:
    std::vector<std::unique_ptr<TCommand>> commands_;
    int32_t current_ = -1;
    int32_t saved_ = -1;  // the cursor at the last MarkSaved; kLost once that state is cut away
    static constexpr int32_t kLost = -2;
    std::function<void()> onChange_;
    void Changed() const {
        if (onChange_) onChange_();
    }
};

// Caption and state of an Edit menu item, derived from a history when the menu opens.
struct TEditMenuItem {
    std::string caption;
    bool enabled;
};
// "<name>を元に戻す(&U)" when something can be undone, else "元に戻す(&U)" disabled.
TEditMenuItem UndoMenuItem(const TCommandRecorder& recorder);
// "<name>をやり直す(&R)" when something can be redone, else "やり直す(&R)" disabled.
TEditMenuItem RedoMenuItem(const TCommandRecorder& recorder);
