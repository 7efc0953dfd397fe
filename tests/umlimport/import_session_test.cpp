// The import session: parsing, the errors it reports, the validity check and
// the names of generated files.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>
#include <utime.h>

#include <algorithm>
#include <clocale>
#include <string>
#include <vector>

#include "os/OsLib.hpp"
#include "session_fixture.hpp"
#include "umlimport/XMLImporter.hpp"

namespace {

using namespace qzrt;
using namespace qzuml;
using namespace qztest;

// Runs the importer on files written into temporary folders and checks what a session reports: its
// ok flag, its errors and their counts, whether a file is still valid, and the paths and files it
// generates. A session is created on the environment, imports a file, and can then be queried or
// made to generate. It keeps its state, and after a failed import a later good one does not make
// it succeed, so importBytes creates a new session for each file. The model here, with one class
// named Order, is the input expected to import without errors.
const char* const minimalModel =
    "<XMI xmi.version=\"1.2\"><XMI.content><UML:Model xmi.id=\"m\" name=\"M\"><UML:Namespace.ownedElement>"
    "<UML:Class xmi.id=\"c1\" name=\"Order\"/>"
    "</UML:Namespace.ownedElement></UML:Model></XMI.content></XMI>\n";

// Imports the file; the session's ok and its worst error ("" when ok).
struct Imported {
    bool ok = false;
    std::string worst;
};

Imported importBytes(const TempFolder& dir, const std::string& name, const std::string& bytes) {
    XMLImporter session(environment());
    Imported out;
    session.importFile(rt(dir.write(name, bytes)), rt(""), out.ok);
    if (!out.ok) out.worst = narrow(session.worstErrorText());
    return out;
}

TEST(ImportSession, MalformedAndUnsupportedFilesFailWithTheirWorstError) {
    TempFolder dir;
    struct Case {
        const char* name;
        std::string bytes;
        std::string worst;
    };
    // Positions count from 1. In cut.xmi the 25 characters end before column 26, where the error
    // stands; in nul.xmi the reference begins after 42 characters of its line, at column 43. The
    // mismatch and repeated cases give warnings as their worst error, and those are enough to make
    // an import fail.
    const std::vector<Case> cases = {
        {"empty.xmi", "", "empty.xmi (1,1): Fatal error! Syntax error at 'character(256)'."},
        {"text.xmi", "just some text\n", "text.xmi (1,1): Fatal error! Syntax error at ''j''."},
        {"cut.xmi", "<XMI><XMI.content><UML:Mo", "cut.xmi (1,26): Fatal error! Syntax error at 'character(256)'."},
        {"mismatch.xmi", "<XMI>\n<XMI.content>\n</XMI.cont>\n</XMI>\n",
         "mismatch.xmi (3,1): Warning! End tag name 'XMI.cont' does not match start tag name 'XMI.content' at "
         "(2,1)."},
        {"repeated.xmi", "<XMI>\n  <XMI.content a=\"1\" a=\"2\"/></XMI>\n",
         "repeated.xmi (2,3): Warning! Element has multiple definitions of attribute 'a'."},
        {"html.xmi", "<html><body/></html>\n", "html.xmi (1,1): Fatal error! Not an XMI document."},
        {"xmi2.xmi", "\n <xmi:XMI xmi:version=\"2.1\"><uml:Model/></xmi:XMI>\n",
         "xmi2.xmi (2,2): Fatal error! Not an XMI document."},
        {"model.xmi", "<UML:Model xmi.id=\"m\"/>\n", "model.xmi (1,1): Fatal error! Not an XMI document."},
        // A reference to a character XML does not allow, in a name or in text.
        {"nul.xmi", "<XMI>\n<XMI.content><UML:Class xmi.id=\"c\" name=\"a&#0;b\"/></XMI.content></XMI>\n",
         "nul.xmi (2,43): Fatal error! Syntax error at '&#0;'."},
        {"esc.xmi", "<XMI>\n<XMI.content>x&#x1b;</XMI.content></XMI>\n",
         "esc.xmi (2,15): Fatal error! Syntax error at '&#x1b;'."},
    };
    for (const Case& c : cases) {
        const Imported got = importBytes(dir, c.name, c.bytes);
        EXPECT_FALSE(got.ok) << c.name;
        EXPECT_EQ(got.worst, c.worst) << c.name;
    }
    EXPECT_TRUE(importBytes(dir, "good.xmi", minimalModel).ok);
}

TEST(ImportSession, MissingFile) {
    TempFolder dir;
    const std::string path = dir.file("m.xmi");
    XMLImporter session(environment());
    EXPECT_EQ(narrow(session.getStatusText()), "<no parse attempted yet>");
    // Starts as true so that the check below proves the call sets it to false.
    bool ok = true;
    session.importFile(rt(path), rt(""), ok);
    EXPECT_FALSE(ok);
    EXPECT_EQ(narrow(session.getStatusText()), "Failed to open '" + path + "' for parsing!");
    // Nothing was read, so the position is (0,0). The error starts with the bare file name, and
    // its message holds the full path.
    EXPECT_EQ(narrow(session.worstErrorText()),
              "m.xmi (0,0): Fatal error! Unable to open file '" + path + "' for 'read' access.");
    EXPECT_EQ(session.errorCount(), 1);
    EXPECT_EQ(session.warningCount(), 0);
    EXPECT_FALSE(session.noSeriousErrors());
    EXPECT_EQ(session.checkValidity(rt(path)), ValidityStatus::Invalid);
}

TEST(ImportSession, AFailedSessionStaysFailed) {
    TempFolder dir;
    XMLImporter session(environment());
    bool ok = true;
    session.importFile(rt(dir.file("absent.xmi")), rt(""), ok);
    EXPECT_FALSE(ok);
    // This file would import in a new session; here the earlier failure stands, and the file does
    // not count as valid either.
    session.importFile(rt(dir.write("good.xmi", minimalModel)), rt(""), ok);
    EXPECT_FALSE(ok);
    EXPECT_EQ(session.checkValidity(rt(dir.file("good.xmi"))), ValidityStatus::Invalid);
}

TEST(ImportSession, WarningsCountAndAreNotSerious) {
    TempFolder dir;
    XMLImporter session(environment());
    bool ok = true;
    session.importFile(rt(dir.write("w.xmi", "<XMI>\n<XMI.content b=\"1\" b=\"2\">\n</XMI.cont>\n</XMI>\n")), rt(""),
                       ok);
    EXPECT_FALSE(ok);
    EXPECT_EQ(session.warningCount(), 2);
    EXPECT_EQ(session.errorCount(), 0);
    EXPECT_TRUE(session.noSeriousErrors());
    EXPECT_EQ(session.worstSeverity(), ErrorSeverity::warning);
    // In location order, the file named by its full path on request.
    const auto texts = session.errorTexts(false);
    ASSERT_EQ(texts.size(), 2);
    EXPECT_EQ(narrow(texts.at(0)), dir.file("w.xmi") + " (2,1): Warning! Element has multiple definitions of "
                                                       "attribute 'b'.");
    XMLImporter fresh(environment());
    EXPECT_TRUE(fresh.noSeriousErrors());
    // With no errors there is no worst one to choose: noSeriousErrors answers true, but
    // worstSeverity throws, so a caller must know that there are errors before asking.
    EXPECT_THROW(fresh.worstSeverity(), _xNoChoice);
}

void setModified(const std::string& path, time_t when) {
    struct utimbuf times;
    times.actime = when;
    times.modtime = when;
    // ASSERT_EQ leaves this helper, not the test that called it; it also needs the helper to
    // return void.
    ASSERT_EQ(::utime(path.c_str(), &times), 0);
}

TEST(ImportSession, ValidityFollowsTheFile) {
    TempFolder dir;
    const std::string path = dir.write("model.xmi", minimalModel);
    const std::string other = dir.write("other.xmi", minimalModel);
    // A fixed time set before the import. The later change by 100 seconds is then sure to show,
    // however fast the test runs or coarse the file times are.
    setModified(path, 1700000000);
    XMLImporter session(environment());
    EXPECT_EQ(session.checkValidity(rt(path)), ValidityStatus::Invalid);
    bool ok = false;
    session.importFile(rt(path), rt(""), ok);
    ASSERT_TRUE(ok);
    EXPECT_EQ(session.checkValidity(rt(path)), ValidityStatus::Valid);
    // Another spelling of the same path counts as the same file, while a different file with equal
    // bytes does not.
    EXPECT_EQ(session.checkValidity(rt(dir.path() + "/./model.xmi")), ValidityStatus::Valid);
    EXPECT_EQ(session.checkValidity(rt(other)), ValidityStatus::Invalid);
    setModified(path, 1700000100);
    EXPECT_EQ(session.checkValidity(rt(path)), ValidityStatus::Invalid);
    ::unlink(path.c_str());
    // A file that is gone cannot be compared: the answer is Unknown, where a changed one gives
    // Invalid.
    EXPECT_EQ(session.checkValidity(rt(path)), ValidityStatus::Unknown);
}

TEST(ImportSession, ProfilingWritesItsReportToTheWorkingFolder) {
    TempFolder dir;
    const std::string path = dir.write("model.xmi", minimalModel);
    char previous[4096];
    ASSERT_NE(::getcwd(previous, sizeof previous), nullptr);
    // The report goes to the working folder under a set name, so the test moves into its own
    // folder for the import and goes back before the remaining checks.
    ASSERT_EQ(::chdir(dir.path().c_str()), 0);
    XMLImporter session(environment());
    bool ok = false;
    session.importFile(rt(path), rt("on"), ok);
    EXPECT_EQ(::chdir(previous), 0);
    EXPECT_TRUE(ok);
    // The report's lines are the profiled routines'; the file is there.
    EXPECT_EQ(::access(dir.file("profile.txt").c_str(), F_OK), 0);
}

TEST(ImportSession, GeneratedFilesStayInTheOutputFolder) {
    TempFolder dir;
    const std::string out = dir.make("out") + "/";
    Environment& env = *environment();
    EXPECT_EQ(narrow(XMLImporter::generatedFilePath(rt(out), rt("Order"), env)), out + "Order.qz");
    EXPECT_EQ(narrow(XMLImporter::generatedFilePath(rt(out), rt("A.B"), env)), out + "A.qz");
    // Built piece by piece to get a zero character between a and b.
    _eSeq<wchar_t> withNul = rt("a");
    withNul.append(L'\0');
    withNul.appendSeq(rt("b"));
    // Refused are names with a separator, names of dots, the empty name, a name with nothing
    // before its extension and one with a zero character inside.
    for (const _eSeq<wchar_t>& name : {rt("../evil"), rt("/abs/x"), rt("a/b"), rt(".."), rt("."), rt(""), withNul,
                                       rt(".qz"), rt("...")})
        EXPECT_EQ(narrow(XMLImporter::generatedFilePath(rt(out), name, env)), "") << narrow(name);
    // Without its separator the folder's name would run into the file's.
    EXPECT_EQ(narrow(XMLImporter::generatedFilePath(rt(dir.path() + "/out"), rt("Order"), env)), "");
}

// A name whose file name is longer than the file system allows, counted in
// the bytes of the locale's encoding, or that the locale cannot encode at
// all, is refused when the output name is made: generatedFilePath gives ""
// and both generations report the file-name error of an unsafe name without
// writing anything.  A name that fits is written where generatedFilePath says.
TEST(ImportSession, NamesTheFileSystemCannotHoldAreRefusedBeforeWriting) {
    const auto repeated = [](wchar_t c, int n) { return std::wstring(static_cast<std::size_t>(n), c); };
    // A refusal for the file system's limit names the limit.
    const struct {
        std::wstring name;
        const char* locale;
        bool written;
        const wchar_t* limit;
    } cases[] = {
        {repeated(L'\u00e9', 120), "C.UTF-8", true, L""},  // 243 bytes with ".qz"
        {repeated(L'\u00e9', 126), "C.UTF-8", true, L""},  // 255
        {repeated(L'\u00e9', 127), "C.UTF-8", false, L"' in its path is 257 bytes long, more than its folder's limit of 255 bytes."},
        {repeated(L'a', 200), "C.UTF-8", true, L""},
        {repeated(L'a', 255), "C.UTF-8", false, L"' in its path is 258 bytes long, more than its folder's limit of 255 bytes."},
        {repeated(L'a', 256), "C.UTF-8", false, L"' in its path is 259 bytes long, more than its folder's limit of 255 bytes."},
        {repeated(L'\u00e9', 10), "C", true, L""},  // names are UTF-8 where the locale's codeset is ASCII
    };
    // Copied into a string, as the text setlocale returns may be overwritten by the later calls.
    const std::string previousLocale = std::setlocale(LC_ALL, nullptr);
    Environment& env = *environment();
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.name.size()) + (c.name[0] == L'a' ? " ASCII, " : " \u00e9, ") + c.locale);
        // The model is prepared in a UTF-8 locale in every case; c.locale is in force just for the
        // path and the two generations, so it cannot disturb the import.
        ASSERT_NE(std::setlocale(LC_ALL, "C.UTF-8"), nullptr);
        std::string utf8;
        ASSERT_TRUE(native::toMultibyte(c.name, utf8));
        TempFolder dir;
        const std::string out = dir.make("out") + "/";
        const std::string xmi = std::string(minimalModel).replace(std::string(minimalModel).find("Order"), 5, utf8);
        XMLImporter session(environment());
        bool ok = false;
        session.importFile(rt(dir.write("model.xmi", xmi)), rt(""), ok);
        ASSERT_TRUE(ok);
        const _eSeq<wchar_t> name = runtimeString(c.name);
        ASSERT_EQ(session.getClassNames().size(), 1);
        // The name must have come through the import whole; otherwise a refusal below could have
        // another cause than its length.
        ASSERT_EQ(session.getClassNames().at(0), name);

        ASSERT_NE(std::setlocale(LC_ALL, c.locale), nullptr);
        const _eSeq<wchar_t> path = XMLImporter::generatedFilePath(rt(out), name, env);
        bool classWritten = false;
        bool combinedWritten = false;
        session.generateClassFile(rt(out), name, classWritten);
        session.generateCombinedFile(rt(out), name, TagSet::add(TagSet(), name), combinedWritten);
        // Back to UTF-8 before the results are converted to bytes for the comparisons, or the
        // expected and written names could be encoded differently.
        std::setlocale(LC_ALL, "C.UTF-8");

        EXPECT_EQ(path.size() != 0, c.written);
        EXPECT_EQ(classWritten, c.written);
        EXPECT_EQ(combinedWritten, c.written);
        const _eSeq<_eSeq<wchar_t>> errors = session.errorTexts(true);
        if (c.written) {
            std::string file;
            ASSERT_TRUE(native::toMultibyte(stdWide(path), file));
            EXPECT_EQ(file, out + utf8 + ".qz");
            EXPECT_EQ(::access(file.c_str(), R_OK), 0);
            EXPECT_EQ(errors.size(), 0);
        } else {
            // Nothing at all is left behind, not even a file with a shortened name.
            EXPECT_EQ(listFolder(out), std::set<std::string>{});
            ASSERT_GT(errors.size(), 0);
            // Both generations report into one session, so each text must name the file and the
            // limit it broke.
            for (int i = 0; i < errors.size(); ++i) {
                EXPECT_NE(stdWide(errors.at(i)).find(L"Unable to create FileName instance for file '" + c.name + L".qz'"),
                          std::wstring::npos)
                    << narrow(errors.at(i));
                EXPECT_NE(stdWide(errors.at(i)).find(c.limit), std::wstring::npos) << narrow(errors.at(i));
            }
        }
    }
    std::setlocale(LC_ALL, previousLocale.c_str());
}

// An output folder whose path leaves no room for the file's name: the
// refusal names the system's limit, and nothing is written.
TEST(ImportSession, AFolderPathAtTheSystemsLimitIsNamed) {
    std::setlocale(LC_ALL, "C.UTF-8");
    TempFolder dir;
    XMLImporter session(environment());
    bool ok = false;
    session.importFile(rt(dir.write("model.xmi", minimalModel)), rt(""), ok);
    ASSERT_TRUE(ok);
    // Parts of up to 200 letters stay under the 255 bytes of one name, so it is the length of the
    // whole path that is refused. The last part is cut to land on 4090: from 4000, it is 89
    // letters and a separator.
    std::string folder = dir.path() + "/";
    while (folder.size() < 4090) folder += std::string(std::min<std::size_t>(200, 4089 - folder.size()), 'f') + "/";
    ASSERT_EQ(folder.size(), 4090u);
    session.generateCombinedFile(rt(folder), rt("All"), TagSet::add(TagSet(), rt("Order")), ok);
    EXPECT_FALSE(ok);
    const _eSeq<_eSeq<wchar_t>> errors = session.errorTexts(true);
    ASSERT_EQ(errors.size(), 1);
    // 4090 bytes of folder and the 6 of All.qz make 4096, one more than the limit.
    EXPECT_EQ(narrow(errors.at(0)), "<no file>: Fatal error! Unable to create FileName instance for file 'All.qz': "
                                    "its path would be 4096 bytes long, more than the system's limit of 4095 bytes.");
}

}  // namespace
