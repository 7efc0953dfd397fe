// The project manager: its state, the project-file life cycle in a real
// folder, configurations, batch builds, option setters and the debug texts.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <string>
#include <tuple>

#include "project_fixture.hpp"
#include "projectmanager_fixture.hpp"
#include "model/ProjectManagerFaults.hpp"
#include "os/SafeReplace.hpp"

using namespace qztest;
using qztest::widen;

namespace {

// The project stored in the file, read without the manager: its paths are
// the file's own (project-relative).
_eHndl<ProjectData> storedProject(const std::string& file) {
    // openProject would make the paths absolute and drop a stored changed flag, so the raw bytes
    // are loaded here and the root is taken as a project.
    const auto bytes = qztest::readAll(file);
    _eBytes b;
    for (unsigned char c : bytes) b.append(c);
    return asProject(loadRoot(b));
}

// Counterpart of storedProject: stores a root object straight into a file, which lets tests plant
// contents of their choice, such as a set changed flag, a root of another type or a doubled
// configuration name.
void writeRoot(const std::string& file, const _eAnyBase& root) {
    const _eBytes b = storeRoot(root);
    std::string bytes;
    for (int i = 0; i < b.size(); ++i) bytes.push_back(static_cast<char>(b.at(i)));
    qztest::writeAll(file, bytes);
}

TEST(ProjectManagerState, NewManager) {
    ProjectManager pm;
    EXPECT_FALSE(pm.isProjectOpen());
    EXPECT_FALSE(pm.isJqxProject());
    EXPECT_FALSE(pm.isProjectChanged());
    EXPECT_EQ(wide(pm.projectDirectory()), L"");
    EXPECT_EQ(wide(pm.getProjectFilePath()), L"");
    EXPECT_TRUE(pm.projectFileChangedOnDisk(testEnvironment()));
    const auto s = pm.getSessionData();
    EXPECT_FALSE(s->importAllClasses);
    EXPECT_EQ(wide(s->xmlInputPath), L"");
    EXPECT_EQ(wide(s->outputFileName), L"");
    EXPECT_FALSE(s->oneFilePerClass);
    EXPECT_EQ(wide(pm.dumpProjectManager()), L"(project not open)");
    // The result starts as Success so that the error has to be written by the call. Tests that
    // expect success start from an error value for the same reason.
    PmResult::_eEnum r = PmResult::Success;
    pm.reopenProject(testEnvironment(), r);
    EXPECT_EQ(r, PmResult::FileGeneralError);
    pm.saveProject(testEnvironment(), r);
    EXPECT_EQ(r, PmResult::FileGeneralError);
    // Save as needs an open project too, and must fail before it touches the given path.
    pm.saveProjectAs(S(L"/tmp/never-written.qzp"), testEnvironment(), r);
    EXPECT_EQ(r, PmResult::FileGeneralError);
    EXPECT_FALSE(std::filesystem::exists("/tmp/never-written.qzp"));
}

TEST(ProjectManagerState, VersionText) {
    ProjectManager pm;
    // The flag adds the third part of the version: 6.10.01 with it, 6.10 without.
    EXPECT_EQ(wide(pm.versionText(true, testEnvironment())), L"6.10.01");
    EXPECT_EQ(wide(pm.versionText(false, testEnvironment())), L"6.10");
}

TEST(ProjectManagerState, NewManagersShareDefaultsUntilOneChanges) {
    ProjectManager a, b;
    // Comparing pointers shows that both managers hold the very same default records, not merely
    // equal ones.
    EXPECT_EQ(a.taskDetails().get(), b.taskDetails().get());
    EXPECT_EQ(a.getSessionData().get(), b.getSessionData().get());
    EXPECT_TRUE(a == b);
    auto& slot = a.sessionDataSlot();
    // The slot is a handle to a shared record, so it must be made unique before writing through
    // it; otherwise the reset would also change b and the default that later managers start from.
    slot.makeUnique();
    slot->resetForProject(S(L"/p/"));
    EXPECT_NE(a.getSessionData().get(), b.getSessionData().get());
    EXPECT_FALSE(b.getSessionData()->importAllClasses);
    EXPECT_EQ(wide(b.getSessionData()->xmlInputPath), L"");
    EXPECT_FALSE(a == b);
    // A third manager still starts from the untouched default.
    ProjectManager c;
    EXPECT_EQ(c.getSessionData().get(), b.getSessionData().get());
}

TEST(ProjectManagerState, SessionDataEquality) {
    SessionPersistantData a, b;
    EXPECT_TRUE(a.equals(&b));
    b.resetForProject(S(L"/p/"));
    EXPECT_FALSE(a.equals(&b));
    const _eHndl<SessionPersistantData> c(static_cast<SessionPersistantData*>(b.clone()));
    EXPECT_TRUE(c->equals(&b));
    // The clone shares the root node of the text instead of copying its characters.
    EXPECT_EQ(c->xmlInputPath.rootNode(), b.xmlInputPath.rootNode());
    EXPECT_FALSE(a.equals(nullptr));
    EXPECT_EQ(wide(a.toString()), L"No output string defined for this class");
}

// ---- the life cycle in a folder --------------------------------------------------------------

class ProjectManagerFiles : public ManagerTest {};

// A new project is written to its file and the file's status is recorded, so it is open, unchanged
// and in step with the disk without a separate save. The session data is reset for the project's
// folder at the same time.
TEST_F(ProjectManagerFiles, NewProjectIsWrittenAtOnce) {
    ProjectManager pm;
    create(pm, "a.qzp", true);
    EXPECT_TRUE(std::filesystem::exists(path("a.qzp")));
    EXPECT_TRUE(pm.isProjectOpen());
    EXPECT_TRUE(pm.isJqxProject());
    EXPECT_FALSE(pm.isProjectChanged());
    EXPECT_FALSE(pm.projectFileChangedOnDisk(env));
    EXPECT_EQ(wide(pm.getProjectFilePath()), widen(path("a.qzp")));
    EXPECT_EQ(wide(pm.projectDirectory()), widen(dir + "/"));
    const auto s = pm.getSessionData();
    EXPECT_TRUE(s->importAllClasses);
    EXPECT_EQ(wide(s->xmlInputPath), widen(dir + "/"));
    EXPECT_EQ(wide(s->outputFileName), L"ImportedFromXML.qz");
    EXPECT_TRUE(s->oneFilePerClass);
    EXPECT_EQ(listing(), (std::set<std::string>{"a.qzp"}));

    // The file opens as the same kind of project.
    ProjectManager other;
    PmResult::_eEnum r = PmResult::FileWriteError;
    other.openProject(R(path("a.qzp")), env, r);
    EXPECT_EQ(r, PmResult::Success);
    EXPECT_TRUE(other.isJqxProject());
    EXPECT_TRUE(other.getRegisteredConfigs() == pm.getRegisteredConfigs());
}

TEST_F(ProjectManagerFiles, SaveAndReopenKeepPathsAbsoluteInMemoryOnly) {
    ProjectManager pm;
    create(pm, "p.qzp");
    const std::wstring d = widen(dir);
    // One file lies below the project folder and one outside it, to see both kinds through a save
    // and a reopening.
    pm.addFileToProject(R(d + L"/src/a.qz"));
    pm.addFileToProject(R(std::wstring(L"/elsewhere/b.qz")));
    bool changed = false;
    // The list of folders is a single text with one folder per line, so the conversion has to
    // reach both lines: d/inc and d/lib become ./inc and ./lib.
    pm.setOptionString(OptionId::IncludeDirs, OptionType::All, R(d + L"/inc\n" + d + L"/lib"), nullptr, changed);
    EXPECT_TRUE(changed);
    EXPECT_TRUE(pm.isProjectChanged());
    // The flag goes into the file as it stands in memory: a stored changed
    // flag must be dropped on opening.
    PmResult::_eEnum r = PmResult::FileWriteError;
    pm.saveProject(env, r);
    ASSERT_EQ(r, PmResult::Success);
    EXPECT_FALSE(pm.isProjectChanged());
    EXPECT_FALSE(pm.projectFileChangedOnDisk(env));

    // In memory: absolute.
    EXPECT_EQ(wide(pm.getProjectFileNames().at(1)), d + L"/src/a.qz");
    EXPECT_EQ(wide(pm.getIncludeDirs()), d + L"/inc\n" + d + L"/lib");
    // In the file: project-relative.
    const auto stored = storedProject(path("p.qzp"));
    ASSERT_TRUE(stored);
    const auto names = stored->projectFiles->names();
    ASSERT_EQ(names.size(), 2);
    // The order changes with the text: "./src/a.qz" sorts before "/elsewhere/b.qz" because '.'
    // (0x2E) comes before '/' (0x2F), while in memory the same file is second.
    EXPECT_EQ(wide(names.at(0)), L"./src/a.qz");
    EXPECT_EQ(wide(stored->getOptionValue(OptionId::IncludeDirs)), L"./inc\n./lib");

    // Reopened: absolute again.  (A new project's default path options
    // only become absolute on its first reading, so compare from there.)
    pm.reopenProject(env, r);
    EXPECT_EQ(r, PmResult::Success);
    EXPECT_TRUE(pm.isProjectOpen());
    EXPECT_EQ(wide(pm.getIncludeDirs()), d + L"/inc\n" + d + L"/lib");
    EXPECT_EQ(wide(pm.getOptionValue(OptionId::SetTargetPath)), d + L"/Generated");
    // The handle keeps this record alive after reopenProject replaces the manager's own, so the
    // two can be compared by value.
    const _eHndl<ProjectData> before = pm.project();
    pm.saveProject(env, r);
    ASSERT_EQ(r, PmResult::Success);
    EXPECT_EQ(wide(storedProject(path("p.qzp"))->getOptionValue(OptionId::SetTargetPath)), L"./Generated");
    pm.reopenProject(env, r);
    EXPECT_EQ(r, PmResult::Success);
    EXPECT_TRUE(pm.project()->equals(before.get()));
    EXPECT_EQ(pm.indexOfProjectFile(R(d + L"/src/a.qz")), 1);
    EXPECT_EQ(pm.indexOfProjectFile(R(std::wstring(L"/elsewhere/b.qz"))), 0);
    // A file that is not in the project gives the number of files, here 2, and not a negative
    // index.
    EXPECT_EQ(pm.indexOfProjectFile(S(L"/nope")), 2);
}

TEST_F(ProjectManagerFiles, StoredChangedFlagIsDropped) {
    _eHndl<ProjectData> p(new ProjectData(false));
    // Set directly in the record so that the flag is stored as true. Opening must not take it
    // over, as nothing has been edited since the project was read.
    p->bProjectChanged = true;
    writeRoot(path("c.qzp"), *p);
    ProjectManager pm;
    PmResult::_eEnum r = PmResult::FileWriteError;
    pm.openProject(R(path("c.qzp")), env, r);
    EXPECT_EQ(r, PmResult::Success);
    EXPECT_FALSE(pm.isProjectChanged());
}

TEST_F(ProjectManagerFiles, FailedOpensKeepThePreviousProject) {
    // A stream of the current format with the system version patched to 3.
    {
        const _eBytes b = storeRoot(ProjectData(false));
        std::string bytes;
        for (int i = 0; i < b.size(); ++i) bytes.push_back(static_cast<char>(b.at(i)));
        // The version stands here as 0 and 2. If the layout moved, the test would stop at these
        // checks rather than patch something else and fail for another reason.
        ASSERT_EQ(bytes[10], 0);
        ASSERT_EQ(bytes[11], 2);
        bytes[11] = 3;
        qztest::writeAll(path("newer.qzp"), bytes);
    }
    qztest::writeAll(path("garbage.qzp"), "This is not a project file at all, not even close.\n");
    // A well-formed stream whose root object is not a project: it loads, but is refused as the
    // wrong type.
    writeRoot(path("fileset.qzp"), ProjectFileSet());
    {
        _eHndl<ProjectData> p(new ProjectData(false));
        p->registeredConfigs = _eSeq<_eSeq<wchar_t>>();
        p->registeredConfigs.append(S(L"Twice"));
        p->registeredConfigs.append(S(L"Twice"));
        // Spreads the options over two configurations to match the two registered names, which
        // leaves the repeated name as the thing to refuse.
        for (int i = 0; i < p->globalOptions.size(); ++i) {
            const auto d = p->globalOptions.pairAt(i);
            p->globalOptions.put(d.first, d.second->spreadFirst(2));
        }
        writeRoot(path("twice.qzp"), *p);
    }
    qztest::writeAll(path("empty.qzp"), "");
    ASSERT_EQ(::mkdir(path("folder.qzp").c_str(), 0755), 0);

    const struct {
        const char* file;
        PmResult::_eEnum expected;
    } cases[] = {
        {"missing.qzp", PmResult::FileGeneralError},
        {"garbage.qzp", PmResult::FileReadError},
        {"empty.qzp", PmResult::FileReadError},
        {"fileset.qzp", PmResult::FileInvalidError},
        {"newer.qzp", PmResult::FileNotDeserializable},
        {"twice.qzp", PmResult::FileReadError},
        {"folder.qzp", PmResult::FileGeneralError},  // a folder: refused when it is opened
        {".", PmResult::FileGeneralError},        // names a folder as one: refused before it is opened
    };
    ProjectManager pm;
    create(pm, "good.qzp", true);
    // This file is left unsaved, so the project in memory differs from good.qzp. Keeping it
    // through the failed opens and losing it on reopening are then both visible.
    pm.addFileToProject(S(L"/x/y.qz"));
    // The copy shares its records with pm at this point, and the loop compares against it after
    // each failure.
    const ProjectManager before = pm;
    for (const auto& c : cases) {
        PmResult::_eEnum r = PmResult::Success;
        pm.openProject(R(path(c.file)), env, r);
        EXPECT_EQ(r, c.expected) << c.file;
        EXPECT_TRUE(isErrorResult(r));
        // A failed open leaves the project closed, yet its path, kind, data and session record
        // stay as they were. The kept path is what reopenProject needs to bring it back.
        EXPECT_FALSE(pm.isProjectOpen()) << c.file;
        EXPECT_EQ(wide(pm.getProjectFilePath()), widen(path("good.qzp")));
        EXPECT_TRUE(pm.isJqxProject());
        EXPECT_TRUE(pm.project()->equals(before.project().get()));
        // The same pointer, so the session record was neither replaced nor copied.
        EXPECT_EQ(pm.getSessionData().get(), before.getSessionData().get());
    }
    // Reopening brings the last project back from its file.
    PmResult::_eEnum r = PmResult::FileWriteError;
    pm.reopenProject(env, r);
    EXPECT_EQ(r, PmResult::Success);
    EXPECT_TRUE(pm.isProjectOpen());
    // The unsaved /x/y.qz is gone, as good.qzp was written before it was added.
    EXPECT_EQ(pm.getProjectFileNames().size(), 0);
}

TEST_F(ProjectManagerFiles, SaveAsIntoAMissingFolderKeepsTheOldLocation) {
    ProjectManager pm;
    create(pm, "p.qzp");
    pm.addFileToProject(S(L"/x/y.qz"));
    PmResult::_eEnum r = PmResult::Success;
    // The folder no/such does not exist. The manager may take over the new path only once the
    // write has succeeded, otherwise the next plain save would go to a place that cannot be
    // written.
    pm.saveProjectAs(R(path("no/such/q.qzp")), env, r);
    EXPECT_EQ(r, PmResult::FileGeneralError);
    EXPECT_EQ(wide(pm.getProjectFilePath()), widen(path("p.qzp")));
    EXPECT_TRUE(pm.isProjectChanged());
    EXPECT_TRUE(pm.isProjectOpen());

    // A working save as moves the project and keeps the import settings.
    ASSERT_EQ(::mkdir(path("sub").c_str(), 0755), 0);
    auto& slot = pm.sessionDataSlot();
    slot.makeUnique();
    slot->outputFileName = S(L"mine.qz");
    // The dots are resolved before the path is kept, so sub/../sub/q.qzp is recorded as sub/q.qzp.
    pm.saveProjectAs(R(path("sub/../sub/q.qzp")), env, r);
    EXPECT_EQ(r, PmResult::Success);
    EXPECT_EQ(wide(pm.getProjectFilePath()), widen(path("sub/q.qzp")));
    EXPECT_EQ(wide(pm.projectDirectory()), widen(path("sub/")));
    EXPECT_FALSE(pm.isProjectChanged());
    EXPECT_EQ(wide(pm.getSessionData()->outputFileName), L"mine.qz");
    EXPECT_TRUE(std::filesystem::exists(path("sub/q.qzp")));
}

TEST_F(ProjectManagerFiles, NewWithAnUnusablePathWritesNothing) {
    // A part too long for the file system; a file already under the text as
    // given (relative to the working directory) is not taken for the project.
    const std::string name(300, 'n');
    ProjectManager pm;
    PmResult::_eEnum r = PmResult::Success;
    // At 300 characters the name passes the 255-byte limit for one name on common Linux file
    // systems. The path stays empty, since nothing was opened before and the failed call records
    // nothing.
    pm.newProject(R(name), false, env, r);
    EXPECT_EQ(r, PmResult::FileGeneralError);
    EXPECT_FALSE(pm.isProjectOpen());
    EXPECT_TRUE(listing().empty());
    EXPECT_EQ(wide(pm.getProjectFilePath()), L"");
}

TEST_F(ProjectManagerFiles, ChangedOnDisk) {
    ProjectManager pm;
    create(pm, "p.qzp");
    PmResult::_eEnum r = PmResult::FileWriteError;
    pm.saveProject(env, r);
    ASSERT_EQ(r, PmResult::Success);
    EXPECT_FALSE(pm.projectFileChangedOnDisk(env));
    // Reading it changes nothing.
    EXPECT_FALSE(qztest::readAll(path("p.qzp")).empty());
    ProjectManager reader;
    reader.openProject(R(path("p.qzp")), env, r);
    ASSERT_EQ(r, PmResult::Success);
    EXPECT_FALSE(pm.projectFileChangedOnDisk(env));
    EXPECT_FALSE(reader.projectFileChangedOnDisk(env));

    // Another size.
    {
        // Appending one byte changes the size, whatever the clock resolution does to the
        // modification time.
        std::ofstream out(path("p.qzp"), std::ios::app | std::ios::binary);
        out << "x";
    }
    EXPECT_TRUE(pm.projectFileChangedOnDisk(env));
    pm.saveProject(env, r);
    ASSERT_EQ(r, PmResult::Success);
    EXPECT_FALSE(pm.projectFileChangedOnDisk(env));

    // The same size, another modification time.
    const auto bytes = qztest::readAll(path("p.qzp"));
    struct stat st;
    ASSERT_EQ(::stat(path("p.qzp").c_str(), &st), 0);
    // utimensat takes the access time first and the modification time second; the access time is
    // passed back unchanged.
    struct timespec times[2] = {st.st_atim, st.st_mtim};
    times[1].tv_sec -= 3600;
    ASSERT_EQ(::utimensat(AT_FDCWD, path("p.qzp").c_str(), times, 0), 0);
    EXPECT_TRUE(pm.projectFileChangedOnDisk(env));
    // Saving records the status of the newly written file, so the next step starts from "not
    // changed" again.
    pm.saveProject(env, r);
    ASSERT_EQ(r, PmResult::Success);
    EXPECT_FALSE(pm.projectFileChangedOnDisk(env));

    // Deleted.
    ASSERT_EQ(std::remove(path("p.qzp").c_str()), 0);
    EXPECT_TRUE(pm.projectFileChangedOnDisk(env));
}

// What another program does to the open project's file, and what the next
// check makes of it: the bytes decide, not the time or the size.
TEST_F(ProjectManagerFiles, TheFileOnDiskIsJudgedByItsBytes) {
    using State = ProjectFileState;
    const std::string file = path("p.qzp");
    // Puts back both times from a status taken earlier. An ASSERT in a lambda leaves only the
    // lambda, not the test.
    const auto setTimes = [&](const struct stat& st) {
        struct timespec times[2] = {st.st_atim, st.st_mtim};
        ASSERT_EQ(::utimensat(AT_FDCWD, file.c_str(), times, 0), 0);
    };
    // act plays the other program; first and second are the answers of two checks with nothing
    // done in between, which shows whether the first check settles the matter.
    struct Case {
        const char* name;
        std::function<void()> act;
        State::_eEnum first, second;  // two checks in a row
    };
    const Case cases[] = {
        {"nothing", [] {}, State::unchanged, State::unchanged},
        {"read by another manager",
         [&] {
             ProjectManager other;
             PmResult::_eEnum r = PmResult::Success;
             other.openProject(R(file), env, r);
         },
         State::unchanged, State::unchanged},
        {"touched",
         [&] {
             struct stat st;
             ASSERT_EQ(::stat(file.c_str(), &st), 0);
             // An hour older but with the same bytes: the check finds the contents equal and takes
             // over the new status.
             st.st_mtim.tv_sec -= 3600;
             setTimes(st);
         },
         State::unchanged, State::unchanged},
        {"saved by another manager",
         [&] {
             ProjectManager other;
             PmResult::_eEnum r = PmResult::Success;
             other.openProject(R(file), env, r);
             ASSERT_EQ(r, PmResult::Success);
             // The added name makes the stored bytes differ, and the second check has to report
             // that change again.
             other.addFileToProject(R(path("late.qz")));
             other.saveProject(env, r);
             ASSERT_EQ(r, PmResult::Success);
         },
         State::changed, State::changed},
        {"other bytes, same size and time",
         [&] {
             struct stat st;
             ASSERT_EQ(::stat(file.c_str(), &st), 0);
             std::string bytes = qztest::readText(file);
             // Flipping the lowest bit of the last byte gives different contents of the same
             // length. With the times put back, size and modification time tell nothing.
             bytes.back() = static_cast<char>(bytes.back() ^ 1);
             qztest::writeAll(file, bytes);
             setTimes(st);
             ASSERT_EQ(::stat(file.c_str(), &st), 0);
             ASSERT_EQ(st.st_size, static_cast<off_t>(bytes.size()));
         },
         State::changed, State::changed},
        {"deleted", [&] { ASSERT_EQ(std::remove(file.c_str()), 0); }, State::deleted, State::unchanged},
        {"a FIFO in its place",
         [&] {
             // Opening a FIFO for reading normally waits for a writer, so a check that opened it
             // like a plain file would hang here.
             ASSERT_EQ(std::remove(file.c_str()), 0);
             ASSERT_EQ(::mkfifo(file.c_str(), 0600), 0);
         },
         State::changed, State::changed},
    };
    // One manager goes through the cases in turn, so each round has to end with the file written
    // and its status recorded again.
    ProjectManager pm;
    create(pm, "p.qzp");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.act();
        EXPECT_EQ(pm.checkProjectFile(env), c.first);
        // Deletion is reported once: the second check answers unchanged, while the project's
        // changed flag keeps the fact that it needs writing.
        EXPECT_EQ(pm.checkProjectFile(env), c.second);
        // A file taken as unchanged counts as read again.
        if (c.first == State::unchanged) {
            EXPECT_FALSE(pm.projectFileChangedOnDisk(env));
        }
        // Until it is written again, a project whose file is gone counts as
        // changed.
        EXPECT_EQ(pm.isProjectChanged(), c.first == State::deleted);
        // Clears away whatever the case left, including the FIFO, so that the save writes a new
        // file. The result is ignored because the deleted case has no file.
        std::remove(file.c_str());
        PmResult::_eEnum r = PmResult::FileWriteError;
        pm.saveProject(env, r);
        ASSERT_EQ(r, PmResult::Success);
        EXPECT_FALSE(pm.isProjectChanged());
        EXPECT_EQ(pm.checkProjectFile(env), State::unchanged);
    }
}

TEST_F(ProjectManagerFiles, AChangeKeptOverIsToldApartUntilTheNextWrite) {
    using State = ProjectFileState;
    ProjectManager pm;
    create(pm, "p.qzp");
    // Edits the file through a second manager, on top of what is on disk: after both calls it
    // lists one.qz and two.qz.
    const auto change = [&](const char* name) {
        ProjectManager other;
        PmResult::_eEnum r = PmResult::Success;
        other.openProject(R(path("p.qzp")), env, r);
        other.addFileToProject(R(path(name)));
        other.saveProject(env, r);
        ASSERT_EQ(r, PmResult::Success);
    };
    change("one.qz");
    ASSERT_EQ(pm.checkProjectFile(env), State::changed);
    // Marks the file's present contents as known and overruled; a later, different change is
    // reported as changed again.
    pm.keepProjectOverDisk(env);
    EXPECT_EQ(pm.checkProjectFile(env), State::changedKept);
    change("two.qz");
    EXPECT_EQ(pm.checkProjectFile(env), State::changed);
    // Reopening takes the file as it is now.
    PmResult::_eEnum r = PmResult::FileWriteError;
    pm.reopenProject(env, r);
    ASSERT_EQ(r, PmResult::Success);
    EXPECT_EQ(pm.getProjectFileNames().size(), 2);
    EXPECT_EQ(pm.checkProjectFile(env), State::unchanged);
    // Save as records the new file.
    pm.saveProjectAs(R(path("q.qzp")), env, r);
    ASSERT_EQ(r, PmResult::Success);
    EXPECT_EQ(pm.checkProjectFile(env), State::unchanged);
}

// What a save records as the manager's own is the file it wrote: another
// program that rewrites the project file the moment the replacement has put
// it in place (in place or by a rename, keeping its size) is another
// program's change for the next check, for save, save as and new.
TEST_F(ProjectManagerFiles, AChangeRightAfterASaveIsAnotherProgramsChange) {
    using State = ProjectFileState;
    // Save, save as and new, each overwritten in place and by a rename, make six rounds.
    enum Road { save, saveAs, newProject };
    for (Road road : {save, saveAs, newProject}) {
        for (bool renamed : {false, true}) {
            SCOPED_TRACE(std::string(road == save ? "save" : road == saveAs ? "save as" : "new") +
                         (renamed ? ", renamed over" : ", rewritten in place"));
            ProjectManager pm;
            create(pm, "p.qzp");
            pm.addFileToProject(R(path("x.qz")));
            const std::string file = path(road == save ? "p.qzp" : road == saveAs ? "q.qzp" : "n.qzp");
            bool answered = false;
            std::string theirs;
            // The hook runs during the write and captures this round's variables by reference, so
            // clear() has to come before they go out of scope.
            qzrt::FileFaults::atStep([&](qzrt::ReplaceStep::_eEnum step) {
                // At syncFolder the new file already stands under its final name. The flag lets
                // the other program act once.
                if (step != qzrt::ReplaceStep::syncFolder || answered) return;
                answered = true;
                theirs = qztest::readText(file);
                theirs.back() = static_cast<char>(theirs.back() ^ 1);
                if (renamed) {
                    // The rename puts a different file under the name, while the branch below
                    // rewrites the same one.
                    qztest::writeAll(file + ".new", theirs);
                    ASSERT_EQ(std::rename((file + ".new").c_str(), file.c_str()), 0);
                } else {
                    qztest::writeAll(file, theirs);
                }
            });
            PmResult::_eEnum r = PmResult::FileWriteError;
            if (road == save) pm.saveProject(env, r);
            if (road == saveAs) pm.saveProjectAs(R(file), env, r);
            if (road == newProject) pm.newProject(R(file), false, env, r);
            qzrt::FileFaults::clear();
            ASSERT_EQ(r, PmResult::Success);
            ASSERT_TRUE(answered);
            // Confirms that the other program's bytes are what is on disk, so the following checks
            // judge them and not the manager's own.
            ASSERT_EQ(qztest::readText(file), theirs);
            EXPECT_EQ(pm.checkProjectFile(env), State::changed);
            // Asking again must not settle the change by itself; here that takes
            // keepProjectOverDisk.
            EXPECT_EQ(pm.checkProjectFile(env), State::changed);
            // Kept over, then left alone: no second read tells otherwise.
            pm.keepProjectOverDisk(env);
            EXPECT_EQ(pm.checkProjectFile(env), State::changedKept);
            EXPECT_EQ(qztest::readText(file), theirs);
        }
    }
}

// A save that wrote the file but cannot read its status afterwards fails
// with the cause, and knows the file holds its own bytes.
TEST_F(ProjectManagerFiles, AFailedStatusAfterASaveNamesItsCause) {
    ProjectManager pm;
    create(pm, "p.qzp");
    pm.addFileToProject(R(path("x.qz")));
    // Makes reading the status fail with EACCES after the file has been written. The second save
    // below succeeds without anything being reset, so the failure applies once.
    projectFaults::failStatAfterSave(EACCES);
    PmResult::_eEnum r = PmResult::Success;
    pm.saveProject(env, r);
    EXPECT_EQ(r, PmResult::FileGeneralError);
    EXPECT_EQ(pm.lastWriteError(), EACCES);
    EXPECT_TRUE(pm.lastSaveWrittenUnchecked());
    EXPECT_TRUE(pm.isProjectChanged());
    // The file does hold the new contents, though the save reported an error and the project still
    // counts as changed.
    EXPECT_EQ(storedProject(path("p.qzp"))->projectFiles->names().size(), 1);
    EXPECT_EQ(pm.checkProjectFile(env), ProjectFileState::unchanged);
    // A save that works clears both the error number and the unchecked mark.
    pm.saveProject(env, r);
    EXPECT_EQ(r, PmResult::Success);
    EXPECT_EQ(pm.lastWriteError(), 0);
    EXPECT_FALSE(pm.lastSaveWrittenUnchecked());
}

TEST_F(ProjectManagerFiles, AnEnvironmentOfTheCallersOwn) {
    // Not held by any handle: the file streams must not take it over.
    Environment local(L"/usr/bin/qzgui-test");
    ProjectManager pm;
    PmResult::_eEnum r = PmResult::FileWriteError;
    pm.newProject(R(path("p.qzp")), false, local, r);
    ASSERT_EQ(r, PmResult::Success);
    pm.addFileToProject(R(dir + "/a.qz"));
    pm.saveProject(local, r);
    EXPECT_EQ(r, PmResult::Success);
    pm.reopenProject(local, r);
    EXPECT_EQ(r, PmResult::Success);
    EXPECT_EQ(pm.getProjectFileNames().size(), 1);
    // A count left above zero would mean that something still refers to this stack object, which
    // ends with the test.
    EXPECT_EQ(local.count(), 0);
}

TEST_F(ProjectManagerFiles, CloseKeepsThePathForReopening) {
    ProjectManager pm;
    create(pm, "p.qzp");
    // Closing keeps the path, which reopenProject needs. The folder reads as empty while nothing
    // is open, and saving is refused.
    pm.closeProject();
    EXPECT_FALSE(pm.isProjectOpen());
    EXPECT_EQ(wide(pm.getProjectFilePath()), widen(path("p.qzp")));
    EXPECT_EQ(wide(pm.projectDirectory()), L"");
    EXPECT_EQ(wide(pm.dumpProjectManager()), L"(project not open)");
    PmResult::_eEnum r = PmResult::Success;
    pm.saveProject(env, r);
    EXPECT_EQ(r, PmResult::FileGeneralError);
}

// A save as root leaves a user's project file theirs (nobody:nogroup here),
// both a plain save and a save as over it.
TEST_F(ProjectManagerFiles, ARootSaveKeepsTheOwnerOfTheFile) {
    if (::geteuid() != 0) GTEST_SKIP() << "only root can save a file that belongs to another user";
    constexpr uid_t nobody = 65534;
    constexpr gid_t nogroup = 65534;
    // Reads user, group and permission bits; the mask drops the file type. If stat fails, the
    // tuple holds values that match no expected owner.
    const auto owner = [this](const char* name) {
        struct stat st;
        return ::stat(path(name).c_str(), &st) == 0 ? std::make_tuple(st.st_uid, st.st_gid, st.st_mode & 07777)
                                                    : std::make_tuple(~0u, ~0u, ~0u);
    };
    ProjectManager pm;
    create(pm, "p.qzp");
    ProjectManager other;
    // Save as has to meet an existing file of another user, so q.qzp is made here first.
    create(other, "q.qzp");
    for (const char* name : {"p.qzp", "q.qzp"}) {
        ASSERT_EQ(::chown(path(name).c_str(), nobody, nogroup), 0);
        ASSERT_EQ(::chmod(path(name).c_str(), 0664), 0);
    }
    pm.addFileToProject(R(dir + "/a.qz"));
    PmResult::_eEnum r = PmResult::FileWriteError;
    // The file is replaced by a new one, which would belong to root unless the save handed over
    // owner, group and mode.
    pm.saveProject(env, r);
    ASSERT_EQ(r, PmResult::Success);
    pm.saveProjectAs(R(path("q.qzp")), env, r);
    ASSERT_EQ(r, PmResult::Success);
    for (const char* name : {"p.qzp", "q.qzp"}) EXPECT_EQ(owner(name), std::make_tuple(nobody, nogroup, 0664u)) << name;
    // No temporary file may be left behind in the folder.
    EXPECT_EQ(listing(), (std::set<std::string>{"p.qzp", "q.qzp"}));
}

TEST_F(ProjectManagerFiles, OpenReadsTheResolvedPath) {
    // "link/../p.qzp" names ./p.qzp once made absolute, but the folder above
    // the link's target when the system resolves it.
    ASSERT_EQ(::mkdir(path("real").c_str(), 0755), 0);
    ASSERT_EQ(::mkdir(path("real/inner").c_str(), 0755), 0);
    // With this link the system takes link/../p.qzp as real/p.qzp, while resolving the text first
    // gives p.qzp in the test folder.
    ASSERT_EQ(::symlink(path("real/inner").c_str(), path("link").c_str()), 0);
    ProjectManager pm;
    create(pm, "p.qzp", true);
    // A file that is not a project lies where the system's reading would lead, so Success shows
    // that the resolved path was opened.
    qztest::writeAll(path("real/p.qzp"), "not a project");
    ProjectManager other;
    PmResult::_eEnum r = PmResult::FileWriteError;
    other.openProject(R(path("link/../p.qzp")), env, r);
    EXPECT_EQ(r, PmResult::Success);
    EXPECT_EQ(wide(other.getProjectFilePath()), widen(path("p.qzp")));
    EXPECT_TRUE(other.isJqxProject());
}

TEST_F(ProjectManagerFiles, DumpOfAnOpenManager) {
    ProjectManager pm;
    create(pm, "p.qzp");
    const std::wstring text = wide(pm.dumpProjectManager());
    const std::wstring expectedTail = L"\n*** Other data ***\n\tprojOpen: true\n\tprojectFile: " + widen(path("p.qzp")) +
                                      L"\n\tprojFileStats: (toString not available yet)\n"
                                      L"\trunTaskDetails: (toString not available yet)\n"
                                      L"\tsessionPersistantData: No output string defined for this class";
    // The project part is the text from dumpText, and the next check ties that to the project's
    // own toString.
    EXPECT_EQ(text, L"*** Project data ***\n" + wide(pm.dumpText()) + expectedTail);
    EXPECT_EQ(wide(pm.dumpText()), wide(pm.project()->toString()));
}

TEST_F(ProjectManagerFiles, EqualityLooksAtTheProjectOnlyWhileOpen) {
    ProjectManager a, b;
    create(a, "a.qzp");
    create(b, "b.qzp");
    EXPECT_FALSE(a == b);  // other paths, other file status
    // Once both are closed, the differing paths and file statuses no longer count.
    a.closeProject();
    b.closeProject();
    EXPECT_TRUE(a == b);
    // The batch state counts even while closed: a manager in a batch differs from one outside it.
    a.beginBatch();
    EXPECT_FALSE(a == b);
    b.beginBatch();
    EXPECT_TRUE(a == b);
}

// ---- configurations, batches and options ---------------------------------------------------

class ProjectManagerEdits : public ManagerTest {
protected:
    void SetUp() override {
        // The base class comes first, because create works in the fixture's folder.
        ManagerTest::SetUp();
        create(pm, "p.qzp");
    }
    ProjectManager pm;
};

TEST_F(ProjectManagerEdits, BatchBuildVisitsTheChosenConfigurationsAndReturns) {
    // The copies give the batch two configurations besides the active one. Saving then clears the
    // changed flag, so the check after endBatch can show that a batch does not set it.
    pm.copyConfig(S(L"Default configuration"), S(L"C1"));
    pm.copyConfig(S(L"Default configuration"), S(L"C2"));
    PmResult::_eEnum r = PmResult::FileWriteError;
    pm.saveProject(env, r);
    ASSERT_EQ(r, PmResult::Success);
    const std::wstring start = wide(pm.getActiveConfigName());

    // Out of order: nothing happens.
    pm.addBatchConfig(S(L"C1"));
    pm.nextBatchConfig();
    pm.endBatch();
    EXPECT_FALSE(pm.isBatchActive());
    EXPECT_EQ(wide(pm.getActiveConfigName()), start);

    pm.beginBatch();
    EXPECT_TRUE(pm.isBatchActive());
    EXPECT_FALSE(pm.hasMoreBatchConfigs());
    pm.addBatchConfig(S(L"C1"));
    pm.addBatchConfig(S(L"C2"));
    // Configurations are taken in the order added: C1, with C2 left, then C2, with none left. The
    // batch stays active until endBatch, which selects the configuration it started from.
    pm.nextBatchConfig();
    EXPECT_EQ(wide(pm.getActiveConfigName()), L"C1");
    EXPECT_TRUE(pm.hasMoreBatchConfigs());
    pm.nextBatchConfig();
    EXPECT_EQ(wide(pm.getActiveConfigName()), L"C2");
    EXPECT_FALSE(pm.hasMoreBatchConfigs());
    pm.nextBatchConfig();  // nothing left: no change
    EXPECT_EQ(wide(pm.getActiveConfigName()), L"C2");
    EXPECT_TRUE(pm.isBatchActive());
    pm.endBatch();
    EXPECT_EQ(wide(pm.getActiveConfigName()), start);
    EXPECT_FALSE(pm.isBatchActive());
    EXPECT_FALSE(pm.isProjectChanged());

    // Closing discards a running batch without going back.
    pm.beginBatch();
    pm.addBatchConfig(S(L"C2"));
    pm.nextBatchConfig();
    pm.closeProject();
    EXPECT_FALSE(pm.isBatchActive());
    // The name can still be read after closing, because the project's data is kept.
    EXPECT_EQ(wide(pm.getActiveConfigName()), L"C2");
}

TEST_F(ProjectManagerEdits, OptionSetters) {
    const auto id = OptionId::SetMaxErrors;
    const struct {
        const wchar_t* text;
        const wchar_t* stored;
    } numeric[] = {{L"", L"0"}, {L"1a", L"0"}, {L"-3", L"0"}, {L"007", L"007"}, {L"42", L"42"}};
    for (const auto& c : numeric) {
        bool changed = false;
        // Stores the text as given if it consists of digits, so 007 keeps its zeros; an empty
        // text, a letter or a sign gives 0.
        pm.setOptionNumeric(id, OptionType::All, S(c.text), nullptr, changed);
        EXPECT_EQ(wide(pm.getOptionValue(id)), c.stored) << c.text;
    }
    bool changed = false;
    pm.setOptionBool(id, OptionType::All, false, nullptr, changed);
    EXPECT_EQ(wide(pm.getOptionValue(id)), L"0");
    EXPECT_FALSE(pm.isOptionValueOne(id));
    pm.setOptionBool(id, OptionType::All, true, nullptr, changed);
    EXPECT_TRUE(pm.isOptionValueOne(id));
    // Unlike setOptionNumeric, which turns -3 into 0, this setter stores a negative number as it
    // is.
    pm.setOptionInt(id, OptionType::All, -5, nullptr, changed);
    EXPECT_EQ(wide(pm.getOptionValue(id)), L"-5");
    pm.setOptionInt(id, OptionType::All, 12, nullptr, changed);
    EXPECT_EQ(pm.getOptionInt(id), 12);
    EXPECT_TRUE(pm.isProjectChanged());

    // Sets the value and the active flag together. An inactive option keeps its value, so it can
    // be switched on later without a new text.
    pm.setOptionStringActive(id, OptionType::All, S(L"9"), false, nullptr, changed);
    EXPECT_FALSE(pm.isOptionActive(id));
    EXPECT_EQ(wide(pm.getOptionValue(id)), L"9");
    pm.setOptionActive(id, OptionType::All, true, nullptr, changed);
    EXPECT_TRUE(pm.isOptionActive(id));

    // A file's own options, apart from the global ones.
    const auto file = R(dir + "/a.qz");
    pm.addFileToProject(file);
    // Passing the file's path instead of null directs the change at that file's options, and the
    // global value must not become 77.
    pm.setOptionString(id, OptionType::All, S(L"77"), &file, changed);
    EXPECT_EQ(wide(pm.getOptionValue(id, &file)), L"77");
    EXPECT_NE(wide(pm.getOptionValue(id)), L"77");
    EXPECT_TRUE(pm.hasOption(id));
}

TEST_F(ProjectManagerEdits, ChangesCopyASharedRecord) {
    // Copying a manager copies handles, so both point to one project record. The first change to
    // pm gives it a record of its own, and the copy keeps the old one with its changed flag unset.
    const ProjectManager copy = pm;
    EXPECT_EQ(copy.project().get(), pm.project().get());
    pm.addFileToProject(S(L"/p/a.qz"));
    EXPECT_NE(copy.project().get(), pm.project().get());
    EXPECT_EQ(copy.getProjectFileNames().size(), 0);
    EXPECT_FALSE(copy.isProjectChanged());
    EXPECT_TRUE(pm.isProjectChanged());
}

TEST_F(ProjectManagerEdits, RenamingTheActiveConfiguration) {
    pm.copyConfig(S(L"Default configuration"), S(L"Second"));
    // Selecting Second first makes the option below belong to it, so the value 31 shows that a
    // rename carries the options along.
    pm.setActiveConfig(S(L"Second"));
    bool changed = false;
    pm.setOptionString(OptionId::SetMaxErrors, OptionType::All, S(L"31"), nullptr, changed);
    pm.renameConfig(S(L"Second"), S(L"Renamed"));
    EXPECT_EQ(wide(pm.getActiveConfigName()), L"Renamed");
    EXPECT_EQ(wide(pm.getOptionValue(OptionId::SetMaxErrors)), L"31");
    EXPECT_TRUE(pm.hasConfigNamed(S(L"Renamed")));
    EXPECT_FALSE(pm.hasConfigNamed(S(L"Second")));
    const auto names = pm.getRegisteredConfigs();
    ASSERT_EQ(names.size(), 2);
    // The new name keeps the old place in the list.
    EXPECT_EQ(wide(names.at(1)), L"Renamed");
    pm.removeConfig(S(L"Renamed"));
    EXPECT_EQ(pm.getRegisteredConfigs().size(), 1);
}

TEST_F(ProjectManagerEdits, SelectingAConfigurationIsNoChange) {
    pm.copyConfig(S(L"Default configuration"), S(L"Other"));
    PmResult::_eEnum r = PmResult::FileWriteError;
    // Copying a configuration is an edit, so it is saved first; otherwise the flag would tell
    // nothing about the selection.
    pm.saveProject(env, r);
    ASSERT_EQ(r, PmResult::Success);
    pm.setActiveConfig(S(L"Other"));
    EXPECT_FALSE(pm.isProjectChanged());
    EXPECT_EQ(wide(pm.getActiveConfigName()), L"Other");
}

TEST_F(ProjectManagerEdits, SourceFiles) {
    const auto a = R(dir + "/A.qz");
    EXPECT_TRUE(pm.isNewProjectFile(a));
    pm.addFileToProject(a);
    EXPECT_FALSE(pm.isNewProjectFile(a));
    // Names are compared with regard to case, so a.qz is still new although A.qz is in the
    // project.
    EXPECT_TRUE(pm.isNewProjectFile(R(dir + "/a.qz")));
    pm.addFileToProject(R(dir + "/0.qz"));
    const auto names = pm.getProjectFileNames();
    ASSERT_EQ(names.size(), 2);
    // The names are sorted, not kept in the order of adding: '0' (0x30) comes before 'A' (0x41).
    EXPECT_EQ(wide(names.at(0)), widen(dir + "/0.qz"));
    pm.removeFileFromProject(a);
    EXPECT_TRUE(pm.isNewProjectFile(a));
    EXPECT_EQ(pm.getProjectFileNames().size(), 1);
}

}  // namespace
