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
        if (this == &other) return;
        items_ = other.items_;
        ordered_ = other.ordered_;
    }

    // Same count and pairwise equal elements in sequence order (`selected` is not compared).
    bool operator==(const TOrderedTrack& other) const { return items_ == other.items_; }

    // Inserts before the first element that `item` precedes, else appends; elements the order does
    // not separate therefore keep the order they were added in. In a sequence that is out of order
    // the walk goes from the first element, so it stays out of order until the next Sort. Returns
    // the new element's index.
    // In an ordered sequence the elements that `item` precedes are a tail of it: the place is found
    // by a search that doubles its steps back from the end and then bisects, so an element that
    // goes d places before the end costs O(log d) comparisons (adding in order costs O(1)).
    std::size_t Add(const T& item) {
        if (!ordered_) ordered_ = std::is_sorted(items_.begin(), items_.end(), Order);
        const auto at = ordered_ ? PlaceFromEnd(item)
                                 : std::find_if(items_.begin(), items_.end(),
                                                [&item](const T& m) { return item.Precedes(m); });
        const auto inserted = items_.insert(at, item);
        return static_cast<std::size_t>(inserted - items_.begin());
    }

    // Adds the elements one after another as Add does, in O(n log n) for any order of them: on an
    // ordered sequence that is a stable sort of the new elements merged after the equal old ones.
    void AddAll(const std::vector<T>& added) {
        if (!ordered_) ordered_ = std::is_sorted(items_.begin(), items_.end(), Order);
        if (!ordered_) {
            for (const T& item : added) Add(item);
            return;
        }
        const auto old = static_cast<std::ptrdiff_t>(items_.size());
        items_.insert(items_.end(), added.begin(), added.end());
        std::stable_sort(items_.begin() + old, items_.end(), Order);
        std::inplace_merge(items_.begin(), items_.begin() + old, items_.end(), Order);
    }

    // Removes the element at `pos`; returns the position of the element that followed it.
    iterator Erase(const_iterator pos) { return items_.erase(pos); }
    void Clear() {
        items_.clear();
        ordered_ = true;
    }

    // Stable: elements that the order does not separate keep their relative places.
    void Sort() {
        std::stable_sort(items_.begin(), items_.end(), Order);
        ordered_ = true;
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

    // Writable access may reorder the elements: the next Add checks the order again.
    T& operator[](std::size_t i) { return Writable()[i]; }
    const T& operator[](std::size_t i) const { return items_[i]; }
    T& front() { return Writable().front(); }
    const T& front() const { return items_.front(); }
    T& back() { return Writable().back(); }
    const T& back() const { return items_.back(); }

    iterator begin() { return Writable().begin(); }
    iterator end() { return Writable().end(); }
    const_iterator begin() const { return items_.begin(); }
    const_iterator end() const { return items_.end(); }
    const_iterator cbegin() const { return items_.cbegin(); }
    const_iterator cend() const { return items_.cend(); }

protected:
    // Derived operations only remove elements or change fields the order does not read, so they
    // keep the sequence as ordered as they found it.
    std::vector<T> items_;

private:
    static bool Order(const T& a, const T& b) { return a.Precedes(b); }

    // The first element that `item` precedes in the ordered sequence, or the end.
    typename std::vector<T>::iterator PlaceFromEnd(const T& item) {
        std::size_t hi = items_.size();  // `item` precedes every element from hi on
        std::size_t lo = 0;
        for (std::size_t step = 1; step <= hi; step *= 2) {
            if (!item.Precedes(items_[hi - step])) {
                lo = hi - step + 1;
                break;
            }
            hi -= step;
        }
        return std::upper_bound(items_.begin() + static_cast<std::ptrdiff_t>(lo),
                                items_.begin() + static_cast<std::ptrdiff_t>(hi), item, Order);
    }
    std::vector<T>& Writable() {
        ordered_ = false;
        return items_;
    }

    // True when items_ is known to be in order; false means "not known".
    bool ordered_ = true;

    // The selection may take part in the order (notes).
    void SetAllSelected(bool on) {
        for (T& m : Writable()) m.selected = on;
    }
};
