// Move-only owners for the handles and pointers that C interfaces hand out.
#pragma once

#include <memory>
#include <utility>

namespace common {

// Owns one value that `Close` releases. `Traits` says which values stand for "nothing".
template <typename Value, auto Close, typename Traits>
class BasicOwner {
public:
    BasicOwner() = default;
    explicit BasicOwner(Value value) : value_(value) {}
    BasicOwner(BasicOwner&& other) noexcept : value_(other.release()) {}
    BasicOwner& operator=(BasicOwner&& other) noexcept {
        reset(other.release());
        return *this;
    }
    ~BasicOwner() { reset(); }

    explicit operator bool() const { return Traits::holds(value_); }
    Value get() const { return value_; }
    Value release() { return std::exchange(value_, Traits::none()); }

    void reset(Value value = Traits::none()) {
        const Value old = std::exchange(value_, value);
        if (Traits::holds(old)) Close(old);
    }

    // For calls that return the value through a pointer.
    Value* put() {
        reset();
        return &value_;
    }

private:
    Value value_ = Traits::none();
};

template <typename Value>
struct NullIsNone {
    static Value none() { return Value{}; }
    static bool holds(Value value) { return value != Value{}; }
};

// For example Owner<HFONT, DeleteObject>.
template <typename Value, auto Close>
using Owner = BasicOwner<Value, Close, NullIsNone<Value>>;

template <auto Free>
struct FreeWith {
    template <typename T>
    void operator()(T* pointer) const {
        Free(pointer);
    }
};

// For example Pointer<SSL, SSL_free>.
template <typename T, auto Free>
using Pointer = std::unique_ptr<T, FreeWith<Free>>;

}  // namespace common
