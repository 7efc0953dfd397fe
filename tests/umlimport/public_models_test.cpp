// Public XMI models, as the usual UML tools export them, imported with the
// default options: every class to a file of its own and all of them to one
// common file.  What users of these models got before is kept in the
// collection beside the checkout (its README says how the files were made);
// each file must come out as it did, byte for byte but its header comment
// (the lines beginning with "//*", which name paths and the time), except for
// the few lines listed below, which the model's own content explains.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <clocale>
#include <cstdlib>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "session_fixture.hpp"
#include "umlimport/XMLImporter.hpp"

#ifndef QZ_XMI_CORPUS_DIR
#define QZ_XMI_CORPUS_DIR ""
#endif

namespace {

using namespace qzrt;
using namespace qzuml;
using namespace qztest;

const std::string corpus = QZ_XMI_CORPUS_DIR;

// Every generation syncs what it writes; in a folder of memory that costs
// nothing.  A TMPDIR of the caller's own is kept.
const bool inMemoryFolders = [] {
    struct stat st;
    if (std::getenv("TMPDIR") == nullptr && ::stat("/dev/shm", &st) == 0 && S_ISDIR(st.st_mode) &&
        ::access("/dev/shm", W_OK) == 0)
        ::setenv("TMPDIR", "/dev/shm", 0);
    return true;
}();

bool isFolder(const std::string& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// The text without its header comment.
std::string withoutHeader(const std::string& text) {
    std::string out;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line))
        if (line.compare(0, 3, "//*") != 0) out += line + "\n";
    return out;
}

// The first line where two texts part, for the message.
std::string firstDifference(const std::string& expected, const std::string& actual) {
    std::istringstream a(expected);
    std::istringstream b(actual);
    std::string la;
    std::string lb;
    for (int n = 1;; ++n) {
        const bool moreA = static_cast<bool>(std::getline(a, la));
        const bool moreB = static_cast<bool>(std::getline(b, lb));
        if (!moreA && !moreB) return "";
        if (!moreA || !moreB || la != lb)
            return "line " + std::to_string(n) + ":\n  expected: " + (moreA ? la : "<end>") +
                   "\n  written:  " + (moreB ? lb : "<end>");
    }
}

// A line of an earlier file that the model's own content changes: a member
// named like a type of the language ("string") takes the reserved-word
// mapping, as members named like its keywords and other types always did.
struct Change {
    const char* model;
    const char* before;
    const char* after;
};

const std::vector<Change> changes = {
    {"S01", "\tvar string: those x: set of CharacterString :- # x >= 1;",
     "\tvar string_: those x: set of CharacterString :- # x >= 1;"},
    {"S01", "\tselector string;", "\tselector string_;"},
    {"U06",
     "\tnonmember function stringToCombinedFragementType (string: const QString&): CombinedFragmentType ^=",
     "\tnonmember function stringToCombinedFragementType (string_: const QString&): CombinedFragmentType ^="},
};

// The expected text of a model's file with the listed changes made.
std::string changed(const std::string& model, std::string text) {
    for (const Change& c : changes) {
        if (model != c.model) continue;
        const std::string before = std::string("\n") + c.before + "\n";
        const std::string after = std::string("\n") + c.after + "\n";
        for (std::size_t at = text.find(before); at != std::string::npos; at = text.find(before, at + after.size()))
            text.replace(at, before.size(), after);
    }
    return text;
}

class PublicModels : public testing::TestWithParam<const char*> {};

TEST_P(PublicModels, ComeOutAsBefore) {
    const std::string id = GetParam();
    if (corpus.empty() || !isFolder(corpus + "/models") || !isFolder(corpus + "/expected"))
        GTEST_SKIP() << "the public XMI models are not beside the checkout (" << corpus << "): not compared";
    std::string modelFile;
    for (const std::string& name : listFolder(corpus + "/models"))
        if (name.compare(0, id.size() + 1, id + "-") == 0) modelFile = corpus + "/models/" + name;
    ASSERT_FALSE(modelFile.empty()) << "no model " << id;
    const std::string expectedDir = corpus + "/expected/" + id;

    std::setlocale(LC_ALL, "C.UTF-8");
    TempFolder dir;
    const std::string out = dir.make("out") + "/";
    XMLImporter session(environment());
    bool ok = false;
    session.importFile(rt(modelFile), rt(""), ok);
    ASSERT_TRUE(ok) << narrow(session.worstErrorText());
    const XMLImporter::TextList names = session.getClassNames();
    TagSet all;
    for (int i = 0; i < names.size(); ++i) {
        session.generateClassFile(rt(out), names.at(i), ok);
        all.insert(names.at(i));
    }
    session.generateCombinedFile(rt(out), rt("AllClasses"), all, ok);

    const std::set<std::string> expected = listFolder(expectedDir);
    const std::set<std::string> written = listFolder(out);
    for (const std::string& name : expected) {
        SCOPED_TRACE(id + "/" + name);
        if (written.count(name) == 0) {
            ADD_FAILURE() << "not written";
            continue;
        }
        const std::string want = changed(id, readFile(expectedDir + "/" + name));
        const std::string got = withoutHeader(readFile(out + name));
        EXPECT_TRUE(want == got) << firstDifference(want, got);
    }
    for (const std::string& name : written) EXPECT_EQ(expected.count(name), 1u) << id << "/" << name << " is new";
}

INSTANTIATE_TEST_SUITE_P(Corpus, PublicModels,
                         testing::Values("A01", "A02", "A03", "A04", "A05", "A06", "A07", "A08", "A09", "A10",
                                         "A11", "A12", "A13", "A14", "U01", "U02", "U03", "U04", "U05", "U06",
                                         "S01", "L01", "L02", "L03", "L04", "D01", "D02", "D03", "D04", "D05"));

}  // namespace
