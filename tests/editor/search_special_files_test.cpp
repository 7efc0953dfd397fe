// Searches over a project's files and what they import, where the project
// lists a FIFO, a folder and a device: each is named in a message, the
// search goes on over the other files, and nothing waits on the FIFO.  A
// project and an import's input of those kinds are refused as well.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

#include <wx/clipbrd.h>
#include <wx/combobox.h>
#include <wx/filename.h>
#include <wx/frame.h>
#include <wx/log.h>

#include "../oslib/fifo_watchdog.hpp"
#include "GuiHarness.hpp"
#include "StandInServices.hpp"
#include "cpp/Any.hpp"
#include "dialogs/EditSearchRepNotebook.hpp"
#include "editor/Edit.hpp"
#include "gui/EditorNotebook.hpp"
#include "gui/SearchResults.hpp"
#include "gui_base/FrameServices.hpp"
#include "cpp/StdText.hpp"
#include "model/ProjectManager.hpp"
#include "model/ProjectUtilities.hpp"
#include "xml/XMLError.hpp"
#include "xml/XMLLex.hpp"

namespace {

// A new folder, removed with what it holds at the end of the test.
struct TempFolder {
    // mkdtemp fills in the X's in place, so the pattern has to be a writable array. On failure
    // path stays empty, which each test asserts on before it makes a file.
    TempFolder() {
        char pattern[] = "/tmp/qz_special_XXXXXX";
        if (mkdtemp(pattern) != nullptr) path = pattern;
    }
    ~TempFolder() {
        if (!path.empty()) wxFileName::Rmdir(path, wxPATH_RMDIR_RECURSIVE);
    }
    std::string path;
};

// The project lists a.qz and three entries that are not regular files; lib.qz is reached only
// through the import in a.qz. Each listing must therefore count one hit in a.qz and one in lib.qz,
// and each search must log an error for every odd entry.
TEST(SearchOverSpecialFiles, EachIsNamedAndNothingWaits) {
    const TempFolder folder;
    ASSERT_FALSE(folder.path.empty());
    const std::string dir = folder.path;
    const std::string fifo = dir + "/fifo.qz";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    ASSERT_EQ(mkdir((dir + "/folder.qz").c_str(), 0700), 0);
    // The unnamed streams are destroyed at the end of their statements, so both files are written
    // out before any search starts.
    std::ofstream(dir + "/a.qz") << "import \"lib.qz\";\nneedle in a\n";
    std::ofstream(dir + "/lib.qz") << "needle in lib\n";

    qztest::StandInServices services;
    services.files = {wxString(dir + "/a.qz"), wxString(fifo), wxString(dir + "/folder.qz"), "/dev/null"};
    // The services object lives on this test's stack, so the earlier pointer is kept and put back
    // at the end, after the frame has been destroyed.
    FrameServices* old = SetFrameServices(&services);
    auto* frame = new wxFrame(nullptr, wxID_ANY, "search", wxPoint(0, 0), wxSize(800, 600));
    auto* notebook = new EditorNotebook(frame, wxID_ANY);
    frame->Show();

    // A plain open of a FIFO for reading waits until something opens it for writing, and this test
    // opens no writer, so treating it like the other files would hang.
    EXPECT_TRUE(qztest::returnsWithoutBlocking(fifo, [&] {
        EXPECT_EQ(notebook->CollectImportedFiles(), wxArrayString(1, wxString(dir + "/lib.qz")));
    }));

    const std::pair<std::string, const char*> named[] = {
        {fifo, "a FIFO (named pipe), not a regular file"},
        {dir + "/folder.qz", "a folder, not a regular file"},
        {"/dev/null", "a character device, not a regular file"},
    };
    // Hands the button event straight to the handler, so the search runs inside the watched call
    // and not later from the event loop. A failed ASSERT leaves only this lambda, not the test.
    auto press = [&](int button) {
        EditSearchRepNotebook* book = notebook->EnsureSearchDialog();
        ASSERT_NE(book, nullptr);
        book->SetSelection(2);
        book->SetSearchDomain(2);
        book->ShowValuesOnCurrentPage();
        dynamic_cast<wxComboBox*>(book->FindOnPage(size_t(book->GetSelection()), ID_SEARCH_FIND_TEXT))
            ->SetValue("needle");
        wxCommandEvent event(wxEVT_BUTTON, button);
        notebook->OnSearchDialogButton(event);
    };
    struct Search {
        const char* name;
        std::function<void()> run;
        std::function<bool()> found;
    };
    // Heading of the first search under the root. The references search runs before list all, yet
    // each expects its own heading here, so the latest search has to come first.
    auto topSearch = [&] {
        EditorSearchHistory* tree = notebook->GetSearchResults();
        wxTreeItemIdValue cookie;
        return tree->GetItemText(tree->GetFirstChild(tree->m_root, cookie));
    };
    const Search searches[] = {
        {"references", [&] { notebook->FindReferences("needle"); },
         [&] { return topSearch() == "Search results for references to 'needle': 2 matches found in 2 files"; }},
        {"list all", [&] { press(ID_SEARCH_LIST_ALL); },
         [&] { return topSearch() == "Search results for 'needle': 2 matches found in 2 files"; }},
        {"find next",
         [&] {
             // There is one hit per file, so the second press has to leave the first file and end
             // in lib.qz.
             press(ID_SEARCH_FIND_NEXT_IN_FILES);
             press(ID_SEARCH_FIND_NEXT_IN_FILES);
         },
         [&] {
             qzgui::Edit* edit = notebook->GetCurrentEdit();
             return edit != nullptr && edit->GetFileName().GetFullName() == "lib.qz";
         }},
    };
    for (const Search& search : searches) {
        SCOPED_TRACE(search.name);
        // Cleared for each search, so a message left by the one before can't satisfy the checks
        // below.
        qztest::ClearLog();
        EXPECT_TRUE(qztest::returnsWithoutBlocking(fifo, search.run));
        EXPECT_TRUE(search.found());
        for (const auto& [name, reason] : named)
            EXPECT_TRUE(qztest::WasLogged("Unable to open \"" + wxString(name) + "\": " + reason, wxLOG_Error))
                << name;
    }

    frame->Destroy();
    qztest::Flush();
    // The hit found last is the toolkit's primary selection.
    for (const bool primary : {true, false}) {
        // wxWidgets has one clipboard object with a switch between the two selections; ending on
        // false leaves it on the ordinary clipboard. Clear and Close need an Open that succeeded.
        wxTheClipboard->UsePrimarySelection(primary);
        if (wxTheClipboard->Open()) {
            wxTheClipboard->Clear();
            wxTheClipboard->Close();
        }
    }
    qztest::Flush();
    SetFrameServices(old);
}

TEST(ReadingOtherKindsOfFile, ProjectsAndImportInputsAreRefusedAtOnce) {
    const TempFolder folder;
    ASSERT_FALSE(folder.path.empty());
    const std::string dir = folder.path;
    const std::string fifo = dir + "/fifo";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    ASSERT_EQ(mkdir((dir + "/folder").c_str(), 0700), 0);
    const qzrt::_eHndl<qzrt::Environment> environment(new qzrt::Environment(L"/opt/t/bin/prog"));
    // Widens byte by byte, which is right only for ASCII; the paths used here are ASCII.
    auto seq = [](const std::string& path) { return qzrt::runtimeString(std::wstring(path.begin(), path.end())); };
    for (const std::string& path : {fifo, dir + "/folder", std::string("/dev/null")}) {
        SCOPED_TRACE(path);
        qzrt::ProjectManager projects;
        // Starts as Success, so the error check below passes only if openProject sets it; opened
        // starts as true for the same reason.
        qzrt::PmResult::_eEnum result = qzrt::PmResult::Success;
        EXPECT_TRUE(qztest::returnsWithoutBlocking(fifo, [&] { projects.openProject(seq(path), *environment, result); }));
        EXPECT_TRUE(qzrt::isErrorResult(result));
        EXPECT_FALSE(projects.isProjectOpen());

        // A new lexer for each path, so the single error expected below can only come from this
        // one.
        qzrt::XMLLex lex(environment, 4);
        bool opened = true;
        EXPECT_TRUE(qztest::returnsWithoutBlocking(
            fifo, [&] { lex.openSource(qzrt::FileName::fromPath(seq(path), *environment), opened); }));
        EXPECT_FALSE(opened);
        ASSERT_EQ(lex.getErrors().size(), 1);
        EXPECT_EQ(lex.getErrors().at(0)->kind, qzrt::XMLErrorType::fileOpen);
        EXPECT_NE(qzrt::stdWide(lex.getErrors().at(0)->text(false)).find(std::wstring(path.begin(), path.end())),
                  std::wstring::npos);
    }
}

}  // namespace
