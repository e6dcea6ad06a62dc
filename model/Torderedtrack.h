#pragma once
// The ordered, owning list shared by the note track and the control-change track.
// The element type supplies `Precedes` (its order) and a `selected` flag. Elements are held
// by value, so copying a track copies its elements and a copy is independent of its source.
#include <algorithm>
#include <cstddef>
#include <vector>

template <class T>
class TOrderedTrack {
public:
    using value_type = T;
    using iterator = typename std::vector<T>::iterator;
    using const_iterator = typename std::vector<T>::const_iterator;

    // Replaces the content with copies of the other's elements, in its sequence order (no re-sort).
    void Assign(const TOrderedTrack& other) {
        if (this != &other) items_ = other.items_;
    }

    // Same count and pairwise equal elements in sequence order (`selected` is not compared).
    bool operator==(const TOrderedTrack&) const = default;

    // Inserts before the first element that `item` precedes, else appends; elements the order does
    // not separate therefore keep the order they were added in. Walks from the first element, so
    // a sequence that is out of order stays so until the next Sort. Returns the new element's index.
    std::size_t Add(const T& item) {
        auto at = std::find_if(items_.begin(), items_.end(),
                               [&item](const T& m) { return item.Precedes(m); });
        const auto inserted = items_.insert(at, item);
        return static_cast<std::size_t>(inserted - items_.begin());
    }

    // Removes the element at `pos`; returns the position of the element that followed it.
    iterator Erase(const_iterator pos) { return items_.erase(pos); }
    void Clear() { items_.clear(); }

    // Stable: elements that the order does not separate keep their relative places.
    void Sort() {
        std::stable_sort(items_.begin(), items_.end(),
                         [](const T& a, const T& b) { return a.Precedes(b); });
    }

    int CountSelected() const {
        return static_cast<int>(std::count_if(items_.begin(), items_.end(),
                                              [](const T& m) { return m.selected; }));
    }
    void SelectAll() { SetAllSelected(true); }
    void DeselectAll() { SetAllSelected(false); }

    int Count() const { return static_cast<int>(items_.size()); }
    std::size_t size() const { return items_.size(); }
    bool empty() const { return items_.empty(); }
    void reserve(std::size_t n) { items_.reserve(n); }

    T& operator[](std::size_t i) { return items_[i]; }
    const T& operator[](std::size_t i) const { return items_[i]; }
    T& front() { return items_.front(); }
    const T& front() const { return items_.front(); }
    T& back() { return items_.back(); }
    const T& back() const { return items_.back(); }

    iterator begin() { return items_.begin(); }
    iterator end() { return items_.end(); }
    const_iterator begin() const { return items_.begin(); }
    const_iterator end() const { return items_.end(); }
    const_iterator cbegin() const { return items_.cbegin(); }
    const_iterator cend() const { return items_.cend(); }

protected:
    std::vector<T> items_;

private:
    void SetAllSelected(bool on) {
        for (T& m : items_) m.selected = on;
    }
};
