/*
 * Checks two basics of the runtime: making a shared handle unique clones its object, and the
 * no-choice exception writes its fixed text into the caller's buffer.
 */
#include <gtest/gtest.h>

#include "cpp/Alloc.hpp"
#include "cpp/Any.hpp"
#include "cpp/Except.hpp"

using namespace qzrt;

namespace {
struct Probe : _eAny {
    QZRT_ALLOCATED_CLASS(Probe)
    int value = 0;
    _eAnyBase* clone() const override { return new Probe(*this); }
    bool equals(const _eAnyBase* o) const override { return value == static_cast<const Probe*>(o)->value; }
    const std::type_info& typeId() const override { return typeid(Probe); }
};
}  // namespace

TEST(Smoke, HandleCopyOnWrite) {
    _eHndl<Probe> a(new Probe);
    _eHndl<Probe> b = a;
    EXPECT_EQ(a->count(), 2);
    b.makeUnique();
    EXPECT_NE(a.get(), b.get());
    // The pointers differ by now, so the handles can only be equal through Probe::equals.
    EXPECT_TRUE(a == b);
}

TEST(Smoke, NoChoiceText) {
    wchar_t buf[512];
    _xNoChoice(L"x", 1).formatMessage(buf, 512);
    EXPECT_STREQ(buf, L"Choice expression failed to select option\n.");
}
