#pragma once
// Ownership holders and the lookup failure policy.

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

namespace Nelo {

[[noreturn]] void Error(const char* format, ...) __attribute__((format(printf, 1, 2)));

// What a lookup by name does when the name is missing.
struct OnMissing {
    std::int32_t value;
    constexpr bool operator==(const OnMissing&) const = default;
};
inline constexpr OnMissing RETURN_NULL{0};
inline constexpr OnMissing RAISE_ERROR{1};
inline constexpr OnMissing CREATE_IF_MISSING{2};

// An ordered list that owns the objects its elements point to. Elements may be
// null. Move-only: a copy would delete every element twice.
template <typename T>
class OwnedVector {
public:
    OwnedVector() = default;
    OwnedVector(const OwnedVector&) = delete;
    OwnedVector& operator=(const OwnedVector&) = delete;
    OwnedVector(OwnedVector&& other) noexcept : items_(std::move(other.items_)) { other.items_.clear(); }
    OwnedVector& operator=(OwnedVector&& other) noexcept {
        if (this != &other) {
            Clear();
            items_ = std::move(other.items_);
            other.items_.clear();
        }
        return *this;
    }
    ~OwnedVector() { Clear(); }

    std::size_t Number() const { return items_.size(); }
    bool Empty() const { return items_.empty(); }

    T* operator[](std::size_t index) const { return items_[index]; }
    T* Last() const { return items_.back(); }

    // Takes ownership of item.
    void Append(T* item) {
        MakeRoom();
        items_.push_back(item);
    }
    template <typename U>
    void AppendCopy(const U& value) {
        MakeRoom();  // so that the push cannot throw and leak the copy
        items_.push_back(new T(value));
    }
    // Deletes the element at index and closes the gap.
    void Remove(std::size_t index) {
        delete items_[index];
        items_.erase(items_.begin() + static_cast<std::ptrdiff_t>(index));
    }
    // Hands the element at index to the caller and closes the gap.
    T* Release(std::size_t index) {
        T* item = items_[index];
        items_.erase(items_.begin() + static_cast<std::ptrdiff_t>(index));
        return item;
    }
    void Clear() {
        for (T* item : items_) delete item;
        items_.clear();
    }

    auto begin() const { return items_.begin(); }
    auto end() const { return items_.end(); }

private:
    void MakeRoom() {
        if (items_.size() == items_.capacity()) items_.reserve(items_.empty() ? 4 : 2 * items_.size());
    }

    std::vector<T*> items_;
};

// The holder of a replaceable member that may or may not be owned. Access to
// a null holder raises "Tried to dereference NULL pointer" or "Returning a NULL
// pointer". Move-only.
template <typename T>
class OwnedPointer {
public:
    OwnedPointer() = default;
    OwnedPointer(T* pointer, bool owned) : owned_(owned), pointer_(pointer) {}
    OwnedPointer(const OwnedPointer&) = delete;
    OwnedPointer& operator=(const OwnedPointer&) = delete;
    OwnedPointer(OwnedPointer&& other) noexcept : owned_(other.owned_), pointer_(other.pointer_) {
        other.owned_ = false;
        other.pointer_ = nullptr;
    }
    OwnedPointer& operator=(OwnedPointer&& other) noexcept {
        if (this != &other) {
            Set(other.pointer_, other.owned_);
            other.owned_ = false;
            other.pointer_ = nullptr;
        }
        return *this;
    }
    ~OwnedPointer() {
        if (owned_) delete pointer_;
    }

    // Replaces the held object, deleting the old one when it was owned.
    void Set(T* pointer, bool owned) {
        if (pointer != pointer_ && owned_) delete pointer_;
        pointer_ = pointer;
        owned_ = owned;
    }
    // Gives up the object without deleting it.
    T* Release() {
        T* pointer = pointer_;
        pointer_ = nullptr;
        owned_ = false;
        return pointer;
    }

    bool IsNull() const { return pointer_ == nullptr; }
    bool Owned() const { return owned_; }
    // The raw pointer, null allowed.
    T* Raw() const { return pointer_; }
    // The raw pointer where a real object is needed.
    T* Pointer() const {
        if (!pointer_) Error("%s", "Returning a NULL pointer");
        return pointer_;
    }
    T* operator->() const {
        if (!pointer_) Error("%s", "Tried to dereference NULL pointer");
        return pointer_;
    }
    T& operator*() const {
        if (!pointer_) Error("%s", "Tried to dereference NULL pointer");
        return *pointer_;
    }

private:
    bool owned_ = false;
    T* pointer_ = nullptr;
};

}  // namespace Nelo
