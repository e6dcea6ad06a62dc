#pragma once
// A document that windows watch. Subjects notify only when told to (commands do that after a
// change); observers are not owned.
#include <vector>

class TObserverForm;

class TSubject {
public:
    TSubject() = default;
    // Observers belong to the window that attached them, never to a copy of the document.
    TSubject(const TSubject&) : observers_(), modified_(false) {}
    TSubject& operator=(const TSubject&) { return *this; }

    // Appends; attaching twice makes the observer be told twice.
    void Attach(TObserverForm* observer);
    // Removes the first occurrence; nothing when absent.
    void Detach(TObserverForm* observer);
    // Calls UpdateView on every observer, in attachment order.
    virtual void Notify();

    bool IsModified() const { return modified_; }
    void SetModified(bool flag) { modified_ = flag; }

protected:
    ~TSubject() = default;
    void NotifyObservers();

private:
    std::vector<TObserverForm*> observers_;
    bool modified_ = false;
};

// The interface of a window that shows a document (a Qt window derives from its Qt base and this).
class TObserverForm {
public:
    virtual ~TObserverForm() = default;
    virtual void UpdateView() {}
    // 0 to 9 for the digit keys (48 to 57) and the keypad digits (96 to 105); -1 otherwise.
    virtual int KeyToDigit(int key) const;
};
