// Root classes of every runtime object and the counted handle.
//
// Every runtime object carries a 32-bit reference count.  A new object has
// count 0; every handle that holds it adds 1.  An operation that changes a
// shared object in place adds the lock value 0x80000000 to the count for its
// duration (the count then reads negative); handles copied meanwhile receive
// clones, so what they see does not change under them.
#pragma once

#include <cstdint>
#include <type_traits>
#include <typeinfo>
#include <utility>

namespace qzrt {

class _eAny;
class _eClassDescriptor;
class _eInstblTypeInfo;
class _eStoreStream;
class _eFillStream;
template <class T> class _eSeq;

// Ranks answered by every comparison of the runtime.
enum : int { _eRankLess = 0, _eRankSame = 1, _eRankGreater = 2 };

constexpr std::uint32_t _eLockBit = 0x80000000u;

class _eAnyBase {
public:
    _eAnyBase() = default;
    // A copy is a new object: its count starts at 0.
    _eAnyBase(const _eAnyBase&) : refCount(0) {}
    _eAnyBase& operator=(const _eAnyBase&) { return *this; }
    virtual ~_eAnyBase() = default;

    // Slot 2: order of two objects; 0 less, 1 equal, 2 greater.
    virtual int compare(const _eAnyBase* other) const;
    // Slot 3: the class descriptor, null for a class without one.
    virtual const _eClassDescriptor* typeDescriptor() const { return nullptr; }
    // Slot 4: a new object with the same value and count 0.
    virtual _eAnyBase* clone() const = 0;
    // Slot 5: identity of the object's class.
    virtual const std::type_info& typeId() const = 0;
    // Slot 6: value equality with an object of the same class.
    virtual bool equals(const _eAnyBase* other) const = 0;
    // Slots 7 and 8.
    virtual void store(_eStoreStream& stream) const;
    virtual void load(_eFillStream& stream);
    // The object as an _eAny, or null for an object below _eAny (a cheaper
    // test than a dynamic_cast on the paths that store every object).
    virtual const _eAny* asAny() const { return nullptr; }

    // Reference count, with the lock arithmetic done unsigned.
    std::int32_t count() const { return refCount; }
    bool isLocked() const { return refCount < 0; }
    void addRef() { refCount = static_cast<std::int32_t>(static_cast<std::uint32_t>(refCount) + 1u); }
    // Drops one reference; true when this was the last one (count was exactly 1).
    bool dropRef() {
        const bool last = refCount == 1;
        refCount = static_cast<std::int32_t>(static_cast<std::uint32_t>(refCount) - 1u);
        return last;
    }
    void setCount(std::int32_t c) { refCount = c; }
    // Locks unless already locked; returns whether this call locked.
    bool lock() {
        if (refCount < 0) return false;
        refCount = static_cast<std::int32_t>(static_cast<std::uint32_t>(refCount) + _eLockBit);
        return true;
    }
    void unlock() {
        refCount = static_cast<std::int32_t>(static_cast<std::uint32_t>(refCount) - _eLockBit);
    }

private:
    std::int32_t refCount = 0;
};

// Holds an object locked for the life of the guard (unless it was locked already).
class _eLockGuard {
public:
    explicit _eLockGuard(_eAnyBase* object) : obj(object), locked(object && object->lock()) {}
    ~_eLockGuard() { if (locked) obj->unlock(); }
    _eLockGuard(const _eLockGuard&) = delete;
    _eLockGuard& operator=(const _eLockGuard&) = delete;

private:
    _eAnyBase* obj;
    bool locked;
};

// Counted handle: one pointer to a runtime object of class T (or a descendant),
// or null.  A handle that holds an object owns one reference to it.
template <class T>
class _eHndl {
public:
    _eHndl() noexcept = default;
    _eHndl(std::nullptr_t) noexcept {}
    // fromPointer: a locked object is replaced by its clone, then counted.
    explicit _eHndl(T* object) : ptr(take(object)) {}
    _eHndl(const _eHndl& other) : ptr(take(other.ptr)) {}
    template <class U, class = std::enable_if_t<std::is_convertible_v<U*, T*>>>
    _eHndl(const _eHndl<U>& other) : ptr(take(other.get())) {}
    _eHndl(_eHndl&& other) noexcept : ptr(other.ptr) { other.ptr = nullptr; }
    ~_eHndl() { release(); }

    _eHndl& operator=(const _eHndl& other) { assign(other.ptr); return *this; }
    _eHndl& operator=(_eHndl&& other) noexcept {
        if (this != &other) {
            release();
            ptr = other.ptr;
            other.ptr = nullptr;
        }
        return *this;
    }
    _eHndl& operator=(std::nullptr_t) noexcept { release(); return *this; }

    // The handle of a newly made (or any) object, by the rule above.
    static _eHndl fromPointer(T* object) { return _eHndl(object); }

    // Takes a reference to `object` (fromPointer rule), then releases the old one.
    void assign(T* object) {
        T* fresh = take(object);
        release();
        ptr = fresh;
    }

    // Completes a raw copy of the pointer: a locked object becomes its clone.
    void copyRef() { ptr = take(ptr); }

    // Drops the reference; destroys the object when it was the last one.
    // A locked object is never destroyed by a release.
    void release() noexcept {
        T* p = ptr;
        ptr = nullptr;
        if (p && p->dropRef()) delete p;
    }

    // Copy-on-write: when shared (count above 1), the handle takes a clone.
    void makeUnique() {
        if (ptr && ptr->_eAnyBase::count() > 1) {
            T* fresh = static_cast<T*>(ptr->clone());
            fresh->setCount(1);
            ptr->dropRef();
            ptr = fresh;
        }
    }

    // Gives up ownership without touching the count.
    T* detach() noexcept { T* p = ptr; ptr = nullptr; return p; }
    // Takes ownership of an already-counted pointer.
    static _eHndl adopt(T* counted) noexcept { _eHndl h; h.ptr = counted; return h; }

    T* get() const noexcept { return ptr; }
    T* operator->() const noexcept { return ptr; }
    T& operator*() const noexcept { return *ptr; }
    explicit operator bool() const noexcept { return ptr != nullptr; }
    bool isNull() const noexcept { return ptr == nullptr; }

    void swap(_eHndl& other) noexcept { std::swap(ptr, other.ptr); }

    friend bool operator==(const _eHndl& a, const _eHndl& b) {
        if (a.ptr == b.ptr) return true;
        if (!a.ptr || !b.ptr) return false;
        if (b.ptr->typeId() != a.ptr->typeId()) return false;
        return a.ptr->equals(b.ptr);
    }
    friend bool operator!=(const _eHndl& a, const _eHndl& b) { return !(a == b); }

private:
    static T* take(T* object) {
        if (!object) return nullptr;
        T* held = object->isLocked() ? static_cast<T*>(object->clone()) : object;
        held->addRef();
        return held;
    }

    T* ptr = nullptr;
};

// Root of generated value classes.
class _eAny : public _eAnyBase {
public:
    const std::type_info& typeId() const override { return typeid(_eAny); }
    // Slot 9: the object as text (the runtime string, see cpp/Btree_2).
    virtual _eSeq<wchar_t> toString() const;
    // Slot 10: identity of the object for the storage stream.
    virtual const _eAny* self() const { return this; }
    // Slot 11: the type information held by the class descriptor (null for a
    // class without one).  Include cpp/TypeInfo.hpp to use the result.
    virtual _eHndl<_eInstblTypeInfo> typeInfo() const;
    const _eAny* asAny() const final { return this; }
};

// Objects the storage stream writes and reads.
class _eStorable : public _eAny {
public:
    // Slot 3: class 0 of the storage module, level 1.
    const _eClassDescriptor* typeDescriptor() const override;
    const std::type_info& typeId() const override { return typeid(_eStorable); }
    bool equals(const _eAnyBase* other) const override;
    // The base has no fields: equal to any other storable (derived classes
    // compare their own fields and call this for the base part).
    bool equalFields(const _eStorable&) const noexcept { return true; }
    // Class 0 of the storage module ("_Storable").
    static _eHndl<_eInstblTypeInfo> staticTypeInfo();
    void store(_eStoreStream& stream) const override = 0;
    void load(_eFillStream& stream) override = 0;
    // Slot 12: writes the object's fields after the type header.
    virtual void storeFields(_eStoreStream& stream) const = 0;
};

// Writes `object` to `stream` as an object of class `type` (the storage
// stream's writeStorableRef).  The stream classes sit above the runtime and
// the OS library, so storable classes of those layers store through this hook
// (their fields through _eValueStorage<C>, cpp/WrapperBase.hpp); the storage
// layer fills both at its start-up.  Null until then.
using _eStorableRefWriter = void (*)(_eStoreStream& stream, const _eStorable& object,
                                     const _eHndl<_eInstblTypeInfo>& type);
_eStorableRefWriter& _eStorableRefWriterHook() noexcept;

}  // namespace qzrt
