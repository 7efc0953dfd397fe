// The job request: progress texts, the selected files and equality.
#include <gtest/gtest.h>

#include "cpp/Except.hpp"
#include "model/InvocationInfo.hpp"
#include "text.hpp"

using namespace qzrt;
using qztest::wide;

namespace {

_eSeq<wchar_t> S(const wchar_t* text) { return _eSeq<wchar_t>::fromCString(text); }

// Takes the request by value, so the caller's object keeps its scope. Each file goes through
// addFile, which also clears allFiles; that makes the returned copy a selected-files request.
InvocationInfo selected(InvocationInfo info, std::initializer_list<const wchar_t*> files) {
    for (const wchar_t* f : files) info.addFile(S(f));
    return info;
}

// The second constructor argument picks "re-build" over "update build", and a non-empty file list
// turns "entire project" into "selected files". Prover gives the same text with and without files.
TEST(InvocationInfoTest, ProgressTextNamesKindAndScope) {
    struct Case {
        InvocationInfo info;
        const wchar_t* text;
    } cases[] = {
        {InvocationInfo(OptionType::Build, false), L"Performing update build of entire project..."},
        {InvocationInfo(OptionType::Build, true), L"Performing re-build of entire project..."},
        {InvocationInfo(OptionType::Check, false), L"Performing update build-check of entire project..."},
        {selected(InvocationInfo(OptionType::Check, true), {L"/p/a.qz", L"/p/b.qz"}),
         L"Performing re-build-check of selected files..."},
        {selected(InvocationInfo(OptionType::Build, true), {L"/p/a.qz"}), L"Performing re-build of selected files..."},
        {InvocationInfo(OptionType::Prover), L"Performing verification..."},
        {selected(InvocationInfo(OptionType::Prover), {L"/p/a.qz"}), L"Performing verification..."},
        {InvocationInfo(OptionType::Xref), L"Performing cross-reference..."},
    };
    for (const Case& c : cases) EXPECT_EQ(wide(c.info.progressText()), c.text);
}

TEST(InvocationInfoTest, KindsThatAreNoJobRaise) {
    EXPECT_THROW(InvocationInfo(OptionType::None).progressText(), _xNoChoice);
    EXPECT_THROW(InvocationInfo(OptionType::All).progressText(), _xNoChoice);
    EXPECT_THROW(InvocationInfo().progressText(), _xNoChoice);
}

// The first addFile call clears allFiles, so the list text changes from the fixed "All files!" to
// the names themselves.
TEST(InvocationInfoTest, AddingFilesNarrowsTheScope) {
    InvocationInfo info(OptionType::Build, true);
    EXPECT_TRUE(info.allFiles);
    EXPECT_EQ(wide(info.fileListText()), L"All files!");
    info.addFile(S(L"/p/b.qz"));
    // The same name again leaves one entry, because the files are kept as a set.
    info.addFile(S(L"/p/b.qz"));
    EXPECT_FALSE(info.allFiles);
    EXPECT_EQ(info.selectedFiles.size(), 1);
    EXPECT_EQ(wide(info.fileListText()), L"/p/b.qz");
    // This name is added last but listed first, since 'a' sorts before 'b'. Its blank gets no
    // quotes in the list text.
    info.addFile(S(L"/p/a b.qz"));
    EXPECT_EQ(wide(info.fileListText()), L"/p/a b.qz,/p/b.qz");  // set order, no blank after the comma
}

TEST(InvocationInfoTest, EqualityComparesWhatTheKindReads) {
    const InvocationInfo whole(OptionType::Build, false);
    InvocationInfo wholeWithStaleFiles = whole;
    // Inserting straight into the set bypasses addFile, so allFiles stays true and equality must
    // ignore the stale name.
    wholeWithStaleFiles.selectedFiles.insert(S(L"/p/x.qz"));  // not read for a whole-project job
    const InvocationInfo a = selected(InvocationInfo(OptionType::Build, false), {L"/p/a.qz"});
    const InvocationInfo b = selected(InvocationInfo(OptionType::Build, false), {L"/p/b.qz"});
    struct Case {
        InvocationInfo x, y;
        bool equal;
    } cases[] = {
        {whole, whole, true},
        {whole, wholeWithStaleFiles, true},
        {whole, InvocationInfo(OptionType::Build, true), false},
        {InvocationInfo(OptionType::Check, false), InvocationInfo(OptionType::Check, true), false},
        {InvocationInfo(OptionType::Prover, false), InvocationInfo(OptionType::Prover, true), true},
        {InvocationInfo(OptionType::Xref, true), InvocationInfo(OptionType::Xref, false), true},
        {whole, InvocationInfo(OptionType::Check, false), false},
        {whole, a, false},
        {a, a, true},
        {a, b, false},
        {a, selected(InvocationInfo(OptionType::Build, true), {L"/p/a.qz"}), false},
        {selected(InvocationInfo(OptionType::Prover, false), {L"/p/a.qz"}),
         selected(InvocationInfo(OptionType::Prover, true), {L"/p/a.qz"}), true},
    };
    // Equality is checked in both directions, as an unequal pair could otherwise pass through one
    // side's early exit. The failure text calls progressText, which raises for None and All, so a
    // row with such a kind would throw here.
    for (const Case& c : cases) {
        EXPECT_EQ(c.x.equals(c.y), c.equal) << wide(c.x.progressText()) << " / " << wide(c.y.progressText());
        EXPECT_EQ(c.y.equals(c.x), c.equal);
    }
}

TEST(InvocationInfoTest, OptionalRecordCopiesShareTheFileSet) {
    const InvocationInfo info = selected(InvocationInfo(OptionType::Prover), {L"/p/a.qz"});
    // The count is read from the set's root node, which exists because one file was selected.
    // Comparing with this starting value keeps the test independent of how many holders there
    // already are.
    const std::int32_t before = _eRefCount(info.selectedFiles.rootNode());
    OptionalInvocationInfo held(info);
    EXPECT_TRUE(held.present);
    // The optional record shares the tree and does not duplicate it: one more holder on the same
    // root node.
    EXPECT_EQ(_eRefCount(info.selectedFiles.rootNode()), before + 1);
    OptionalInvocationInfo& alias = held;
    // Self-assignment through a reference must leave the record present and its contents equal to
    // the source.
    held = alias;
    EXPECT_TRUE(held.present);
    EXPECT_TRUE(held.info.equals(info));
    // Assigning an empty record has to give up the shared file set as well as clear the flag. The
    // count must fall back to its starting value, or the node would be leaked.
    held = OptionalInvocationInfo();
    EXPECT_FALSE(held.present);
    EXPECT_EQ(_eRefCount(info.selectedFiles.rootNode()), before);
}

TEST(InvocationInfoTest, RegisteredUnderItsTypeName) {
    const _eTypeInfoHndl info = InvocationInfo::staticTypeInfo();
    // The handle is dereferenced on the next line, so an empty one must end the test here.
    ASSERT_TRUE(info);
    EXPECT_EQ(wide(info->typeTableEntry().typeName), L"InvocationInfo");
}

}  // namespace
