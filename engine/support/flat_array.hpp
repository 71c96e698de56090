// A growable array of trivially copyable values that, unlike std::vector,
// leaves new room uninitialised: the record store fills every element it
// grows by, so zeroing it first would be wasted work.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <memory>
#include <type_traits>

namespace morvik {

template <class T>
class FlatArray {
    static_assert(std::is_trivially_copyable_v<T> && std::is_trivially_default_constructible_v<T>);

public:
    FlatArray() = default;
    FlatArray(const FlatArray& other) { *this = other; }
    FlatArray& operator=(const FlatArray& other) {
        if (this == &other) return *this;
        clear();
        reserve(other.size_);
        if (other.size_ > 0) std::memcpy(data_.get(), other.data_.get(), other.size_ * sizeof(T));
        size_ = other.size_;
        return *this;
    }
    FlatArray(FlatArray&& other) noexcept { *this = std::move(other); }
    FlatArray& operator=(FlatArray&& other) noexcept {
        data_ = std::move(other.data_);
        size_ = other.size_;
        capacity_ = other.capacity_;
        other.size_ = other.capacity_ = 0;
        return *this;
    }

    T* data() { return data_.get(); }
    const T* data() const { return data_.get(); }
    std::size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    std::size_t capacity() const { return capacity_; }
    T& operator[](std::size_t i) { return data_[i]; }
    const T& operator[](std::size_t i) const { return data_[i]; }

    // Room for `count` elements in all.
    void reserve(std::size_t count) {
        if (count > capacity_) reallocate(count);
    }
    // Room for `more` elements beyond the present ones, growing by at
    // least half so that a run of appends costs linear time.
    void make_room(std::size_t more) {
        if (more > capacity_ - size_) reallocate(std::max(size_ + more, capacity_ + capacity_ / 2 + 16));
    }
    void push_back(const T& value) {
        make_room(1);
        data_[size_++] = value;
    }
    // Takes `count` more elements whose values the caller writes; only
    // within the room made before.
    T* extend(std::size_t count) {
        T* at = data_.get() + size_;
        size_ += count;
        return at;
    }
    void shrink_to(std::size_t count) {
        if (count < size_) size_ = count;
    }
    void clear() { size_ = 0; }

private:
    void reallocate(std::size_t count) {
        std::unique_ptr<T[]> grown(new T[count]);
        if (size_ > 0) std::memcpy(grown.get(), data_.get(), size_ * sizeof(T));
        data_ = std::move(grown);
        capacity_ = count;
    }

    std::unique_ptr<T[]> data_;
    std::size_t size_ = 0;
    std::size_t capacity_ = 0;
};

}  // namespace morvik
