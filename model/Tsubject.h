#pragma once
// A document that windows watch. Subjects notify only when told to (commands do that after a
// change); observers are not owned.
#include <vector>

class TObserverForm;

class TSubject {
public:
    TSubject() = default;
    // Observers belong to the window that attached them, never to a copy of the document.
    TSubject(const TSubject&) : observers_(), modified_(false), holds_(0), due_(false) {}
    TSubject& operator=(const TSubject&) { return *this; }

    // Appends; attaching twice makes the observer be told twice.
    void Attach(TObserverForm* observer);
    // Removes the first occurrence; nothing when absent.
    void Detach(TObserverForm* observer);
    // Calls UpdateView on every observer, in attachment order.
    virtual void Notify();

    // While a hold lives, notifications only mark that one is due; the last hold to end sends it
    // once (a document built line by line from a file tells its windows once, not per line).
    class THold {
    public:
        explicit THold(TSubject& subject) : subject_(subject) { ++subject_.holds_; }
        ~THold() {
            if (--subject_.holds_ == 0 && subject_.due_) {
                subject_.due_ = false;
                subject_.Notify();
            }
        }
        THold(const THold&) = delete;
        THold& operator=(const THold&) = delete;

    private:
        TSubject& subject_;
    };

    bool IsModified() const { return modified_; }
    void SetModified(bool flag) { modified_ = flag; }

protected:
    ~TSubject() = default;
    void NotifyObservers();

private:
    std::vector<TObserverForm*> observers_;
    bool modified_ = false;
    int holds_ = 0;
    bool due_ = false;
};

// The interface of a window that shows a document (a Qt window derives from its Qt base and this).
class TObserverForm {
public:
    virtual ~TObserverForm() = default;
    virtual void UpdateView() {}
    // 0 to 9 for the digit keys (48 to 57) and the keypad digits (96 to 105); -1 otherwise.
    virtual int KeyToDigit(int key) const;
};
