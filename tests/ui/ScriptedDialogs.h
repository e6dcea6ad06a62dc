#pragma once
// The dialog seam of the UI tests: records every question (text and caption exactly) and answers
// from a queue filled beforehand, in the order the questions come. A question with no answer
// queued, an answer of the wrong kind or a button the box lacks fails the test and gets the answer
// of closing the box (Cancel, no file); answers left over fail the test when the script ends.
#include <gtest/gtest.h>

#include <QDialog>
#include <QTimer>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "ui/common/Tdialogs.h"

struct ScriptedRequest {
    enum class Kind { Message, OpenFile, SaveFile, Window, Text };
    Kind kind = Kind::Message;
    std::string text;     // message boxes; the text a text question starts with
    std::string caption;  // message caption, file dialog title, window title or text question caption
    std::string prompt;   // text questions
    TMsgButtons buttons = TMsgButtons::Ok;
    TModalResult defaultButton = TModalResult::None;
    TFileRequest file;       // file dialogs
    std::string windowName;  // the modal window's objectName
};

class ScriptedDialogs : public TDialogs {
public:
    // A window that is run and is still open this long after the script acted fails the test.
    static constexpr int kWindowTimeoutMs = 10000;

    ~ScriptedDialogs() override {
        if (!answers_.empty()) ADD_FAILURE() << answers_.size() << " scripted answer(s) left unused";
    }

    // The button chosen in the next message box.
    ScriptedDialogs& Answer(TModalResult button) { return Queue({Expect::Message, button, {}, {}}); }
    // The path chosen in the next file dialog; std::nullopt cancels it.
    ScriptedDialogs& AnswerFile(std::optional<std::string> path) {
        return Queue({Expect::File, TModalResult::None, std::move(path), {}});
    }
    // The text typed into the next text question; std::nullopt cancels it.
    ScriptedDialogs& AnswerText(std::optional<std::string> text) {
        return Queue({Expect::Text, TModalResult::None, std::move(text), {}});
    }
    // The next modal window is not shown: it "closes" with `result` at once.
    ScriptedDialogs& AnswerWindow(TModalResult result) { return Queue({Expect::Window, result, {}, {}}); }
    // The next modal window runs modally with its own event loop; `act` runs inside that loop
    // (clicks a button, picks a cell...). Without `act` the window must close itself.
    ScriptedDialogs& RunWindow(std::function<void(QDialog&)> act = {}) {
        return Queue({Expect::Window, TModalResult::None, {}, act ? std::move(act) : [](QDialog&) {}});
    }

    const std::vector<ScriptedRequest>& Requests() const { return requests_; }
    // (text, caption) of every message box so far.
    std::vector<std::pair<std::string, std::string>> Messages() const {
        std::vector<std::pair<std::string, std::string>> m;
        for (const ScriptedRequest& r : requests_) {
            if (r.kind == ScriptedRequest::Kind::Message) m.emplace_back(r.text, r.caption);
        }
        return m;
    }
    size_t PendingAnswers() const { return answers_.size(); }

protected:
    TModalResult AskMessage(const TMessageRequest& request) override {
        ScriptedRequest r;
        r.kind = ScriptedRequest::Kind::Message;
        r.text = request.text;
        r.caption = request.caption;
        r.buttons = request.buttons;
        r.defaultButton = request.defaultButton;
        requests_.push_back(r);
        std::optional<Scripted> a = Next(Expect::Message, r);
        if (!a) return EscapeResult(request.buttons);
        if (!HasButton(request.buttons, a->result)) {
            ADD_FAILURE() << "scripted button " << static_cast<int>(a->result) << " is not in " << Describe(r);
            return EscapeResult(request.buttons);
        }
        return a->result;
    }

    std::optional<std::string> AskFileName(TFileDialogKind kind, const TFileRequest& request) override {
        ScriptedRequest r;
        r.kind = kind == TFileDialogKind::Open ? ScriptedRequest::Kind::OpenFile : ScriptedRequest::Kind::SaveFile;
        r.caption = request.title;
        r.file = request;
        requests_.push_back(r);
        std::optional<Scripted> a = Next(Expect::File, r);
        return a ? a->path : std::nullopt;
    }

    std::optional<std::string> AskText(const TTextRequest& request) override {
        ScriptedRequest r;
        r.kind = ScriptedRequest::Kind::Text;
        r.caption = request.caption;
        r.prompt = request.prompt;
        r.text = request.text;
        requests_.push_back(r);
        std::optional<Scripted> a = Next(Expect::Text, r);
        return a ? a->path : std::nullopt;
    }

    TModalResult RunModal(QDialog& window) override {
        ScriptedRequest r;
        r.kind = ScriptedRequest::Kind::Window;
        r.caption = window.windowTitle().toStdString();
        r.windowName = window.objectName().toStdString();
        requests_.push_back(r);
        std::optional<Scripted> a = Next(Expect::Window, r);
        if (!a) return TModalResult::Cancel;
        if (!a->act) return a->result;
        QTimer::singleShot(0, &window, [&window, act = a->act] { act(window); });
        QTimer guard;
        guard.setSingleShot(true);
        QObject::connect(&guard, &QTimer::timeout, &window, [&window, r] {
            ADD_FAILURE() << Describe(r) << " is still open " << kWindowTimeoutMs << " ms after the script acted";
            window.reject();
        });
        guard.start(kWindowTimeoutMs);
        return ModalResultOf(window.exec());
    }

private:
    enum class Expect { Message, File, Window, Text };
    struct Scripted {
        Expect expect;
        TModalResult result;
        std::optional<std::string> path;  // a file's path, or the text typed
        std::function<void(QDialog&)> act;
    };

    ScriptedDialogs& Queue(Scripted a) {
        answers_.push_back(std::move(a));
        return *this;
    }

    std::optional<Scripted> Next(Expect expect, const ScriptedRequest& r) {
        if (answers_.empty()) {
            ADD_FAILURE() << "no scripted answer for " << Describe(r);
            return std::nullopt;
        }
        Scripted a = std::move(answers_.front());
        answers_.pop_front();
        if (a.expect != expect) {
            ADD_FAILURE() << "the next scripted answer is for another kind of question than " << Describe(r);
            return std::nullopt;
        }
        return a;
    }

    static std::string Describe(const ScriptedRequest& r) {
        switch (r.kind) {
            case ScriptedRequest::Kind::Message: return "message box [" + r.caption + "] \"" + r.text + "\"";
            case ScriptedRequest::Kind::OpenFile: return "open dialog [" + r.caption + "]";
            case ScriptedRequest::Kind::SaveFile: return "save dialog [" + r.caption + "]";
            case ScriptedRequest::Kind::Window: return "modal window " + r.windowName + " [" + r.caption + "]";
            case ScriptedRequest::Kind::Text: return "text question [" + r.caption + "] \"" + r.prompt + "\"";
        }
        return "question";
    }

    std::deque<Scripted> answers_;
    std::vector<ScriptedRequest> requests_;
};
