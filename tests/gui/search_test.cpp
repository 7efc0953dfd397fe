// The Search and Replace dialog, the notebook's search commands (find and
// replace in the current editor, find next in files, find all) and the
// search results tree, over files in a temporary folder.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/clipbrd.h>
#include <wx/combobox.h>
#include <wx/dialog.h>
#include <wx/filename.h>
#include <wx/frame.h>
#include <wx/radiobox.h>

#include <wx/aui/aui.h>
#include <wx/menu.h>

#include "GuiHarness.hpp"
#include "StandInServices.hpp"
#include "cpp/Any.hpp"
#include "dialogs/EditSearchRepNotebook.hpp"
#include "editor/Edit.hpp"
#include "frame_fixture.hpp"
#include "gui/EditorNotebook.hpp"
#include "gui/SearchResults.hpp"
#include "gui_base/FrameServices.hpp"
#include "model/ProjectManager.hpp"

using qzgui::Edit;

namespace {

void ClearClipboards() {
    for (const bool primary : {true, false}) {
        wxTheClipboard->UsePrimarySelection(primary);
        if (wxTheClipboard->Open()) {
            wxTheClipboard->Clear();
            wxTheClipboard->Close();
        }
    }
}

class SearchTest : public ::testing::Test {
protected:
    void SetUp() override {
        wxString root = wxFileName::CreateTempFileName("qzsearch");
        wxRemoveFile(root);
        ASSERT_TRUE(wxMkdir(root, 0700));
        m_dir = root;
        m_oldServices = SetFrameServices(&m_services);
        m_frame = new wxFrame(nullptr, wxID_ANY, "search", wxPoint(0, 0), wxSize(800, 600));
        m_notebook = new EditorNotebook(m_frame, wxID_ANY);
        m_frame->Show();
    }
    void TearDown() override {
        m_frame->Destroy();
        qztest::Flush();
        ClearClipboards();
        qztest::Flush();
        SetFrameServices(m_oldServices);
        wxFileName::Rmdir(m_dir, wxPATH_RMDIR_RECURSIVE);
    }
    wxString Write(const wxString& name, const std::string& text) {
        const wxString path = m_dir + "/" + name;
        wxFileName::Mkdir(wxFileName(path).GetPath(), 0700, wxPATH_MKDIR_FULL);
        std::ofstream(path.utf8_string(), std::ios::binary) << text;
        return path;
    }
    Edit* Open(const wxString& name, const std::string& text) {
        const wxString path = Write(name, text);
        EXPECT_TRUE(m_notebook->OpenFile(path, true));
        return m_notebook->GetEdit(m_notebook->FindPageByFileName(path));
    }
    EditSearchRepNotebook* Dialog() {
        EditSearchRepNotebook* book = m_notebook->EnsureSearchDialog();
        EXPECT_NE(book, nullptr);
        return book;
    }
    // Types `text` on the shown page and presses a button there.
    void Press(int button, const wxString& text) {
        EditSearchRepNotebook* book = Dialog();
        dynamic_cast<wxComboBox*>(book->FindOnPage(size_t(book->GetSelection()), ID_SEARCH_FIND_TEXT))
            ->SetValue(text);
        wxCommandEvent event(wxEVT_BUTTON, button);
        m_notebook->OnSearchDialogButton(event);
    }
    // Opens the dialog on `page` as its command does, once the window
    // manager has made the main window active (opening a file asks for it),
    // and waits until the dialog is the active window.
    void ShowDialogWithTheKeyboard(int page) {
        ASSERT_TRUE(qztest::RunUntil([this] { return m_frame->IsActive(); }));
        m_notebook->ShowSearchDialog(page);
        ASSERT_NE(m_notebook->m_searchDialog, nullptr);
        ASSERT_TRUE(qztest::RunUntil([this] { return m_notebook->m_searchDialog->IsActive(); }));
    }
    std::pair<int, int> Selection(Edit* edit) { return {edit->GetSelectionStart(), edit->GetSelectionEnd()}; }
    EditorSearchHistory* Tree() { return m_notebook->GetSearchResults(); }
    wxTreeItemId TopSearch() {
        wxTreeItemIdValue cookie;
        return Tree()->GetFirstChild(Tree()->m_root, cookie);
    }
    std::vector<wxString> Children(const wxTreeItemId& item) {
        std::vector<wxString> texts;
        wxTreeItemIdValue cookie;
        for (wxTreeItemId child = Tree()->GetFirstChild(item, cookie); child.IsOk();
             child = Tree()->GetNextChild(item, cookie))
            texts.push_back(Tree()->GetItemText(child));
        return texts;
    }
    // The match node texts of the first file of the top search, line numbers
    // without their fill.
    std::vector<wxString> Lines(size_t file = 0) {
        wxTreeItemIdValue cookie;
        wxTreeItemId node = Tree()->GetFirstChild(TopSearch(), cookie);
        for (size_t i = 0; i < file && node.IsOk(); ++i) node = Tree()->GetNextChild(TopSearch(), cookie);
        std::vector<wxString> lines;
        if (!node.IsOk()) return lines;
        for (wxString text : Children(node)) {
            text.Replace(wxString(wxUniChar(0x2006)), "");
            lines.push_back(text);
        }
        return lines;
    }

    wxString m_dir;
    qztest::StandInServices m_services;
    FrameServices* m_oldServices = nullptr;
    wxFrame* m_frame = nullptr;
    EditorNotebook* m_notebook = nullptr;
};

wxComboBox* Combo(EditSearchRepNotebook* book, size_t page, int id) {
    return dynamic_cast<wxComboBox*>(book->FindOnPage(page, id));
}

// ---- the dialog ---------------------------------------------------------------------------

TEST_F(SearchTest, DialogHistoriesPagesAndFlags) {
    EditSearchRepNotebook* book = Dialog();
    ASSERT_EQ(book->GetPageCount(), 4u);
    EXPECT_EQ(book->GetPageText(3), "Replace in files");
    book->SetSelection(0);
    for (const char* text : {"A", "B", "A"}) {
        book->SetFindText(text);
        book->RememberSearch(false);
    }
    EXPECT_EQ(book->GetFindHistory(), wxArrayString(3, std::vector<wxString>{"A", "A", "B"}.data()));
    for (int i = 0; i < 25; ++i) {
        book->SetFindText(wxString::Format("t%d", i));
        book->RememberSearch(false);
    }
    EXPECT_EQ(Combo(book, 0, ID_SEARCH_FIND_TEXT)->GetCount(), 19u);
    EXPECT_EQ(Combo(book, 0, ID_SEARCH_FIND_TEXT)->GetString(0), "t24");
    EXPECT_EQ(Combo(book, 0, ID_SEARCH_FIND_TEXT)->GetString(18), "t6");

    // Options and texts follow the user from page to page.
    dynamic_cast<wxCheckBox*>(book->FindOnPage(0, ID_SEARCH_BACKWARDS))->SetValue(true);
    book->SetSelection(2);
    book->SetSelection(0);
    EXPECT_TRUE(dynamic_cast<wxCheckBox*>(book->FindOnPage(0, ID_SEARCH_BACKWARDS))->GetValue());
    EXPECT_TRUE(book->IsBackwards());
    book->SetSelection(1);
    Combo(book, 1, ID_SEARCH_FIND_TEXT)->SetValue("typed");
    book->SetSelection(2);
    EXPECT_EQ(Combo(book, 2, ID_SEARCH_FIND_TEXT)->GetValue(), "typed");

    book->SetSearchFlags(wxSTC_FIND_WHOLEWORD | wxSTC_FIND_WORDSTART);
    book->ShowValuesOnCurrentPage();
    EXPECT_EQ(dynamic_cast<wxRadioBox*>(book->FindOnPage(2, ID_SEARCH_WHERE))->GetSelection(), 1);

    // Default buttons.
    wxDialog* dialog = dynamic_cast<wxDialog*>(book->GetParent());
    ASSERT_NE(dialog, nullptr);
    const int defaults[] = {ID_SEARCH_FIND_NEXT, ID_SEARCH_FIND_NEXT, ID_SEARCH_LIST_ALL,
                            ID_SEARCH_FIND_NEXT_IN_FILES};
    for (size_t page = 0; page < 4; ++page) {
        book->SetSelection(page);
        ASSERT_NE(dialog->GetDefaultItem(), nullptr);
        EXPECT_EQ(dialog->GetDefaultItem()->GetId(), defaults[page]) << page;
    }

    // The flag word of each option.
    struct Case {
        int id;
        int value;
        int flags;
    };
    const Case cases[] = {{ID_SEARCH_WHERE, 1, 0x2},
                          {ID_SEARCH_MATCH_CASE, 1, 0x4},
                          {ID_SEARCH_WHERE, 2, 0x100000},
                          {ID_SEARCH_REGEXP, 1, 0x200000}};
    book->SetSelection(0);
    for (const Case& c : cases) {
        book->SetSearchFlags(0);
        book->ShowValuesOnCurrentPage();
        wxWindow* control = book->FindOnPage(0, c.id);
        if (auto* radio = dynamic_cast<wxRadioBox*>(control))
            radio->SetSelection(c.value);
        else
            dynamic_cast<wxCheckBox*>(control)->SetValue(c.value != 0);
        book->RememberSearch(false);
        EXPECT_EQ(book->GetSearchFlags(), c.flags) << c.id;
    }
    // Replace buttons start disabled.
    EXPECT_FALSE(book->FindOnPage(1, ID_SEARCH_REPLACE)->IsEnabled());
    EXPECT_FALSE(book->FindOnPage(3, ID_SEARCH_REPLACE_ALL)->IsEnabled());
}

TEST_F(SearchTest, ShowDialogStartTextEscapeAndAgain) {
    // Without an editor only the file pages open, without start text.
    m_notebook->ShowSearchDialog(0);
    EXPECT_EQ(m_notebook->m_searchDialog, nullptr);
    m_notebook->ShowSearchDialog(4);
    EXPECT_EQ(m_notebook->m_searchDialog, nullptr);
    m_notebook->ShowSearchDialog(2);
    ASSERT_NE(m_notebook->m_searchDialog, nullptr);
    EXPECT_TRUE(m_notebook->m_searchDialog->IsShown());
    EXPECT_EQ(m_notebook->GetSearchNotebook()->GetSelection(), 2);
    EXPECT_EQ(m_notebook->GetSearchNotebook()->GetFindText(), "");

    Edit* edit = Open("a.c", "  foo\nbar baz\n");
    edit->SetSelection(0, 9);
    m_notebook->ShowSearchDialog(0);
    EXPECT_EQ(m_notebook->GetSearchNotebook()->GetFindText(), "foo");
    EXPECT_EQ(Combo(m_notebook->GetSearchNotebook(), 0, ID_SEARCH_FIND_TEXT)->GetValue(), "foo");
    edit->GotoPos(11);
    m_notebook->ShowSearchDialog(1);
    EXPECT_EQ(m_notebook->GetSearchNotebook()->GetFindText(), "baz");

    wxKeyEvent escape(wxEVT_CHAR_HOOK);
    escape.m_keyCode = WXK_ESCAPE;
    escape.SetEventObject(m_notebook->m_searchDialog);
    m_notebook->m_searchDialog->ProcessWindowEvent(escape);
    EXPECT_FALSE(m_notebook->m_searchDialog->IsShown());

    // Again before any search: shown, nothing searched.
    m_notebook->ShowSearchDialog(4);
    EXPECT_TRUE(m_notebook->m_searchDialog->IsShown());
    EXPECT_EQ(Selection(edit), std::make_pair(11, 11));
    EXPECT_TRUE(qztest::SeenDialogs().empty());
    // And again with the dialog shown: what its find field holds now stays.
    wxComboBox* field = Combo(m_notebook->GetSearchNotebook(), 1, ID_SEARCH_FIND_TEXT);
    field->ChangeValue("gamma");
    m_notebook->ShowSearchDialog(4);
    EXPECT_EQ(field->GetValue(), "gamma");
    EXPECT_EQ(Selection(edit), std::make_pair(11, 11));
    EXPECT_TRUE(qztest::SeenDialogs().empty());
}

// At exit the top-level windows are destroyed one after the other, and the
// search dialog may go before the main window that holds the notebook.
TEST_F(SearchTest, DialogDestroyedBeforeTheNotebook) {
    m_notebook->ShowSearchDialog(2);
    ASSERT_NE(m_notebook->m_searchDialog, nullptr);
    m_notebook->m_searchDialog->Destroy();
    qztest::Flush();
    EXPECT_EQ(m_notebook->m_searchDialog, nullptr);
    EXPECT_EQ(m_notebook->GetSearchNotebook(), nullptr);
    // Asked again, a new dialog is made.
    ASSERT_NE(m_notebook->EnsureSearchDialog(), nullptr);
    m_notebook->m_searchDialog->Destroy();
    qztest::Flush();
    // TearDown destroys the frame, and with it the notebook.
}

// ---- the current editor ------------------------------------------------------------------------

TEST_F(SearchTest, FindAndReplaceInCurrentEditor) {
    Edit* edit = Open("a.c", "abab");
    edit->GotoPos(0);
    Dialog()->SetSelection(0);
    Press(ID_SEARCH_FIND_NEXT, "ab");
    EXPECT_EQ(Selection(edit), std::make_pair(0, 2));
    EXPECT_TRUE(edit->HasSearchHit());
    EXPECT_TRUE(Dialog()->FindOnPage(1, ID_SEARCH_REPLACE)->IsEnabled());
    Press(ID_SEARCH_FIND_NEXT, "ab");
    EXPECT_EQ(Selection(edit), std::make_pair(2, 4));
    qztest::ExpectDialog("The text was not found.", wxID_OK);
    Press(ID_SEARCH_FIND_NEXT, "ab");
    ASSERT_EQ(qztest::SeenDialogs().size(), 1u);
    EXPECT_EQ(qztest::SeenDialogs()[0].title, "Message");
    EXPECT_FALSE(edit->HasSearchHit());
    EXPECT_FALSE(Dialog()->FindOnPage(1, ID_SEARCH_REPLACE)->IsEnabled());

    // Backwards from the end.
    dynamic_cast<wxCheckBox*>(Dialog()->FindOnPage(0, ID_SEARCH_BACKWARDS))->SetValue(true);
    edit->GotoPos(4);
    Press(ID_SEARCH_FIND_NEXT, "ab");
    EXPECT_EQ(Selection(edit), std::make_pair(2, 4));
    Press(ID_SEARCH_FIND_NEXT, "ab");
    EXPECT_EQ(Selection(edit), std::make_pair(0, 2));
    dynamic_cast<wxCheckBox*>(Dialog()->FindOnPage(0, ID_SEARCH_BACKWARDS))->SetValue(false);

    // An invalid regular expression is simply not found.
    dynamic_cast<wxCheckBox*>(Dialog()->FindOnPage(0, ID_SEARCH_REGEXP))->SetValue(true);
    qztest::ExpectDialog("The text was not found.", wxID_OK);
    Press(ID_SEARCH_FIND_NEXT, "[");
    dynamic_cast<wxCheckBox*>(Dialog()->FindOnPage(0, ID_SEARCH_REGEXP))->SetValue(false);

    // Replace, find next; then replace all as one undo step.
    EditSearchRepNotebook* book = Dialog();
    book->SetSelection(1);
    edit->SetText("aaa");
    edit->GotoPos(0);
    Press(ID_SEARCH_FIND_NEXT, "a");
    EXPECT_EQ(Selection(edit), std::make_pair(0, 1));
    Combo(book, 1, ID_SEARCH_REPLACE_TEXT)->SetValue("b");
    wxCommandEvent replace(wxEVT_BUTTON, ID_SEARCH_REPLACE);
    m_notebook->OnSearchDialogButton(replace);
    EXPECT_EQ(edit->GetText(), "baa");
    EXPECT_EQ(Selection(edit), std::make_pair(1, 2));
    EXPECT_EQ(book->GetReplaceText(), "b");
    edit->SetText("aaa");
    edit->EmptyUndoBuffer();
    edit->GotoPos(0);
    Press(ID_SEARCH_FIND_NEXT, "a");
    Combo(book, 1, ID_SEARCH_REPLACE_TEXT)->SetValue("aa");
    wxCommandEvent all(wxEVT_BUTTON, ID_SEARCH_REPLACE_ALL);
    m_notebook->OnSearchDialogButton(all);
    EXPECT_EQ(edit->GetText(), "aaaaaa");
    EXPECT_FALSE(edit->HasSearchHit());
    edit->Undo();
    EXPECT_EQ(edit->GetText(), "aaa");
    // Without a hit, replace only gives the focus.
    m_notebook->OnSearchDialogButton(all);
    EXPECT_EQ(edit->GetText(), "aaa");
}

// Return pressed again and again in the Find field, as a user does: each
// press finds the next match, in the open file or in the project's files
// (opening one on the way), and no press reaches an editor, which would
// type over the selected match.  Which window has the keyboard is the
// display's to say: the test runs on a display of its own, with a window
// manager.
TEST_F(SearchTest, ReturnAgainAndAgainFindsMatchAfterMatchAndChangesNothing) {
    if (qztest::RunOnOwnDisplay()) return;
    const std::string text = "one of Mod0\ntwo of Mod0\nthree of Mod0\n";
    const std::string other = "b of Mod0\n";
    struct Hit {
        const char* file;
        int line;
    };
    struct Case {
        const char* name;
        size_t page;
        std::vector<Hit> hits;
    };
    const Case cases[] = {
        {"Find", EditSearchRepNotebook::PageFind, {{"a.qz", 0}, {"a.qz", 1}, {"a.qz", 2}}},
        {"Replace", EditSearchRepNotebook::PageReplace, {{"a.qz", 0}, {"a.qz", 1}, {"a.qz", 2}}},
        {"Replace in files over the project's files",
         EditSearchRepNotebook::PageReplaceInFiles,
         {{"b.qz", 0}, {"a.qz", 0}, {"a.qz", 1}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Closed without questions, whatever the case before did to them.
        m_notebook->DeleteAllPages();
        m_notebook->ResetFindNextPosition();
        m_services.files = {Write("b.qz", other), Write("a.qz", text)};
        Edit* edit = Open("a.qz", text);
        edit->GotoPos(0);
        ShowDialogWithTheKeyboard(int(c.page));
        EditSearchRepNotebook* book = m_notebook->GetSearchNotebook();
        ASSERT_NE(book, nullptr);
        book->SetSearchDomain(1);
        book->ShowValuesOnCurrentPage();
        wxComboBox* find = Combo(book, c.page, ID_SEARCH_FIND_TEXT);
        find->SetValue("of Mod0");
        for (size_t press = 0; press < c.hits.size(); ++press) {
            SCOPED_TRACE(press + 1);
            // The first press goes to the field the dialog opened with the
            // focus in; the others wherever the focus is then.
            if (press == 0)
                qztest::PressKey(*find, qztest::kKeyReturn);
            else
                qztest::PressKeyWhereFocused(qztest::kKeyReturn);
            Edit* shown = m_notebook->GetCurrentEdit();
            ASSERT_NE(shown, nullptr);
            EXPECT_EQ(shown->GetFileName().GetFullName(), c.hits[press].file);
            EXPECT_EQ(shown->LineFromPosition(shown->GetSelectionStart()), c.hits[press].line);
            EXPECT_EQ(shown->GetSelectedText(), "of Mod0");
            EXPECT_TRUE(shown->HasSearchHit());
        }
        for (size_t page = 0; page < m_notebook->GetPageCount(); ++page) {
            Edit* open = m_notebook->GetEdit(int(page));
            EXPECT_FALSE(open->IsModified()) << open->GetFileName().GetFullName();
            EXPECT_EQ(open->GetText(), open->GetFileName().GetFullName() == "a.qz" ? text : other);
        }
        m_notebook->m_searchDialog->Hide();
    }
}

// Replace keeps the keyboard in the dialog too: Return on the Replace
// button replaces match after match, and never types into the file.
TEST_F(SearchTest, ReturnOnReplaceReplacesMatchAfterMatch) {
    if (qztest::RunOnOwnDisplay()) return;
    Edit* edit = Open("a.qz", "one of Mod0\ntwo of Mod0\nthree of Mod0\n");
    edit->GotoPos(0);
    ShowDialogWithTheKeyboard(EditSearchRepNotebook::PageReplace);
    EditSearchRepNotebook* book = m_notebook->GetSearchNotebook();
    ASSERT_NE(book, nullptr);
    Combo(book, EditSearchRepNotebook::PageReplace, ID_SEARCH_FIND_TEXT)->SetValue("of Mod0");
    Combo(book, EditSearchRepNotebook::PageReplace, ID_SEARCH_REPLACE_TEXT)->SetValue("of Mod1");
    qztest::PressKey(*Combo(book, EditSearchRepNotebook::PageReplace, ID_SEARCH_FIND_TEXT), qztest::kKeyReturn);
    ASSERT_TRUE(edit->HasSearchHit());
    wxWindow* replace = book->FindOnPage(EditSearchRepNotebook::PageReplace, ID_SEARCH_REPLACE);
    ASSERT_TRUE(replace->IsEnabled());
    qztest::PressKey(*replace, qztest::kKeyReturn);
    EXPECT_EQ(edit->GetText(), "one of Mod1\ntwo of Mod0\nthree of Mod0\n");
    EXPECT_EQ(edit->LineFromPosition(edit->GetSelectionStart()), 1);
    qztest::PressKeyWhereFocused(qztest::kKeyReturn);
    EXPECT_EQ(edit->GetText(), "one of Mod1\ntwo of Mod1\nthree of Mod0\n");
    EXPECT_EQ(edit->LineFromPosition(edit->GetSelectionStart()), 2);
    EXPECT_EQ(edit->GetSelectedText(), "of Mod0");
}

// ---- find next in files ------------------------------------------------------------------------

TEST_F(SearchTest, FindNextInOpenFiles) {
    Open("one.c", "nothing\n");
    Edit* second = Open("two.c", "x needle y needle\n");
    Open("three.c", "none\n");
    EditSearchRepNotebook* book = Dialog();
    book->SetSelection(2);
    book->SetSearchDomain(0);
    book->ShowValuesOnCurrentPage();
    auto next = [&] { Press(ID_SEARCH_FIND_NEXT_IN_FILES, "needle"); };
    next();
    EXPECT_EQ(m_notebook->GetCurrentEdit(), second);
    EXPECT_EQ(Selection(second), std::make_pair(2, 8));
    next();
    EXPECT_EQ(Selection(second), std::make_pair(11, 17));
    next();
    EXPECT_TRUE(qztest::WasLogged("No more matches."));
    next();
    EXPECT_EQ(Selection(second), std::make_pair(2, 8));
    // Typing restarts the walk.
    next();
    EXPECT_EQ(Selection(second), std::make_pair(11, 17));
    second->InsertText(0, "z");
    next();
    EXPECT_EQ(Selection(second), std::make_pair(3, 9));
    // So does a change of the options.
    dynamic_cast<wxCheckBox*>(book->FindOnPage(2, ID_SEARCH_MATCH_CASE))->SetValue(true);
    next();
    EXPECT_EQ(Selection(second), std::make_pair(3, 9));
}

TEST_F(SearchTest, FindNextInProjectFilesOpensThemWhenReached) {
    const wxString missing = m_dir + "/missing.c";
    const wxString hasIt = Write("b.c", "one\ntwo needle\n");
    Open("a.c", "needle\n");
    m_services.files = {m_dir + "/a.c", missing, hasIt};
    const int messages = m_notebook->StartLineTracking();
    EditSearchRepNotebook* book = Dialog();
    book->SetSelection(2);
    book->SetSearchDomain(1);
    book->ShowValuesOnCurrentPage();
    Press(ID_SEARCH_FIND_NEXT_IN_FILES, "needle");
    EXPECT_EQ(m_notebook->GetPageCount(), 1u);
    Press(ID_SEARCH_FIND_NEXT_IN_FILES, "needle");
    ASSERT_EQ(m_notebook->GetPageCount(), 2u);
    Edit* opened = m_notebook->GetCurrentEdit();
    EXPECT_EQ(opened->GetFileName().GetFullPath(), hasIt);
    EXPECT_EQ(Selection(opened), std::make_pair(8, 14));
    qztest::ClearLog();
    Press(ID_SEARCH_FIND_NEXT_IN_FILES, "needle");
    EXPECT_TRUE(qztest::WasLogged("No more matches."));
    // Its edits are tracked under the ids that were running.
    opened->InsertText(0, "new\nnew\nnew\n");
    EXPECT_EQ(opened->MapTrackedLine(messages, 2), 5);
    m_notebook->EndLineTracking(messages);
}

// ---- find all -----------------------------------------------------------------------------------

TEST_F(SearchTest, DefinitionsAndReferences) {
    const wxString c = Write("src/a.c",
                             "class Foo {\n"
                             "struct Foo;\n"
                             "void (*Foo)(int);\n"
                             "x = Foo(1);\n"
                             "// Foo\n"
                             "s = \"Foo\";\n"
                             "x = Foo;\n");
    const wxString z = Write("src/b.qz", "class Foo\nfunction Foo\nFoo.bar\n");
    m_services.files = {c, z};
    m_notebook->FindDefinitions("Foo");
    ASSERT_NE(Tree(), nullptr);
    EXPECT_EQ(Tree()->GetItemText(TopSearch()), "Search results for definitions of 'Foo': 6 matches found in 2 files");
    // Pattern by pattern; "x = Foo;" is a declaration to the C patterns.
    EXPECT_EQ(Lines(0),
              (std::vector<wxString>{"1  class Foo {", "2  struct Foo;", "7  x = Foo;", "3  void (*Foo)(int);"}));
    EXPECT_EQ(Lines(1), (std::vector<wxString>{"1  class Foo", "2  function Foo"}));

    m_notebook->FindReferences("Foo");
    EXPECT_EQ(Children(TopSearch()).size(), 2u);
    const std::vector<wxString> refs = Lines(0);
    EXPECT_EQ(std::count(refs.begin(), refs.end(), "5  // Foo"), 0);
    EXPECT_EQ(std::count(refs.begin(), refs.end(), "6  s = \"Foo\";"), 0);
    EXPECT_EQ(std::count(refs.begin(), refs.end(), "7  x = Foo;"), 1);
    EXPECT_TRUE(Tree()->GetItemText(TopSearch()).StartsWith("Search results for references to 'Foo'"));
    // The newest search is on top.
    EXPECT_EQ(Children(Tree()->m_root).size(), 2u);
}

// Closed files of alternating languages go through one hidden editor: each
// is searched with its own language's patterns and rules of what is code
// (block comments and 'x' literals are C's, `x` literals Zorvane's), and
// tabs expand to blanks.
TEST_F(SearchTest, ClosedFilesOfMixedLanguagesSearchedEachInItsOwn) {
    const std::string c = "class Foo {\n\tx = Foo; /* Foo */ y = 'Foo';\n";
    const std::string z = "class Foo\n\tfunction Foo /* Foo */\n";
    m_services.files = {Write("a1.c", c), Write("b1.qz", z), Write("a2.c", c), Write("b2.qz", z)};
    const std::vector<wxString> inC{"1  class Foo {", "2  x = Foo; /* Foo */ y = 'Foo';"};
    const std::vector<wxString> inZorvane{"1  class Foo", "2  function Foo /* Foo */"};
    struct Case {
        const char* title;
        std::function<void()> run;
    };
    const Case cases[] = {
        {"Search results for definitions of 'Foo': 8 matches found in 4 files",
         [&] { m_notebook->FindDefinitions("Foo"); }},
        {"Search results for references to 'Foo': 10 matches found in 4 files",
         [&] { m_notebook->FindReferences("Foo"); }},
        {"Search results for 'Foo': 14 matches found in 4 files",
         [&] {
             EditSearchRepNotebook* book = Dialog();
             book->SetSelection(2);
             book->SetSearchDomain(1);
             book->SetSearchFlags(0);
             book->ShowValuesOnCurrentPage();
             Press(ID_SEARCH_LIST_ALL, "Foo");
         }},
    };
    for (const Case& search : cases) {
        SCOPED_TRACE(search.title);
        search.run();
        EXPECT_EQ(Tree()->GetItemText(TopSearch()), search.title);
        for (size_t file = 0; file < 4; ++file) EXPECT_EQ(Lines(file), file % 2 == 0 ? inC : inZorvane) << file;
    }
    // The match keeps the line with its tab expanded and the column of the
    // match with the tab counted to its stop.
    wxTreeItemIdValue cookie;
    const wxTreeItemId first = Tree()->GetFirstChild(TopSearch(), cookie);
    wxTreeItemIdValue inner;
    wxTreeItemId match = Tree()->GetFirstChild(first, inner);
    match = Tree()->GetNextChild(first, inner);
    auto* item = dynamic_cast<SearchResultTreeItem*>(Tree()->GetItemData(match));
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->GetLineText(), "    x = Foo; /* Foo */ y = 'Foo';\n");
    EXPECT_EQ(item->GetHit().column, 8);
}

TEST_F(SearchTest, ListAllOverProjectAndImports) {
    // Two sources import one name: it is looked up once, from the first
    // file's folder.
    const wxString a = Write("p/a.qz", "import \"lib.qz\";\naaaa\n");
    const wxString b = Write("q/b.qz", "import \"lib.qz\";\n");
    Write("p/lib.qz", "aa in p\n");
    Write("q/lib.qz", "aa in q\n");
    // A header in a quoted folder relative to the source; "" is ignored.
    const wxString c = Write("p/c.c", "#include \"h.h\"\n");
    Write("p/inc/h.h", "aa header\n");
    m_services.headerDirs = {"\"\"", "\"inc\"", ""};
    const wxString missing = m_dir + "/p/missing.qz";
    m_services.files = {a, b, missing, c};
    EXPECT_EQ(m_notebook->CollectImportedFiles(),
              wxArrayString(2, std::vector<wxString>{m_dir + "/p/lib.qz", m_dir + "/p/inc/h.h"}.data()));

    // Unsaved text of an open file is searched.
    Edit* open = Open("q/b.qz", "import \"lib.qz\";\n");
    open->AppendText("aa unsaved\n");

    EditSearchRepNotebook* book = Dialog();
    book->SetSelection(2);
    book->SetSearchDomain(2);
    book->ShowValuesOnCurrentPage();
    Press(ID_SEARCH_LIST_ALL, "aa");
    // a.qz: "aaaa" three times on one line; b.qz once; p/lib.qz, h.h once.
    EXPECT_EQ(Tree()->GetItemText(TopSearch()), "Search results for 'aa': 6 matches found in 4 files");
    EXPECT_EQ(Lines(0), std::vector<wxString>{"2  aaaa"});
    EXPECT_EQ(Lines(1), std::vector<wxString>{"2  aa unsaved"});
    EXPECT_TRUE(qztest::WasLogged("missing.qz"));
    EXPECT_EQ(m_notebook->m_runningSearch, nullptr);

    // Headers open from the editor's context; a missing one is reported
    // with the folders searched.
    m_notebook->OpenHeader("h.h", m_dir + "/p");
    EXPECT_EQ(m_notebook->GetCurrentEdit()->GetFileName().GetFullName(), "h.h");
    m_notebook->OpenHeader("nowhere.h", m_dir + "/p");
    EXPECT_TRUE(qztest::WasLogged("Header \"nowhere.h\" not found in path \"" + m_dir + "/p:" + m_dir + "/p/inc\"."));
}

// ---- the results tree --------------------------------------------------------------------------

TEST_F(SearchTest, ResultsTreeNodesActivationAndMenu) {
    std::string text;
    for (int line = 1; line <= 1300; ++line) {
        if (line == 7)
            text += "x x\tx\n";
        else if (line == 9 || line == 42 || line == 1234)
            text += "  x here  \n";
        else
            text += "-\n";
    }
    const wxString path = Write("t.c", text);
    m_services.files = {path};
    EditSearchRepNotebook* book = Dialog();
    book->SetSelection(2);
    book->SetSearchDomain(1);
    book->ShowValuesOnCurrentPage();
    Press(ID_SEARCH_LIST_ALL, "x");
    const wxTreeItemId search = TopSearch();
    EXPECT_EQ(Tree()->GetItemText(search), "Search results for 'x': 6 matches found in 1 files");
    EXPECT_EQ(Lines(), (std::vector<wxString>{"7  x x    x", "9  x here", "42  x here", "1234  x here"}));
    // Right-aligned numbers: the fill makes every number end near one place.
    wxTreeItemIdValue cookie;
    const wxTreeItemId file = Tree()->GetFirstChild(search, cookie);
    std::vector<int> ends;
    for (const wxString& node : Children(file)) ends.push_back(Tree()->GetTextExtent(node.BeforeFirst(' ')).GetWidth());
    const int fill = Tree()->GetTextExtent(wxString(wxUniChar(0x2006))).GetWidth();
    for (int end : ends) EXPECT_LE(std::abs(end - ends[0]), std::max(fill, 1));

    // A file node opens its first match; a match opens where its line went.
    Tree()->SelectItem(file);
    Tree()->ActivateSelection();
    ASSERT_NE(m_notebook->GetCurrentEdit(), nullptr);
    Edit* edit = m_notebook->GetCurrentEdit();
    EXPECT_EQ(edit->GetCurrentLine(), 6);
    edit->InsertText(0, "a\nb\nc\n");
    wxTreeItemIdValue inner;
    wxTreeItemId match = Tree()->GetFirstChild(file, inner);
    match = Tree()->GetNextChild(file, inner);  // line 9
    Tree()->SelectItem(match);
    Tree()->ActivateSelection();
    EXPECT_EQ(edit->GetCurrentLine(), 11);

    // A plain search node refills the dialog and adds nothing.
    book->SetFindText("other");
    book->SetSearchFlags(0);
    Tree()->SelectItem(search);
    Tree()->ActivateSelection();
    EXPECT_EQ(book->GetFindText(), "x");
    EXPECT_EQ(Children(Tree()->m_root).size(), 1u);

    // Redo keeps the node in place with new counts.
    m_notebook->FindDefinitions("nothing");
    EXPECT_EQ(Children(Tree()->m_root).size(), 2u);
    edit->AppendText("x again\n");
    Tree()->SelectItem(search);
    std::vector<qztest::PopupEntry> seen;
    qztest::OnNextPopup([&](const std::vector<qztest::PopupEntry>& entries) {
        seen = entries;
        return int(EditorSearchHistory::ID_REDO);
    });
    wxTreeEvent menu(wxEVT_TREE_ITEM_MENU, Tree(), search);
    Tree()->OnItemMenu(menu);
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen[0].label, "Delete");
    EXPECT_EQ(seen[1].label, "Clear all");
    EXPECT_EQ(seen[2].label, "Redo this search");
    std::vector<wxString> searches = Children(Tree()->m_root);
    ASSERT_EQ(searches.size(), 2u);
    EXPECT_EQ(searches[1], "Search results for 'x': 7 matches found in 1 files");
    // A definitions node runs again as a new search on top.
    Tree()->SelectItem(TopSearch());
    Tree()->ActivateSelection();
    EXPECT_EQ(Children(Tree()->m_root).size(), 3u);
    Tree()->SelectItem(TopSearch());
    Tree()->DoMenuCommand(EditorSearchHistory::ID_DELETE);
    EXPECT_EQ(Children(Tree()->m_root).size(), 2u);
    Tree()->SelectItem(TopSearch());
    Tree()->DoMenuCommand(EditorSearchHistory::ID_CLEAR_ALL);
    EXPECT_TRUE(Children(Tree()->m_root).empty());
    // Searches left at exit give back their ids cleanly.
    m_notebook->FindReferences("x");
}

// The results pane of the main window floats over its editors (or its
// client area while no file is open) at its first showing, not at the
// screen's corner over the menus.
class SearchPaneTest : public FrameTest {};

TEST_F(SearchPaneTest, FirstShowingFloatsOverTheClientAreaNotTheMenus) {
    for (const bool withFile : {false, true}) {
        SCOPED_TRACE(withFile ? "a file open" : "no file open");
        QzGuiFrame* frame = makeFrame();
        frame->SetSize(120, 90, 900, 700);
        qztest::Flush();
        if (withFile) {
            const wxString path = m_root + "/open.qz";
            std::ofstream(path.utf8_string()) << "class X\n";
            ASSERT_TRUE(frame->m_editorNotebook->OpenFile(path, true));
            qztest::Flush();
        }
        frame->m_editorNotebook->ShowSearchResultsPane();
        qztest::Flush();
        wxAuiPaneInfo& pane = frame->m_auiManager.GetPane("p_searchResults");
        ASSERT_TRUE(pane.IsOk());
        EXPECT_TRUE(pane.IsFloating());
        ASSERT_NE(pane.frame, nullptr);
        const wxRect floating = pane.frame->GetScreenRect();
        const wxRect menus = frame->GetMenuBar()->GetScreenRect();
        const wxRect client(frame->ClientToScreen(wxPoint(0, 0)), frame->GetClientSize());
        EXPECT_FALSE(floating.Intersects(menus)) << floating.x << "," << floating.y;
        EXPECT_TRUE(client.Contains(floating.GetTopLeft())) << floating.x << "," << floating.y;
        if (withFile) {
            const wxRect editors = frame->m_editorNotebook->GetScreenRect();
            EXPECT_TRUE(editors.Contains(floating.GetTopLeft())) << floating.x << "," << floating.y;
        }
        frame->Destroy();
        qztest::Flush();
    }
}

// A found text becomes the editor's selection, which the editing control
// also offers to other programs as the X primary selection; the toolkit's
// copy of it is still held when the program ends.  The program must end
// without a leak report all the same: unlike the other tests of this
// program, this one leaves the primary selection as Find next made it.
TEST(SearchAtExit, FindNextLeavesItsSelectionOfferedToOtherPrograms) {
    auto* frame = new wxFrame(nullptr, wxID_ANY, "find next", wxPoint(0, 0), wxSize(600, 400));
    auto* notebook = new EditorNotebook(frame, wxID_ANY);
    frame->Show();
    const wxString dir = wxFileName::CreateTempFileName("qzfindnext");
    wxRemoveFile(dir);
    ASSERT_TRUE(wxMkdir(dir, 0700));
    const wxString path = dir + "/a.qz";
    std::ofstream(path.utf8_string(), std::ios::binary) << "one two three\n";
    ASSERT_TRUE(notebook->OpenFile(path, true));
    EditSearchRepNotebook* book = notebook->EnsureSearchDialog();
    ASSERT_NE(book, nullptr);
    book->SetSearchFlags(0);
    notebook->FindInCurrent(book, "two");
    Edit* edit = notebook->GetCurrentEdit();
    ASSERT_NE(edit, nullptr);
    EXPECT_EQ(edit->GetSelectedText(), "two");
    EXPECT_TRUE(edit->HasSearchHit());
    frame->Destroy();
    qztest::Flush();
    wxFileName::Rmdir(dir, wxPATH_RMDIR_RECURSIVE);
}

TEST_F(SearchTest, MatchNodeFill) {
    m_notebook->ShowSearchResultsPane();
    ASSERT_NE(Tree(), nullptr);
    EXPECT_TRUE(Tree()->MatchNodeText(6, "\t a \n").EndsWith("7  a"));
    // Wider than "99999": no fill at all.
    EXPECT_EQ(Tree()->MatchNodeText(1234566, "b"), "1234567  b");
}

}  // namespace
