// The check of a job's preprocessed files against the project's own, and the
// files set aside at their names while a run writes them, on the real file
// system: links, names taken, other writers, another user, a cut.
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <wx/dir.h>
#include <wx/filefn.h>
#include <wx/filename.h>

#include "gui_base/CompilerDefinitions.hpp"
#include "gui_base/PreprocessorCommand.hpp"

namespace {

// Tests two guards for preprocessed files, using real files in a new folder for each fixture test.
// CheckPreprocessedOutputs refuses outputs that would land on files to keep; SetAsideFiles moves
// an old output to a kept name. After SetAside, either Discard removes the old file once a new one
// is written, or PutBackAll, or at the latest the destructor, returns it. Inode numbers show
// whether a file is the very same one or a copy. Some tests fork, so that a lowered limit, an
// abrupt end or a change of user stays in the child.
class PreprocessedOutputs : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_root = wxFileName::CreateTempFileName("qzout");
        // CreateTempFileName reserves the unique name by creating a file, which has to go before a
        // folder can take that name.
        wxRemoveFile(m_root);
        ASSERT_TRUE(wxMkdir(m_root, 0755));
    }
    void TearDown() override { wxFileName::Rmdir(m_root, wxPATH_RMDIR_RECURSIVE); }

    wxString at(const wxString& name) const { return m_root + "/" + name; }
    static void write(const wxString& path, const std::string& text)
    {
        // An existing file is truncated in place and keeps its inode, so a test that wants a
        // different file must unlink the old one first. The temporary stream closes at the end of
        // the statement, so the bytes can be read by the next one.
        std::ofstream(path.utf8_string(), std::ios::binary | std::ios::trunc) << text;
    }
    static std::string read(const wxString& path)
    {
        std::ifstream in(path.utf8_string(), std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }
    static bool exists(const wxString& path)
    {
        struct stat st;
        // lstat looks at a link itself, so a symbolic link counts as present even if its target is
        // missing.
        return ::lstat(path.utf8_string().c_str(), &st) == 0;
    }
    static ino_t inode(const wxString& path)
    {
        struct stat st;
        // 0 stands for a missing file.
        return ::lstat(path.utf8_string().c_str(), &st) == 0 ? st.st_ino : 0;
    }
    // The names in the folder, sorted.
    std::vector<wxString> names() const
    {
        wxArrayString found;
        // Hidden files are included so that a leftover with a leading dot would show up too;
        // without wxDIR_DIRS, subfolders are not entered.
        wxDir::GetAllFiles(m_root, &found, wxEmptyString, wxDIR_FILES | wxDIR_HIDDEN);
        found.Sort();
        std::vector<wxString> result;
        for (const wxString& file : found)
            result.push_back(file.AfterLast('/'));
        return result;
    }
    CompilerDefinition definition(const wxString& extension) const
    {
        CompilerDefinition d;
        d.DisplayName = "cc";
        d.ExternalPreprocessor = true;
        d.ExecutableFile = m_root + "/bin/cpp";
        d.PreprocessedExt = extension;
        return d;
    }
    wxString m_root;
};

// ---- the check before anything runs ----------------------------------------------

TEST_F(PreprocessedOutputs, OutputsThatAreTheProjectsFilesAreRefusedByNameAndIdentity)
{
    ASSERT_TRUE(wxMkdir(at("bin"), 0755));
    write(at("bin/cpp"), "#!/bin/sh\n");
    ::chmod(at("bin/cpp").utf8_string().c_str(), 0755);
    // Each file holds its own name as text, so a later read shows whether it was overwritten.
    for (const char* name : {"main.c", "util.c", "util.h", "notes.c", "other.txt"})
        write(at(name), name);
    struct Case {
        const char* what;
        const char* extension;
        std::vector<const char*> task;  // the sources the job preprocesses
        std::function<void(const wxString& root)> make;
        const char* error;  // $ the folder; "" accepted
    };
    const Case cases[] = {
        {"nothing in the way", ".i", {"main.c", "util.c"}, nullptr, ""},
        {"an extension of the project's kinds", ".h", {"util.x"}, nullptr,
         "The preprocessor output file extension \".h\" of compiler 'cc' is that of the project's own files: the "
         "preprocessed files would replace them."},
        {"a listed file outside the job", ".txt", {"main.c"},
         [](const wxString& r) { std::ofstream((r + "/main.txt").utf8_string()) << "listed"; },
         "The preprocessed file for $/main.c would overwrite $/main.txt; change the output file extension of "
         "compiler 'cc'."},
        {"the project file", ".prj", {"main.c"}, nullptr,
         "The preprocessed file for $/main.c would overwrite the project file $/main.prj; change the output file "
         "extension of compiler 'cc'."},
        {"a hard link of the source", ".i", {"main.c"},
         [](const wxString& r) { ASSERT_EQ(::link((r + "/main.c").utf8_string().c_str(), (r + "/main.i").utf8_string().c_str()), 0); },
         "The preprocessed file for $/main.c, $/main.i, is that file itself under another name; change the output "
         "file extension of compiler 'cc'."},
        {"a symbolic link to a file outside the job", ".i", {"main.c"},
         [](const wxString& r) { ASSERT_EQ(::symlink("notes.c", (r + "/main.i").utf8_string().c_str()), 0); },
         "The preprocessed file for $/main.c, $/main.i, is the same file as $/notes.c; change the output file "
         "extension of compiler 'cc'."},
        {"a link to the project file", ".i", {"main.c"},
         [](const wxString& r) { ASSERT_EQ(::symlink("main.prj", (r + "/main.i").utf8_string().c_str()), 0); },
         "The preprocessed file for $/main.c, $/main.i, is the same file as the project file $/main.prj"},
        {"a link to the preprocessor, found on the path", ".i", {"main.c"},
         [](const wxString& r) { ASSERT_EQ(::symlink("bin/cpp", (r + "/main.i").utf8_string().c_str()), 0); },
         "The preprocessed file for $/main.c, $/main.i, is the same file as $/bin/cpp, the preprocessor of compiler "
         "'cc'"},
        {"a link to a file of no concern", ".i", {"main.c"},
         [](const wxString& r) { ASSERT_EQ(::symlink("other.txt", (r + "/main.i").utf8_string().c_str()), 0); }, ""},
        {"two problems, one line each", ".i", {"main.c", "util.c"},
         [](const wxString& r) {
             // Link targets are relative and resolve from the folder the link is in. Both sources
             // have a problem here, which shows that the check goes on after the first one and
             // joins the lines with a newline.
             ASSERT_EQ(::symlink("main.c", (r + "/main.i").utf8_string().c_str()), 0);
             ASSERT_EQ(::symlink("util.h", (r + "/util.i").utf8_string().c_str()), 0);
         },
         "The preprocessed file for $/main.c, $/main.i, is that file itself under another name; change the output "
         "file extension of compiler 'cc'.\nThe preprocessed file for $/util.c, $/util.i, is the same file as "
         "$/util.h; change the output file extension of compiler 'cc'."},
    };
    write(at("main.prj"), "project");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // All cases share one folder, so the outputs made by the case before are removed first.
        // Names that are not there make unlink fail, which does not matter.
        for (const char* name : {"main.i", "util.i", "main.txt"})
            ::unlink(at(name).utf8_string().c_str());
        if (c.make)
            c.make(m_root);
        ProjectFilesToKeep keep;
        // main.txt is listed for every case but exists only in the case that makes it. other.txt
        // is left out on purpose: a link to it is the one that must be accepted.
        for (const char* name : {"main.c", "util.c", "util.h", "notes.c", "main.txt"})
            keep.files.push_back(at(name));
        keep.projectFile = at("main.prj");
        CompilerDefinition d = definition(c.extension);
        // The bare name forces a lookup through searchPath. The first folder there does not hold
        // it, so the search has to go on to bin to learn which file the link must not reach.
        d.ExecutableFile = "cpp";
        keep.searchPath = "/nowhere:" + m_root + "/bin";
        std::vector<wxString> task;
        for (const char* name : c.task)
            task.push_back(at(name));
        // The old text proves that an accepted check clears the error, since it is then compared
        // with an empty string.
        wxString error = "stale";
        wxString expected = c.error;
        expected.Replace("$", m_root);
        EXPECT_EQ(CheckPreprocessedOutputs(d, task, keep, error), expected.empty());
        // An expected text that ends in a full stop, or is empty, must match whole; one cut short,
        // such as that for the link to the preprocessor, is compared only as a beginning.
        if (*c.error == 0 || wxString(c.error).EndsWith("."))
            EXPECT_EQ(error, expected);
        else
            EXPECT_TRUE(error.StartsWith(expected)) << error;
        EXPECT_EQ(read(at("main.c")), "main.c");
    }
}

TEST_F(PreprocessedOutputs, TheProjectsOwnKindsAreNoPreprocessedFileExtension)
{
    // The mixed cases show that upper and lower case are treated alike: .Qz is refused just as .qz
    // is.
    for (const char* own : {".c", ".C", ".cpp", ".CPP", ".cxx", ".h", ".H", ".hpp", ".hxx", ".qz", ".Qz", ".qzp", ".QZP"}) {
        EXPECT_TRUE(IsProjectFileExtension(own)) << own;
        EXPECT_EQ(PreprocessedExtensionProblem(definition(own)),
                  wxString::Format("The preprocessor output file extension \"%s\" of compiler 'cc' is that of the "
                                   "project's own files: the preprocessed files would replace them.",
                                   own));
    }
    // A valid extension starts with a dot, has something after it and holds no slash, which would
    // move the output to another folder.
    for (const char* bad : {"", ".", "i", "./x", ".a/b"})
        EXPECT_TRUE(PreprocessedExtensionProblem(definition(bad)).Contains("is not valid")) << bad;
    // The whole extension is compared, not its beginning: .c.i passes although .c is refused.
    for (const char* good : {".i", ".pre", ".txt", ".c.i", ".cc", ". "})
        EXPECT_EQ(PreprocessedExtensionProblem(definition(good)), "") << good;
}

TEST(Definitions, StoredLinesAreFoundWithTheirNumbersAndQuotedVisibly)
{
    const std::vector<DefinitionProblem> found = FindBadDefinitions("A=1\nBAD X=1\n\nGOOD \r\nF(x)=x\n1A");
    ASSERT_EQ(found.size(), 3u);
    EXPECT_EQ(found[0].line, 2u);
    EXPECT_EQ(found[0].text, "BAD X=1");
    EXPECT_EQ(found[1].line, 4u);
    EXPECT_EQ(QuotedLine(found[1].text), "\"GOOD \\r\"");
    EXPECT_EQ(found[2].line, 6u);
    EXPECT_TRUE(FindBadDefinitions("").empty());
    // Tab, quote and backslash get their usual escapes and the other control character a
    // hexadecimal one, so nothing invisible reaches the user.
    EXPECT_EQ(QuotedLine("a\tb\x01\"\\"), "\"a\\tb\\x01\\\"\\\\\"");
}

// ---- files set aside ---------------------------------------------------------------

TEST_F(PreprocessedOutputs, AFileSetAsideGoesOnlyOnceItsNewFileIsThere)
{
    write(at("main.i"), "old");
    const ino_t old = inode(at("main.i"));
    // The function supplies the tail of the kept name. A fixed one makes the name predictable:
    // main.i becomes main.i.qzgui-kept-t1.
    SetAsideFiles files([] { return std::string("t1"); });
    wxString reason;
    ASSERT_TRUE(files.SetAside(at("main.i"), reason)) << reason;
    EXPECT_FALSE(exists(at("main.i")));
    EXPECT_EQ(files.KeptName(at("main.i")), at("main.i.qzgui-kept-t1"));
    EXPECT_EQ(read(at("main.i.qzgui-kept-t1")), "old");
    // The same inode means the file was renamed, not copied, so links and attributes stay with it.
    EXPECT_EQ(inode(at("main.i.qzgui-kept-t1")), old);
    // Nothing there: nothing to set aside.
    ASSERT_TRUE(files.SetAside(at("none.i"), reason));
    // A missing file counts as success, so callers tell the two outcomes apart by the empty kept
    // name.
    EXPECT_EQ(files.KeptName(at("none.i")), "");
    write(at("main.i"), "new");
    // An empty text means success: the kept file is gone, the new one is untouched and the object
    // no longer holds an entry.
    EXPECT_EQ(files.Discard(at("main.i")), "");
    EXPECT_EQ(names(), std::vector<wxString>{"main.i"});
    EXPECT_EQ(read(at("main.i")), "new");
    EXPECT_TRUE(files.empty());
}

TEST_F(PreprocessedOutputs, WhatIsLeftGoesBackUnderItsNameWithoutReplacingAnything)
{
    write(at("a.i"), "a");
    write(at("b.i"), "b");
    ASSERT_EQ(::symlink("target", at("c.i").utf8_string().c_str()), 0);
    write(at("target"), "the link's target");
    const ino_t a = inode(at("a.i")), b = inode(at("b.i"));
    wxString reason;
    {
        SetAsideFiles files;
        for (const char* name : {"a.i", "b.i", "c.i"})
            ASSERT_TRUE(files.SetAside(at(name), reason)) << name << reason;
        // Three kept files and the link's target.
        EXPECT_EQ(names().size(), 4u);
        // Another program writes b.i meanwhile: both are kept.
        write(at("b.i"), "another writer");
        const wxString keptB = files.KeptName(at("b.i"));
        // Only a file that could not go back gets a note: a.i and c.i return silently, while b.i
        // finds its name taken.
        const std::vector<wxString> notes = files.PutBackAll();
        ASSERT_EQ(notes.size(), 1u);
        EXPECT_EQ(notes[0], "The file that was at " + at("b.i") + " is kept as " + keptB + ": " + at("b.i")
                                + " was written meanwhile.");
        EXPECT_EQ(read(keptB), "b");
        EXPECT_EQ(inode(keptB), b);
        // The entry for b.i is dropped as well, so the destructor does not try it again.
        EXPECT_TRUE(files.empty());
    }
    EXPECT_EQ(inode(at("a.i")), a);
    EXPECT_EQ(read(at("b.i")), "another writer");
    char link[64] = {};
    // readlink succeeds only on a link, so this shows that c.i itself was moved and not what it
    // points to. It writes no terminating zero; the zeroed array and the size less one provide it.
    ASSERT_GT(::readlink(at("c.i").utf8_string().c_str(), link, sizeof link - 1), 0);
    EXPECT_STREQ(link, "target");
    EXPECT_EQ(read(at("target")), "the link's target");

    // The object's end puts back what it still holds.
    {
        SetAsideFiles files;
        ASSERT_TRUE(files.SetAside(at("a.i"), reason));
        EXPECT_FALSE(exists(at("a.i")));
    }
    EXPECT_EQ(inode(at("a.i")), a);
}

TEST_F(PreprocessedOutputs, ANameTakenIsNeverReplaced)
{
    write(at("main.i"), "old");
    write(at("main.i.qzgui-kept-x"), "someone else's");
    write(at("main.i.qzgui-kept-y"), "someone else's too");
    std::vector<std::string> tails{"x", "y", "z"};
    std::size_t next = 0;
    // The index stops at the last tail, so further calls would repeat z instead of running past
    // the end. Here x and y are taken and the third try succeeds.
    SetAsideFiles files([&] { return tails[std::min(next++, tails.size() - 1)]; });
    wxString reason;
    ASSERT_TRUE(files.SetAside(at("main.i"), reason)) << reason;
    EXPECT_EQ(files.KeptName(at("main.i")), at("main.i.qzgui-kept-z"));
    EXPECT_EQ(read(at("main.i.qzgui-kept-x")), "someone else's");
    EXPECT_EQ(read(at("main.i.qzgui-kept-y")), "someone else's too");
    EXPECT_EQ(read(at("main.i.qzgui-kept-z")), "old");

    // Every name taken: the file stays where it is.
    write(at("b.i"), "b");
    write(at("b.i.qzgui-kept-x"), "taken");
    // This function never offers a new tail, so SetAside must give up after some tries instead of
    // looping for ever.
    SetAsideFiles stuck([] { return std::string("x"); });
    EXPECT_FALSE(stuck.SetAside(at("b.i"), reason));
    EXPECT_EQ(reason, "File exists");
    EXPECT_EQ(read(at("b.i")), "b");
    // A folder is not set aside.
    ASSERT_TRUE(wxMkdir(at("d.i"), 0700));
    EXPECT_FALSE(stuck.SetAside(at("d.i"), reason));
    EXPECT_EQ(reason, "it is a folder");
    // The first object has held main.i all along; it goes back without a note because its name is
    // still free.
    EXPECT_TRUE(files.PutBackAll().empty());
    EXPECT_EQ(read(at("main.i")), "old");
}

// Another file under the name a file was set aside with is not the user's:
// it is neither removed nor moved.
TEST_F(PreprocessedOutputs, AKeptNameThatHoldsAnotherFileIsLeftAlone)
{
    for (bool discard : {true, false}) {
        SCOPED_TRACE(discard ? "discard" : "put back");
        write(at("main.i"), "old");
        SetAsideFiles files([] { return std::string("k"); });
        wxString reason;
        ASSERT_TRUE(files.SetAside(at("main.i"), reason));
        const wxString kept = files.KeptName(at("main.i"));
        // Someone replaces the kept file by their own.
        ASSERT_EQ(::unlink(kept.utf8_string().c_str()), 0);
        // After the unlink this creates a new file. Writing over the old one would have kept its
        // inode, and it would still pass for the file set aside.
        write(kept, "theirs");
        if (discard) {
            write(at("main.i"), "new");
            EXPECT_EQ(files.Discard(at("main.i")),
                      kept + " is not removed: it is no longer the file that was at " + at("main.i") + ".");
            EXPECT_EQ(read(at("main.i")), "new");
        } else {
            const std::vector<wxString> notes = files.PutBackAll();
            ASSERT_EQ(notes.size(), 1u);
            EXPECT_EQ(notes[0], "The file that was at " + at("main.i") + " cannot be put back: " + kept
                                    + " is no longer that file.");
            // The name stays empty: putting the stranger's file there would pass it off as the
            // user's.
            EXPECT_FALSE(exists(at("main.i")));
        }
        EXPECT_EQ(read(kept), "theirs");
        ::unlink(kept.utf8_string().c_str());
        ::unlink(at("main.i").utf8_string().c_str());
    }
}

// Where no descriptor is left to hold a file set aside, its status tells a
// new file under its other name apart (here the new file even gets the old
// one's number).
TEST_F(PreprocessedOutputs, WithoutADescriptorTheStatusTellsAnotherFileApart)
{
    write(at("main.i"), "old");
    // The lowered limit must not reach the test process, so the work is done in a child. It leaves
    // through _exit with a number that tells which step failed, and so never runs the fixture's
    // TearDown on the shared folder.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        struct rlimit limit;
        ::getrlimit(RLIMIT_NOFILE, &limit);
        // A small soft limit lets the loop below fill the descriptor table quickly.
        limit.rlim_cur = 64;
        ::setrlimit(RLIMIT_NOFILE, &limit);
        int last = -1;
        for (int fd; (fd = ::open("/dev/null", O_RDONLY)) >= 0;)
            last = fd;
        // Any other error would mean that the table is not full and the test would prove nothing.
        if (errno != EMFILE || last < 0)
            ::_exit(10);
        SetAsideFiles files([] { return std::string("n"); });
        wxString reason;
        if (!files.SetAside(at("main.i"), reason))
            ::_exit(11);
        const wxString kept = files.KeptName(at("main.i"));
        // With no descriptor open on it, removing the last name frees the inode, and its number
        // can be given to the next file.
        if (::unlink(kept.utf8_string().c_str()) != 0)
            ::_exit(12);
        ::close(last);  // one for the other program's write
        write(kept, "someone else's");
        // write ignores stream errors, so reading back makes sure that the other file really
        // exists.
        if (read(kept) != "someone else's")
            ::_exit(14);
        const std::vector<wxString> notes = files.PutBackAll();
        ::_exit(notes.size() == 1 && notes[0].Contains("is no longer that file") ? 0 : 13);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    // The old file is gone for good, so nothing may appear under its name.
    EXPECT_FALSE(exists(at("main.i")));
    EXPECT_EQ(read(at("main.i.qzgui-kept-n")), "someone else's");
}

// A cut at any step (the program killed) leaves the file under one of its
// names, whole.
TEST_F(PreprocessedOutputs, ACutLeavesTheFileUnderOneOfItsNames)
{
    write(at("main.i"), "the user's bytes");
    const ino_t before = inode(at("main.i"));
    // Step 0 ends before anything is done, step 1 after the file is set aside, and step 2 after it
    // is put back.
    for (int step = 0; step < 3; ++step) {
        SCOPED_TRACE(step);
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            SetAsideFiles files([] { return std::string("cut"); });
            wxString reason;
            if (step >= 1 && !files.SetAside(at("main.i"), reason))
                ::_exit(2);
            if (step >= 2)
                files.PutBackAll();
            ::_exit(0);  // no destructor runs: the cut
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
        // Only step 1 ends with the file under its kept name.
        const wxString name = step == 1 ? at("main.i.qzgui-kept-cut") : at("main.i");
        EXPECT_EQ(read(name), "the user's bytes");
        EXPECT_EQ(inode(name), before);
        EXPECT_EQ(names().size(), 1u);
        if (step == 1) {
            // Gives the file its own name again, since step 2 starts from there.
            ASSERT_EQ(::rename(name.utf8_string().c_str(), at("main.i").utf8_string().c_str()), 0);
        }
    }
}

// Another user, who may not change the folder: nothing is set aside and the
// file is untouched.
TEST_F(PreprocessedOutputs, AnotherUserCannotSetAsideAFileOfAFolderNotTheirs)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to run a child as another user";
    write(at("main.i"), "root's");
    // Others may enter and read the folder but not change it. Renaming needs write permission on
    // the folder, not on the file, so this is what stops the child. The call sets the mode
    // exactly, whatever the umask left.
    ASSERT_EQ(::chmod(m_root.utf8_string().c_str(), 0755), 0);
    // The child's memory is its own after the fork, so the reason comes back through a pipe.
    int pipe[2];
    ASSERT_EQ(::pipe(pipe), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::close(pipe[0]);
        // The group goes first: once the user is no longer root, the process may not change its
        // group.
        if (::setgid(65534) != 0 || ::setuid(65534) != 0)
            ::_exit(3);
        SetAsideFiles files;
        wxString reason;
        const bool ok = files.SetAside(at("main.i"), reason);
        const std::string text = reason.utf8_string();
        (void)!::write(pipe[1], text.data(), text.size());
        ::_exit(ok ? 1 : 0);
    }
    ::close(pipe[1]);
    // Zeroed and read with one byte spare, so the text always ends in a zero. The parent has
    // closed its own writing end, so a child that dies without writing gives an end of file
    // instead of a wait without end.
    char buffer[256] = {};
    (void)!::read(pipe[0], buffer, sizeof buffer - 1);
    ::close(pipe[0]);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    // 1 would mean that the file was set aside after all, 3 that the change of user failed.
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_STREQ(buffer, "Permission denied");
    EXPECT_EQ(read(at("main.i")), "root's");
    EXPECT_EQ(names(), std::vector<wxString>{"main.i"});
}

}  // namespace
