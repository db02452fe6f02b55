// 32-bit address words.
//
// The game keeps addresses in 32-bit words: packet tags, ordering-table
// entries, object state functions, step scripts. Our binaries are non-PIE
// (code and static data below 2 GiB) and all game memory comes from the low
// arena (host/arena.h), so every address the game stores fits in a u32.
// These wrappers keep such a word at its documented size and check, in debug
// builds, that a native address really fits.
#pragma once
#include <cassert>
#include <cstdint>
#include <type_traits>
#include <utility>
#include "host/types.h"

// True when the address fits a 32-bit word.
inline bool fits32(const void* p) {
    return reinterpret_cast<std::uintptr_t>(p) <= 0xFFFFFFFFu;
}

// Native address to 32-bit word; asserts in debug builds that it fits.
inline u32 addr32(const void* p) {
    assert(fits32(p) && "address does not fit in 32 bits");
    return static_cast<u32>(reinterpret_cast<std::uintptr_t>(p));
}

// 32-bit word to native address.
template <class T>
inline T* from32(u32 a) {
    return reinterpret_cast<T*>(static_cast<std::uintptr_t>(a));
}

// A typed 32-bit data address. Trivially copyable, 4 bytes, zero = null.
template <class T>
struct Ptr32 {
    u32 addr = 0;

    Ptr32() = default;
    Ptr32(std::nullptr_t) {}
    Ptr32(T* p) : addr(addr32(p)) {}
    static Ptr32 from_word(u32 w) { Ptr32 r; r.addr = w; return r; }

    T* get() const { return from32<T>(addr); }
    T* operator->() const { return get(); }
    T& operator*() const { return *get(); }
    T& operator[](std::ptrdiff_t i) const { return get()[i]; }
    explicit operator bool() const { return addr != 0; }
    operator T*() const { return get(); }
    Ptr32& operator=(T* p) { addr = addr32(p); return *this; }
    bool operator==(const Ptr32& o) const { return addr == o.addr; }
};
static_assert(sizeof(Ptr32<int>) == 4 && std::is_trivially_copyable_v<Ptr32<int>>);

// Function address to 32-bit word and back.
template <class F>
inline u32 fn_addr32(F* f) {
    static_assert(std::is_function_v<F>);
    return addr32(reinterpret_cast<const void*>(f));
}
template <class F>
inline F* fn_from32(u32 a) {
    static_assert(std::is_function_v<F>);
    return reinterpret_cast<F*>(static_cast<std::uintptr_t>(a));
}

// A typed 32-bit function address, e.g. Fn32<i32(ObjectRecord*)>.
template <class F>
struct Fn32;

template <class R, class... A>
struct Fn32<R(A...)> {
    using Type = R(A...);
    u32 addr = 0;

    Fn32() = default;
    Fn32(std::nullptr_t) {}
    Fn32(Type* f) : addr(f ? fn_addr32(f) : 0) {}
    static Fn32 from_word(u32 w) { Fn32 r; r.addr = w; return r; }

    Type* get() const { return fn_from32<Type>(addr); }
    explicit operator bool() const { return addr != 0; }
    R operator()(A... a) const { return get()(std::forward<A>(a)...); }
    Fn32& operator=(Type* f) { addr = f ? fn_addr32(f) : 0; return *this; }
    bool operator==(const Fn32& o) const { return addr == o.addr; }
    bool operator==(Type* f) const { return get() == f; }
};
static_assert(sizeof(Fn32<void()>) == 4 && std::is_trivially_copyable_v<Fn32<void()>>);
