// A small growable array for the runs of equally ranked elements that the set
// and map merges hold while they walk two trees.  It stands in for
// std::vector so that the collection headers stay light to include: a run is
// short, is only appended to, read in order and cleared.
#pragma once

#include <cstddef>
#include <new>

namespace qzrt {
namespace detail {

template <class T>
class RunBuffer {
public:
    RunBuffer() = default;
    RunBuffer(const RunBuffer&) = delete;
    RunBuffer& operator=(const RunBuffer&) = delete;
    ~RunBuffer() {
        clear();
        ::operator delete(items);
    }

    void push_back(const T& value) {
        if (count == capacity) grow();
        ::new (static_cast<void*>(items + count)) T(value);
        ++count;
    }

    void clear() noexcept {
        while (count > 0) items[--count].~T();
    }

    bool empty() const noexcept { return count == 0; }
    std::size_t size() const noexcept { return count; }
    T& front() noexcept { return items[0]; }
    const T& front() const noexcept { return items[0]; }
    T* begin() noexcept { return items; }
    T* end() noexcept { return items + count; }
    const T* begin() const noexcept { return items; }
    const T* end() const noexcept { return items + count; }

private:
    // Copies into a larger block; if a copy fails the old block is kept whole.
    void grow() {
        const std::size_t wanted = capacity == 0 ? 8 : capacity * 2;
        T* larger = static_cast<T*>(::operator new(wanted * sizeof(T)));
        std::size_t done = 0;
        try {
            for (; done < count; ++done) ::new (static_cast<void*>(larger + done)) T(items[done]);
        } catch (...) {
            while (done > 0) larger[--done].~T();
            ::operator delete(larger);
            throw;
        }
        const std::size_t kept = count;
        clear();
        ::operator delete(items);
        items = larger;
        count = kept;
        capacity = wanted;
    }

    T* items = nullptr;
    std::size_t count = 0;
    std::size_t capacity = 0;
};

}  // namespace detail
}  // namespace qzrt
