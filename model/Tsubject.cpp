/*
 * Keeps the observer list and delivers UpdateView calls, holding them back while any THold is
 * alive.
 */
#include "model/Tsubject.h"

#include <algorithm>

void TSubject::Attach(TObserverForm* observer) { observers_.push_back(observer); }

void TSubject::Detach(TObserverForm* observer) {
    auto it = std::find(observers_.begin(), observers_.end(), observer);
    if (it != observers_.end()) observers_.erase(it);
}

void TSubject::Notify() { NotifyObservers(); }

void TSubject::NotifyObservers() {
    // Under a hold only the due flag is set; the last THold's destructor then sends one Notify.
    if (holds_ > 0) {
        due_ = true;
        return;
    }
    for (TObserverForm* o : observers_) o->UpdateView();
}

int TObserverForm::KeyToDigit(int key) const {
    if (key >= 48 && key <= 57) return key - 48;
    if (key >= 96 && key <= 105) return key - 96;
    return -1;
}
