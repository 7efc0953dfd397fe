// The generated-file writer: the exact bytes of a generated file, its name,
// and failures that leave an existing file exactly as it was with nothing
// else left in its folder.
#include "umlimport/ZorvaneOutput.hpp"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "os/OsLib.hpp"
#include "os/SafeReplace.hpp"
#include "uml_fixture.hpp"
#include "umlimport/ImportOptions.hpp"
#include "xml/Location.hpp"
#include "xml/XMLError.hpp"

using namespace qzrt;
using namespace qzuml;
using qztest::tokens;

namespace {

// The frame line is 97 characters long: two slashes and 95 asterisks.
const std::string kFrame = "//" + std::string(95, '*');
// The body ends in its own line feed, so the two at the start of the trailer show up as two empty
// lines before the closing comment.
const std::string kTrailer = "\n\n// End of file.\n";
const std::string kOld = "old content\n";

// A file that cannot be opened reads as an empty string. Comparing with kOld therefore also fails
// when the old file has vanished.
std::string readFile(const std::string& path) {
    std::string out;
    if (std::FILE* f = std::fopen(path.c_str(), "rb")) {
        char buffer[4096];
        for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, f)) > 0;) out.append(buffer, n);
        std::fclose(f);
    }
    return out;
}

// Returns void because the ASSERT macros need that. A failed assertion leaves this function but
// not the test that called it.
void writeBytes(const std::string& path, const std::string& bytes) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr) << path;
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
}

// Splits at line feeds and drops them. After the loop start is just past the last line feed, so it
// equals the size of the text exactly when nothing follows that line feed.
std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> out;
    std::size_t start = 0;
    for (std::size_t nl; (nl = text.find('\n', start)) != std::string::npos; start = nl + 1)
        out.push_back(text.substr(start, nl - start));
    EXPECT_EQ(start, text.size()) << "text does not end in a line feed";
    return out;
}

// One error's kind, arguments and text.
struct ExpectedError {
    // Compared with the kind and the arguments of the XMLError, in order, by expectErrors.
    XMLErrorType::_eEnum kind;
    std::vector<std::wstring> arguments;
};

std::string describe(const XMLErrorSet& errors) {
    std::string out;
    for (int i = 0; i < errors.size(); ++i) out += qztest::utf8(stdWide(errors.at(i)->text(false))) + "\n";
    return out;
}

// Exit codes of the checks run in child processes.
constexpr int kCannotDropPrivileges = 250;

// Runs check in a forked process, because lowering a limit or giving up root would otherwise stay
// in force for the tests that follow. Only the exit code comes back, so a check reports by its
// return value; a gtest expectation failing in the child would not reach the parent.
int runInChild(const std::function<int()>& check, bool unprivileged) {
    // Output still waiting in stdio buffers would be copied into the child by fork and could be
    // written twice.
    std::fflush(nullptr);
    const pid_t pid = ::fork();
    if (pid == 0) {
        // The group has to be changed first: once setuid has given up root, the process may no
        // longer change its group. A process that is not root stays as it is. _exit ends the child
        // without running the exit handlers or stdio flushes it shares with the parent.
        if (unprivileged && ::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0))
            ::_exit(kCannotDropPrivileges);
        ::_exit(check());
    }
    int status = 0;
    // A failed fork, a failed wait and a child ended by a signal all give -1, which no exit code
    // can equal, as WEXITSTATUS yields 0 to 255.
    if (pid < 0 || ::waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
    return WEXITSTATUS(status);
}

// Gives each test an empty folder of its own, a known locale and umask, and no armed faults. Tests
// write through write(), then compare the errors, the bytes and the listing of the folder.
class WriterTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::setlocale(LC_ALL, "C.UTF-8");
        // mkdtemp replaces the X characters in place, so the pattern is a writable array and not a
        // pointer to a literal. It makes the folder with mode 0700; the chmod below opens it so
        // that a child that has given up root can still reach the files in it.
        char pattern[] = "/tmp/qzuml_XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        dir = pattern;
        ::chmod(dir.c_str(), 0755);
        // The mode of a generated file is checked exactly, so the umask must not depend on the
        // shell that starts the tests. TearDown puts the old one back.
        oldMask = ::umask(022);
        // Faults are shared state outside the fixture, so they are cleared both before and after a
        // test; one left armed would strike in an unrelated write.
        FileFaults::clear();
    }
    void TearDown() override {
        FileFaults::clear();
        ::umask(oldMask);
        // With an error_code remove_all reports a failure there instead of throwing out of
        // TearDown.
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }

    std::string path(const std::string& name) const { return dir + "/" + name; }
    // Widens byte by byte, which is right for ASCII alone. The folder and file names passed to it
    // here are ASCII; the non-ASCII name in the tests starts out as a wide text.
    std::wstring wide(const std::string& s) const { return std::wstring(s.begin(), s.end()); }

    // The folder is passed with its closing slash, and the extension apart from the name.
    FileName target(const std::wstring& name, const std::wstring& extension = L"qz") {
        return FileName(runtimeString(wide(dir + "/")), runtimeString(name), runtimeString(extension), environment);
    }
    FileName xmi() { return FileName(runtimeString(wide(dir + "/")), runtimeString(L"model.xmi"), {}, environment); }

    // As a set the result does not depend on the order in which the folder is read. Comparing the
    // whole listing also catches a temporary file left behind.
    std::set<std::string> listing() const {
        std::set<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(dir)) names.insert(entry.path().filename());
        return names;
    }

    // Starts from an empty error set each time, so what it returns comes from this one call.
    XMLErrorSet write(const ZorvaneOutput& output, const FileName& to,
                      const ImportOptions& options = ImportOptions()) {
        XMLErrorSet errors;
        ZorvaneOutput::writeFile(output, options, to, xmi(), environment, errors);
        return errors;
    }

    void expectErrors(const XMLErrorSet& errors, const std::vector<ExpectedError>& expected) {
        ASSERT_EQ(errors.size(), static_cast<int>(expected.size())) << describe(errors);
        for (int i = 0; i < errors.size(); ++i) {
            const _eHndl<XMLError> e = errors.at(i);
            EXPECT_EQ(e->kind, expected[static_cast<std::size_t>(i)].kind) << describe(errors);
            std::vector<std::wstring> args;
            for (int k = 0; k < e->arguments.size(); ++k) args.push_back(stdWide(e->arguments.at(k)));
            EXPECT_EQ(args, expected[static_cast<std::size_t>(i)].arguments);
            EXPECT_EQ(e->location->line, 0);
            EXPECT_FALSE(e->location->file);
        }
    }

    // Has a class with an abstract and an interface section followed by an empty class, so the
    // expected body covers indentation, the colon without a blank before it, and the empty line
    // between two classes.
    const ZorvaneOutput::Handle shop = ZorvaneOutput::fromTokens(
        tokens({L"class", L"Shop", L"^=", L"abstract", L"var", L"count", L":", L"int", L";", L"interface",
                L"function", L"total", L":", L"int", L";", L"end", L";", L"class", L"Till", L"^=", L"end", L";"}));
    const std::string shopBody =
        "class Shop ^=\nabstract\n\tvar count: int;\ninterface\n\tfunction total: int;\nend;\n\nclass Till ^=\nend;\n";

    Environment environment{L"/opt/qz/bin/qzgui"};
    std::string dir;
    mode_t oldMask = 0;
};

// Whether `line` is the banner's time line: "//* File generated at HH:MM:SS
// on <weekday> <month> <day><st|nd|rd|th> <year> UTC", the weekday ending in
// "day", names capitalised, the day of one or two digits, the year of four.
bool isGeneratedAtLine(const std::string& line) {
    // The position in line that the helpers below share. Each one moves it past what it matched,
    // so the long condition at the end has to keep the order of the line, and && stops at the
    // first part that does not fit.
    std::size_t at = 0;
    const auto text = [&](const std::string& expected) {
        if (line.compare(at, expected.size(), expected) != 0) return false;
        at += expected.size();
        return true;
    };
    const auto digits = [&](std::size_t least, std::size_t most) {
        // Takes digits up to most and then asks for at least least of them. With (1, 2) the day 7
        // and the day 23 both pass; with (2, 2) a single digit fails.
        std::size_t n = 0;
        while (n < most && at + n < line.size() && line[at + n] >= '0' && line[at + n] <= '9') ++n;
        at += n;
        return n >= least;
    };
    // A capital followed by at least one small letter.
    const auto name = [&](std::string& out) {
        // Remembers where the name begins, as at has moved to its end by the time the name is cut
        // out.
        const std::size_t start = at;
        if (at == line.size() || line[at] < 'A' || line[at] > 'Z') return false;
        ++at;
        while (at < line.size() && line[at] >= 'a' && line[at] <= 'z') ++at;
        out = line.substr(start, at - start);
        return out.size() >= 2;
    };
    // Accepts any of the four endings without comparing it with the day, so 1th would pass too.
    const auto suffix = [&] {
        for (const char* s : {"st", "nd", "rd", "th"})
            if (text(s)) return true;
        return false;
    };
    std::string weekday, month;
    // The size check stands before the compare because size() - 3 is unsigned and would wrap for a
    // shorter name. For Monday it is 6 - 3 = 3, and the three characters from there are day. The
    // last condition refuses anything after UTC.
    return text("//* File generated at ") && digits(2, 2) && text(":") && digits(2, 2) && text(":") &&
           digits(2, 2) && text(" on ") && name(weekday) && weekday.size() >= 5 &&
           weekday.compare(weekday.size() - 3, 3, "day") == 0 && text(" ") && name(month) && text(" ") &&
           digits(1, 2) && suffix() && text(" ") && digits(4, 4) && text(" UTC") && at == line.size();
}

// The seven banner lines of a file for `targetPath`, line 5 matched by its form.
void expectBanner(const std::vector<std::string>& got, const std::string& targetPath, const std::string& xmiPath) {
    // The lines are indexed below without further checks, so a shorter file has to stop here.
    ASSERT_GE(got.size(), 7u);
    EXPECT_EQ(got[0], kFrame);
    EXPECT_EQ(got[1], "//* File: '" + targetPath + "'");
    EXPECT_EQ(got[2], "//* Generated by Zorvane UML Importer version 0.00");
    EXPECT_EQ(got[3], "//* XMI source filename was '" + xmiPath + "'.");
    EXPECT_TRUE(isGeneratedAtLine(got[4])) << got[4];
    EXPECT_EQ(got[5], kFrame);
    // The empty line that parts the banner from the body; the tests find the start of the body by
    // it.
    EXPECT_EQ(got[6], "");
}

TEST_F(WriterTest, GeneratedFileBytes) {
    expectErrors(write(*shop, target(L"Shop")), {});
    const std::string text = readFile(path("Shop.qz"));
    const std::vector<std::string> got = lines(text);
    expectBanner(got, path("Shop.qz"), path("model.xmi"));
    // The banner has no empty line within it, so the first pair of line feeds is the one after its
    // closing frame, and the body starts two characters on.
    const std::size_t bodyStart = text.find("\n\n") + 2;
    EXPECT_EQ(text.substr(bodyStart), shopBody + kTrailer);
    EXPECT_EQ(got[7], "class Shop ^=");
    EXPECT_EQ(listing(), (std::set<std::string>{"Shop.qz"}));
    struct stat st;
    ASSERT_EQ(::stat(path("Shop.qz").c_str(), &st), 0);
    // Mode 0666 without the bits of the umask 022 is 0644. Masking with 07777 also shows set-id
    // and sticky bits, and a private mode kept from a temporary file would fail here.
    EXPECT_EQ(st.st_mode & 07777u, 0644u);
}

// Seven banner lines, one empty line for the body, two empty lines and the closing comment from
// the trailer make eleven: a body without tokens still ends in a line feed.
TEST_F(WriterTest, EmptyOutputGivesElevenLines) {
    expectErrors(write(ZorvaneOutput(), target(L"Empty")), {});
    const std::string text = readFile(path("Empty.qz"));
    const std::vector<std::string> got = lines(text);
    ASSERT_EQ(got.size(), 11u) << text;
    expectBanner(got, path("Empty.qz"), path("model.xmi"));
    EXPECT_EQ(got[7], "");
    EXPECT_EQ(got[10], "// End of file.");
    EXPECT_EQ(text.substr(text.size() - kTrailer.size() - 1), "\n" + kTrailer);
}

TEST_F(WriterTest, NameOfTheWrittenFile) {
    struct Case {
        const char* name;
        std::wstring base;
        std::wstring extension;
        std::wstring prefix;
        std::string written;
    };
    const std::vector<Case> cases = {
        {"prefix", L"Shop", L"qz", L"gen_", "gen_Shop.qz"},
        {"other extension", L"Till", L"txt", L"", "Till.qz"},
        {"no extension", L"Cart", L"", L"", "Cart.qz"},
        {"dots in the base name", L"a.b", L"qz", L"", "a.b.qz"},
        {"non-ASCII name", L"Caf\u00e9", L"qz", L"", "Caf\xc3\xa9.qz"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The extension is joined to the name here, so FileName has to separate the two itself. An
        // empty one adds no dot.
        const FileName to = target(c.base + (c.extension.empty() ? L"" : L"." + c.extension));
        const ImportOptions options(100, runtimeString(L"\t"), runtimeString(L"//"), runtimeString(c.prefix));
        expectErrors(write(*shop, to, options), {});
        const std::string& writtenName = c.written;
        ASSERT_TRUE(std::filesystem::exists(path(writtenName)));
        const std::vector<std::string> got = lines(readFile(path(writtenName)));
        // Line 2 names the target as the caller gave it.
        ASSERT_GE(got.size(), 2u);
        EXPECT_EQ(got[1], "//* File: '" + qztest::utf8(stdWide(to.fullPath())) + "'");
        // After the file is removed the folder must be empty, which shows that this case wrote one
        // file and nothing under another name.
        std::filesystem::remove(path(writtenName));
        EXPECT_TRUE(listing().empty());
    }
}

// The base name is missing in four ways: a default FileName, an empty name, and a name cleared
// afterwards with and without its extension. Each gives the same single error, naming just .qz.
TEST_F(WriterTest, NoBaseNameWritesNothing) {
    FileName withoutName = target(L"Shop");
    withoutName.name = _eSeq<wchar_t>();
    FileName withoutAnything = target(L"Shop");
    withoutAnything.name = _eSeq<wchar_t>();
    withoutAnything.extension = _eSeq<wchar_t>();
    const std::vector<FileName> targets = {FileName(), target(L""), withoutName, withoutAnything};
    for (const FileName& to : targets) {
        expectErrors(write(*shop, to), {{XMLErrorType::fileName, {L".qz"}}});
        EXPECT_TRUE(listing().empty());
    }
    // Not beside the folder either ("." would name the folder itself).
    EXPECT_FALSE(std::filesystem::exists(dir + ".qz"));
    const XMLErrorSet errors = write(*shop, FileName());
    ASSERT_EQ(errors.size(), 1);
    EXPECT_EQ(stdWide(errors.at(0)->text(false)),
              L"<no file>: Fatal error! Unable to create FileName instance for file '.qz'.");
}

TEST_F(WriterTest, MissingFolder) {
    // The folder missing is not created anywhere, so opening the file fails with the system's own
    // error and no fault needs to be armed.
    const FileName to(runtimeString(wide(path("missing/"))), runtimeString(L"Shop.qz"), {}, environment);
    const XMLErrorSet errors = write(*shop, to);
    expectErrors(errors,
                 {{XMLErrorType::fileOpen, {wide(path("missing/Shop.qz")), L"write", L": No such file or directory"}}});
    EXPECT_EQ(stdWide(errors.at(0)->text(false)), L"<no file>: Fatal error! Unable to open file '" +
                                                      wide(path("missing/Shop.qz")) +
                                                      L"' for 'write' access: No such file or directory.");
    EXPECT_TRUE(listing().empty());
}

// Calls writeFile directly, because the helper write() makes a new error set for every call and
// would hide errors that were kept.
TEST_F(WriterTest, ErrorsOfAnEarlierCallAreDropped) {
    XMLErrorSet errors;
    ZorvaneOutput::writeFile(*shop, ImportOptions(), FileName(), xmi(), environment, errors);
    ASSERT_EQ(errors.size(), 1);
    ZorvaneOutput::writeFile(*shop, ImportOptions(), target(L"Shop"), xmi(), environment, errors);
    EXPECT_EQ(errors.size(), 0);
}

// Every case starts from the same old file, arms one fault, and expects one error, the old bytes
// and no other file in the folder.
TEST_F(WriterTest, FailedStepsLeaveTheOldFile) {
    // Each names its cause: the step, where it is not the write itself,
    // and the system's error.
    struct Case {
        const char* name;
        std::function<void()> arm;
        XMLErrorType::_eEnum kind;
        const wchar_t* cause;
    };
    // Failures to open and to close have kinds of their own; those in between, and the rename, are
    // reported as fileWrite. The cause starts with a colon because it is appended to the message
    // as it stands.
    const std::vector<Case> cases = {
        {"temporary not created", [] { FileFaults::failStep(ReplaceStep::open, ENOSPC); }, XMLErrorType::fileOpen,
         L": No space left on device"},
        {"banner write", [] { FileFaults::failWrite(1, ENOSPC); }, XMLErrorType::fileWrite,
         L": No space left on device"},
        {"body write", [] { FileFaults::failWrite(2, EDQUOT); }, XMLErrorType::fileWrite, L": Disk quota exceeded"},
        {"final line feed of the body", [] { FileFaults::failWrite(7, EIO); }, XMLErrorType::fileWrite,
         L": Input/output error"},
        {"trailer write", [] { FileFaults::failWrite(8, ENOSPC); }, XMLErrorType::fileWrite,
         L": No space left on device"},
        {"flush", [] { FileFaults::failStep(ReplaceStep::flush, ENOSPC); }, XMLErrorType::fileWrite,
         L": writing out its buffer: No space left on device"},
        {"fsync", [] { FileFaults::failStep(ReplaceStep::sync, EIO); }, XMLErrorType::fileWrite,
         L": syncing it to disk: Input/output error"},
        {"close", [] { FileFaults::failStep(ReplaceStep::close, EIO); }, XMLErrorType::fileClose,
         L": Input/output error"},
        {"rename", [] { FileFaults::failStep(ReplaceStep::rename, EXDEV); }, XMLErrorType::fileWrite,
         L": putting it in place of the old file: Invalid cross-device link"},
    };
    // The numbers given to failWrite depend on this output: write 1 is the banner, 2 to 7 are the
    // body with its last line feed, and 8 is the trailer. Other tokens here would shift them.
    const ZorvaneOutput::Handle small = ZorvaneOutput::fromTokens(tokens({L"a", L";", L"b", L";", L"c"}));
    // Hides the fixture's function of the same name, which is why the calls below say
    // this->target.
    const std::string target = path("Shop.qz");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        writeBytes(target, kOld);
        c.arm();
        const XMLErrorSet errors = write(*small, this->target(L"Shop"));
        // A fault is disarmed when it strikes. One still armed means that the step was never
        // reached, and the checks below would then prove nothing about it.
        EXPECT_FALSE(FileFaults::armed()) << "the fault was not reached";
        FileFaults::clear();
        // The arguments are the path and the cause, with the access mode between them when opening
        // failed.
        std::vector<std::wstring> arguments = {wide(target)};
        if (c.kind == XMLErrorType::fileOpen) arguments.push_back(L"write");
        arguments.push_back(c.cause);
        expectErrors(errors, {{c.kind, arguments}});
        EXPECT_EQ(readFile(target), kOld);
        EXPECT_EQ(listing(), (std::set<std::string>{"Shop.qz"}));
    }
    // A new file in a folder this user may not write.  (An existing file
    // there is written in place: its old content is kept elsewhere.)
    {
        SCOPED_TRACE("permission");
        // The old file goes first, so that this is the case of a new file; the listing must then
        // stay empty.
        ASSERT_EQ(::unlink(target.c_str()), 0);
        FileFaults::failStep(ReplaceStep::open, EACCES);
        const XMLErrorSet refused = write(*small, this->target(L"Shop"));
        EXPECT_FALSE(FileFaults::armed()) << "the fault was not reached";
        FileFaults::clear();
        expectErrors(refused, {{XMLErrorType::fileOpen, {wide(target), L"write", L": Permission denied"}}});
        EXPECT_EQ(listing(), std::set<std::string>{});
    }
    // The exact text of a failed write.
    writeBytes(target, kOld);
    FileFaults::failWrite(1, ENOSPC);
    const XMLErrorSet errors = write(*small, this->target(L"Shop"));
    ASSERT_EQ(errors.size(), 1);
    EXPECT_EQ(stdWide(errors.at(0)->text(false)),
              L"<no file>: Fatal error! Write to file '" + wide(target) + L"' failed: No space left on device.");
}

// A folder that cannot be synced after the rename: the new file is in place,
// but the write is reported as failed, as every save reports it.
TEST_F(WriterTest, FolderNotSyncedIsAFailedWrite) {
    writeBytes(path("Shop.qz"), kOld);
    // This step comes after the rename, so the old content is already replaced when it fails. That
    // is why this test expects the new body next to an error.
    FileFaults::failStep(ReplaceStep::syncFolder, EIO);
    expectErrors(write(*shop, target(L"Shop")),
                 {{XMLErrorType::fileWrite,
                   {wide(path("Shop.qz")), L": syncing its folder: Input/output error (the new file is in place, but "
                                           L"may not survive a crash)"}}});
    EXPECT_FALSE(FileFaults::armed());
    const std::string text = readFile(path("Shop.qz"));
    EXPECT_EQ(text.substr(text.find("\n\n") + 2), shopBody + kTrailer);
}

TEST_F(WriterTest, CharacterTheLocaleCannotEncode) {
    writeBytes(path("Shop.qz"), kOld);
    // 0xD800 is a surrogate standing alone, which UTF-8 cannot express. The conversion fails
    // without any fault being armed, and the old file has to stay.
    const ZorvaneOutput::Handle odd = ZorvaneOutput::fromTokens(tokens({L"var", std::wstring(1, wchar_t(0xD800))}));
    expectErrors(write(*odd, target(L"Shop")),
                 {{XMLErrorType::fileWrite,
                   {wide(path("Shop.qz")), L": a character of it has no form in the locale's encoding"}}});
    EXPECT_EQ(readFile(path("Shop.qz")), kOld);
    EXPECT_EQ(listing(), (std::set<std::string>{"Shop.qz"}));
}

TEST_F(WriterTest, FileSizeLimitLeavesTheOldFile) {
    writeBytes(path("Shop.qz"), kOld);
    TokenList many;
    // Each token has at least eight characters, as in member0;, so the body is over 160000 bytes
    // and far beyond the limit of 4096 set below.
    for (int i = 0; i < 20000; ++i) many.append(runtimeString(L"member" + std::to_wstring(i) + L";"));
    const ZorvaneOutput::Handle big = ZorvaneOutput::fromTokens(many);
    const std::wstring expectedText =
        L"<no file>: Fatal error! Write to file '" + wide(path("Shop.qz")) + L"' failed: File too large.";
    // The limit holds for the whole process, and a lowered hard limit cannot be raised again
    // without privileges, so it is set in a child. The codes 10 to 13 tell which check failed.
    const int result = runInChild(
        [&] {
            // By default SIGXFSZ ends the process. When it is ignored, the write that passes the
            // limit fails with EFBIG, which is the error the test wants to see reported.
            std::signal(SIGXFSZ, SIG_IGN);
            struct rlimit limit = {4096, 4096};
            if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) return 10;
            const XMLErrorSet errors = write(*big, target(L"Shop"));
            if (errors.size() != 1) return 11;
            if (errors.at(0)->kind != XMLErrorType::fileWrite) return 12;
            return stdWide(errors.at(0)->text(false)) == expectedText ? 0 : 13;
        },
        false);
    EXPECT_EQ(result, 0);
    EXPECT_EQ(readFile(path("Shop.qz")), kOld);
    EXPECT_EQ(listing(), (std::set<std::string>{"Shop.qz"}));
}

TEST_F(WriterTest, ReadOnlyFileIsRefused) {
    writeBytes(path("Shop.qz"), kOld);
    // The write bits are gone for the owner too. Root would pass over them, so the write runs in a
    // child that gives up root.
    ASSERT_EQ(::chmod(path("Shop.qz").c_str(), 0444), 0);
    const std::string expectedPath = path("Shop.qz");
    const int result = runInChild(
        [&] {
            const XMLErrorSet errors = write(*shop, target(L"Shop"));
            if (errors.size() != 1) return 11;
            if (errors.at(0)->kind != XMLErrorType::fileOpen) return 12;
            // Compared by hand and turned into an exit code, as expectErrors could not report from
            // the child.
            const _eSeq<_eSeq<wchar_t>>& args = errors.at(0)->arguments;
            if (args.size() != 3 || stdWide(args.at(0)) != wide(expectedPath) || stdWide(args.at(1)) != L"write" ||
                stdWide(args.at(2)) != L": Permission denied")
                return 13;
            return 0;
        },
        true);
    // Not being able to give up root says nothing about the writer, so the test is skipped instead
    // of failed.
    if (result == kCannotDropPrivileges) GTEST_SKIP() << "running as root and unable to become an unprivileged user";
    EXPECT_EQ(result, 0);
    EXPECT_EQ(readFile(path("Shop.qz")), kOld);
    EXPECT_EQ(listing(), (std::set<std::string>{"Shop.qz"}));
}

TEST_F(WriterTest, ReaderOfTheOldFileKeepsItsBytes) {
    writeBytes(path("Shop.qz"), kOld);
    // Opened before the write, so the descriptor stays on the old file. Renaming a new file over
    // the name leaves the old one intact for those who have it open; writing into it in place
    // would change what is read below.
    const int fd = ::open(path("Shop.qz").c_str(), O_RDONLY);
    ASSERT_GE(fd, 0);
    expectErrors(write(*shop, target(L"Shop")), {});
    char buffer[64] = {};
    // The buffer is larger than the 12 bytes of kOld, so extra bytes would be seen as well.
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    ::close(fd);
    // read returns -1 on failure, which must not be turned into a huge length; the text is then
    // empty and the comparison fails.
    EXPECT_EQ(std::string(buffer, n > 0 ? static_cast<std::size_t>(n) : 0), kOld);
    const std::string text = readFile(path("Shop.qz"));
    EXPECT_EQ(text.substr(text.find("\n\n") + 2), shopBody + kTrailer);
    EXPECT_EQ(listing(), (std::set<std::string>{"Shop.qz"}));
}

}  // namespace
