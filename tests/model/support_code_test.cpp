// Path classification, the SupportCode module's wrappers and type table, and
// the address of a desktop open message.
#include <gtest/gtest.h>

#include "cpp/Wrappers"
#include "model/JobMessages.hpp"
#include "model/SupportCode.hpp"
#include "os/OsLib.hpp"
#include "os_fixture.hpp"
#include "text.hpp"

using namespace qzrt;
using qztest::wide;

namespace {

class SupportCodeTest : public qztest::TempDirTest {
protected:
    // Drops the error code, so a failed lookup, as for "missing", has to show through the returned
    // handle alone.
    _eHndl<FileStats> stats(const std::string& name) {
        FileError::_eEnum err = FileError::success;
        return FileStats::ofPath(env, runtimeString(wpath(name)), err);
    }
    Environment env{L"/usr/bin/qzgui"};
};

TEST_F(SupportCodeTest, PathsAreClassifiedByStatusAndWriteBit) {
    qztest::writeAll(path("plain"), "x");
    qztest::writeAll(path("locked"), "x");
    // "locked" and "plain" have the same content; mode 0444 clears every write bit, so the mode is
    // what separates their expected results.
    ASSERT_EQ(::chmod(path("locked").c_str(), 0444), 0);
    ASSERT_EQ(::mkdir(path("folder").c_str(), 0755), 0);
    struct Case {
        const char* name;
        StatResult::_eEnum stat;
        WritableResult::_eEnum writable;
    } cases[] = {
        {"missing", StatResult::Error, WritableResult::Error},
        {"folder", StatResult::Directory, WritableResult::NotAFile},  // writable, still not a file
        {"locked", StatResult::File, WritableResult::NonWritableFile},
        {"plain", StatResult::File, WritableResult::WritableFile},
    };
    for (const Case& c : cases) {
        // One handle serves both classifiers, which take a raw pointer; keeping it in a local
        // holds the object alive across the two calls.
        const _eHndl<FileStats> s = stats(c.name);
        EXPECT_EQ(statResultOf(s.get()), c.stat) << c.name;
        EXPECT_EQ(writableResultOf(s.get()), c.writable) << c.name;
    }
}

TEST(SupportCodeModuleTest, WrappersNameTheirValues) {
    EXPECT_EQ(wide(DialogButtonChoice::_eWrapper(DialogButtonChoice::IdRetry).toString()), L"IdRetry");
    // Index -> the enumeration whose wrapper the factory makes.
    const _eEnumId expected[] = {_eEnumId::DialogButtonChoice, _eEnumId::DialogButtonChoice,
                                 _eEnumId::StatResult,         _eEnumId::WritableResult,
                                 _eEnumId::CompilerErrorInfoType, _eEnumId::DialogButtonChoice,
                                 _eEnumId::DialogButtonChoice};
    // Indexes 2, 3, 4 and 6 give a wrapper for the type at the same place in the module's type
    // table, while 0, 1 and 5 give DialogButtonChoice. A change to the table's order therefore
    // affects this list too.
    for (int i = 0; i < 7; ++i) {
        const _eHndl<_eAny> w = makeEnumWrapper(i);
        ASSERT_TRUE(w);
        // PmResult appears nowhere in the expected list, so a wrapper that matches none of the
        // casts below fails the comparison instead of passing by chance.
        _eEnumId id = _eEnumId::PmResult;
        if (dynamic_cast<const DialogButtonChoice::_eWrapper*>(w.get())) id = _eEnumId::DialogButtonChoice;
        if (dynamic_cast<const StatResult::_eWrapper*>(w.get())) id = _eEnumId::StatResult;
        if (dynamic_cast<const WritableResult::_eWrapper*>(w.get())) id = _eEnumId::WritableResult;
        if (dynamic_cast<const CompilerErrorInfoType::_eWrapper*>(w.get())) id = _eEnumId::CompilerErrorInfoType;
        EXPECT_EQ(id, expected[i]) << i;
    }
    // The factory takes no value, only an index; the name shows which enumerator a new wrapper
    // starts with.
    EXPECT_EQ(wide(makeEnumWrapper(5)->toString()), L"IdAbort");  // ordinal 0
    EXPECT_EQ(wide(makeEnumWrapper(2)->toString()), L"Error");
}

TEST(SupportCodeModuleTest, TypeTableHoldsTheSevenTypesInOrder) {
    const wchar_t* names[] = {L"RuntimeChecksTracker",  L"ProverOpFileOptsTracker", L"StatResult",
                              L"WritableResult",        L"CompilerErrorInfoType",   L"CompilerErrorInfo",
                              L"DialogButtonChoice"};
    for (int i = 0; i < 7; ++i) {
        const _eTypeInfoHndl info = _eClassTypeInfo(compilerMessagesModuleRecord(), i);
        // Stops the test on an empty handle, before the next line dereferences it.
        ASSERT_TRUE(info) << i;
        EXPECT_EQ(wide(info->typeTableEntry().typeName), names[i]);
    }
    // The class's own static type info must give the same name as table index 5.
    EXPECT_EQ(wide(CompilerErrorInfo::staticTypeInfo()->typeTableEntry().typeName), L"CompilerErrorInfo");
}

TEST(SupportCodeModuleTest, DdeOpenMessageGivesItsAddress) {
    struct Case {
        const wchar_t* text;
        const wchar_t* url;
    } cases[] = {
        {L"WX_DDE#file:///a b#x#y#open,now", L"file:///a b"},
        {L"WX_DDE#http://h/p###open,", L"http://h/p"},
        {L"WX_DDE#file:///a#x#y#open", L"WX_DDE#file:///a#x#y#open"},  // no verb separator
        {L"WX_DDE##x#y#open,now", L"WX_DDE##x#y#open,now"},            // no address
        {L"/home/u/p.qzp", L"/home/u/p.qzp"},
        {L"", L""},
    };
    for (const Case& c : cases) EXPECT_EQ(wide(ddeMessageToUrl(_eSeq<wchar_t>::fromCString(c.text))), c.url);
}

}  // namespace
