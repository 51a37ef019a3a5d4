#pragma once

#include <cstddef>
#include <iterator>
#include <stdexcept>
#include <utility>
#include <vector>

namespace vz {

// A vector that also grows at its front in constant amortized time. The favorites tree
// inserts every new folder as the first child of its parent and every link as the last
// one, so a parent with many folders would make a plain vector copy all of its children
// on each insertion. Reading works as with a vector: index, iterate, front, back, size.
//
// The elements sit in one block with free room before and after them; when either end is
// full, the block is replaced by one twice the size with the elements in its middle.
// Empty lists allocate nothing, which matters because most nodes are links without
// children.
template <class T>
class DoubleEndedVector {
  public:
    using value_type = T;
    using size_type = std::size_t;
    using iterator = T*;
    using const_iterator = const T*;
    using reverse_iterator = std::reverse_iterator<iterator>;
    using const_reverse_iterator = std::reverse_iterator<const_iterator>;
    using reference = T&;
    using const_reference = const T&;

    DoubleEndedVector() = default;
    DoubleEndedVector(DoubleEndedVector&& other) noexcept { Swap(other); }
    DoubleEndedVector& operator=(DoubleEndedVector&& other) noexcept {
        DoubleEndedVector moved(std::move(other));
        Swap(moved);
        return *this;
    }
    DoubleEndedVector(const DoubleEndedVector&) = delete;
    DoubleEndedVector& operator=(const DoubleEndedVector&) = delete;

    iterator begin() { return slots_.data() + head_; }
    iterator end() { return begin() + size_; }
    const_iterator begin() const { return slots_.data() + head_; }
    const_iterator end() const { return begin() + size_; }
    const_iterator cbegin() const { return begin(); }
    const_iterator cend() const { return end(); }
    reverse_iterator rbegin() { return reverse_iterator(end()); }
    reverse_iterator rend() { return reverse_iterator(begin()); }
    const_reverse_iterator rbegin() const { return const_reverse_iterator(end()); }
    const_reverse_iterator rend() const { return const_reverse_iterator(begin()); }

    size_type size() const { return size_; }
    bool empty() const { return size_ == 0; }
    T& operator[](size_type i) { return slots_[head_ + i]; }
    const T& operator[](size_type i) const { return slots_[head_ + i]; }
    T& at(size_type i) { return i < size_ ? (*this)[i] : throw std::out_of_range("at"); }
    const T& at(size_type i) const {
        return i < size_ ? (*this)[i] : throw std::out_of_range("at");
    }
    T& front() { return slots_[head_]; }
    const T& front() const { return slots_[head_]; }
    T& back() { return slots_[head_ + size_ - 1]; }
    const T& back() const { return slots_[head_ + size_ - 1]; }

    void push_back(T value) {
        if (head_ + size_ == slots_.size()) {
            Regrow();
        }
        slots_[head_ + size_] = std::move(value);
        ++size_;
    }

    void push_front(T value) {
        if (head_ == 0) {
            Regrow();
        }
        --head_;
        slots_[head_] = std::move(value);
        ++size_;
    }

    // Removes the element at position; the later ones move up by one.
    iterator erase(const_iterator position) {
        const size_type index = static_cast<size_type>(position - begin());
        for (size_type i = index; i + 1 < size_; ++i) {
            (*this)[i] = std::move((*this)[i + 1]);
        }
        (*this)[size_ - 1] = T();
        --size_;
        return begin() + index;
    }

    void clear() {
        std::vector<T>().swap(slots_);
        head_ = 0;
        size_ = 0;
    }

  private:
    void Swap(DoubleEndedVector& other) noexcept {
        slots_.swap(other.slots_);
        std::swap(head_, other.head_);
        std::swap(size_, other.size_);
    }

    // Doubling keeps both kinds of insertion amortized constant: after a regrow each end
    // has room for about half as many elements as the list holds.
    void Regrow() {
        const size_type capacity = size_ < 2 ? 4 : size_ * 2 + 2;
        std::vector<T> grown(capacity);
        const size_type head = (capacity - size_) / 2;
        for (size_type i = 0; i < size_; ++i) {
            grown[head + i] = std::move((*this)[i]);
        }
        slots_.swap(grown);
        head_ = head;
    }

    std::vector<T> slots_;
    size_type head_ = 0;
    size_type size_ = 0;
};

}  // namespace vz
