// Find all in files: the engine that fills a search of the results pane, the
// three ways to start a search, the files that the project's sources import
// or include, and the header search folders.
#include <algorithm>
#include <set>

#include <wx/aui/aui.h>
#include <wx/filename.h>
#include <wx/log.h>

#include "dialogs/EditSearchRepNotebook.hpp"
#include "editor/Edit.hpp"
#include "editor/EditSearch.hpp"
#include "editor/ImportScanner.hpp"
#include "editor/Languages.hpp"
#include "gui/EditorNotebook.hpp"
#include "gui/SearchResults.hpp"
#include "gui_base/FilePaths.hpp"
#include "gui_base/FrameServices.hpp"
#include "gui_base/GuiAssert.hpp"

using qzgui::Edit;

namespace {

// The patterns of a definitions search for `name` (engine regular
// expressions; the name is inserted unchanged).
wxArrayString DefinitionPatterns(const wxString& name, bool zorvane) {
    // Each pair is wrapped around the searched name to make one pattern: before + name + after.
    struct Pair {
        const char* before;
        const char* after;
    };
    // Each keyword comes twice because the bracket class must consume a character: it cannot match
    // when the name is the last thing on its line, so the "$" variant covers that case. For the
    // name Foo, "class Foo(" matches the first pattern, a bare "class Foo" the second, and "class
    // FooBar" neither.
    static const Pair kZorvane[] = {
        {"class[ \\t]+", "[^a-zA-Z0-9_]"},    {"class[ \\t]+", "$"},
        {"function[ \\t]+", "[^a-zA-Z0-9_]"}, {"function[ \\t]+", "$"},
        {"selector[ \\t]+", "[^a-zA-Z0-9_]"}, {"selector[ \\t]+", "$"},
        {"schema[ \\t!]+", "[^a-zA-Z0-9_]"},  {"schema[ \\t!]+", "$"},
    };
    // What follows the name separates a definition from a mere mention: "struct Foo {" and "struct
    // Foo : Base" match, while "struct Foo* p" does not. The pattern ending in "[,;]" finds names
    // closing a typedef such as "} Foo;", but also plain declarations such as "int Foo;". The last
    // one finds function pointer names such as "(*Foo)(int)"; its bare parentheses are literal
    // because FindDefinitions does not ask for POSIX syntax.
    static const Pair kC[] = {
        {"class[ \\t]+", "[ \t]*[:{/]"},  {"class[ \\t]+", "[ \t]*$"},
        {"struct[ \\t]+", "[ \t]*[:{/]"}, {"struct[ \\t]+", "[ \t]*$"},
        {"union[ \\t]+", "[ \t]*[{/]"},   {"union[ \\t]+", "[ \t]*$"},
        {"typename[ \\t]+", "[^a-zA-Z0-9_]"},
        {"[ \t,*]", "[,;]"},
        {"([ \t]*\\*[\t]*", "[ \\t]*)[ \\t]*("},
    };
    wxArrayString patterns;
    if (zorvane) {
        for (const Pair& p : kZorvane) patterns.push_back(wxString(p.before) + name + p.after);
    } else {
        for (const Pair& p : kC) patterns.push_back(wxString(p.before) + name + p.after);
    }
    return patterns;
}

// An editor without a language, or whose language has no name, counts as not Zorvane and so gets
// the C patterns.
bool IsZorvane(const Edit& edit) {
    const qzgui::LanguageInfo* language = edit.GetLanguage();
    return language != nullptr && language->name != nullptr && wxString(language->name) == "Zorvane";
}

}  // namespace

// The unchecked downcast relies on ShowSearchResultsPane storing an EditorSearchHistory in
// m_searchResults. The result is null while there is no pane, so callers test it.
EditorSearchHistory* EditorNotebook::GetSearchResults() const {
    return static_cast<EditorSearchHistory*>(m_searchResults.get());
}

void EditorNotebook::DetachSearchResults() {
    if (EditorSearchHistory* tree = GetSearchResults()) tree->ForgetNotebook();
}

// Reuses the existing tree if there is one, otherwise creates it. Without an AUI manager the tree
// is still created and stored, but no pane is made for it.
void EditorNotebook::ShowSearchResultsPane() {
    wxAuiManager* manager = GetParent() != nullptr ? wxAuiManager::GetManager(GetParent()) : nullptr;
    if (EditorSearchHistory* tree = GetSearchResults()) {
        if (manager != nullptr) {
            wxAuiPaneInfo& pane = manager->GetPane(tree);
            // For a window it does not manage, GetPane returns a shared invalid pane object, which
            // must not be modified.
            if (pane.IsOk()) pane.Show();
            manager->Update();
        }
        return;
    }
    EditorSearchHistory* tree = new EditorSearchHistory(this, wxID_ANY);
    m_searchResults = tree;
    if (manager != nullptr) {
        // Floating over the top right of the editors (of the main window's
        // client area while no file is open), never where the window system
        // puts a frame without a position: the screen's corner, over the
        // menus.
        wxWindow* frame = GetParent();
        // The parent is not null here, because a manager is looked up only when there is a parent.
        wxRect area = IsShownOnScreen() ? GetScreenRect()
                                        : wxRect(frame->ClientToScreen(wxPoint(0, 0)), frame->GetClientSize());
        const wxSize size = tree->GetSize();
        const int inset = 16;
        // Keeps the pane 16 pixels inside the right edge, but never left of the area. With left
        // 100, right 1099 and a width of 300, x is 783; with right 350 it would be 34, so 100 is
        // used.
        const wxPoint at(std::max(area.GetLeft(), area.GetRight() - size.GetWidth() - inset), area.GetTop() + inset);
        manager->AddPane(tree, wxAuiPaneInfo()
                                   .DefaultPane()
                                   .Name("p_searchResults")
                                   .Caption("Search results")
                                   .CloseButton(true)
                                   .Float()
                                   .FloatingPosition(at)
                                   .FloatingSize(size));
        manager->Update();
    }
}

// Common path of the three ways to start a search. The running search is tested first, so a
// refused request neither shows the pane nor adds a search to it. m_runningSearch itself is set
// later, in DoFindAllInFiles.
void EditorNotebook::StartSearch(const wxString& text, int domain, int flags, int type) {
    if (m_runningSearch != nullptr) return;  // one search at a time
    ShowSearchResultsPane();
    EditorSearchHistory* tree = GetSearchResults();
    if (tree == nullptr) return;
    DoFindAllInFiles(tree->NewSearch(text, domain, flags, EditorSearchResults::SearchType(type)));
}

void EditorNotebook::FindReferences(const wxString& name) {
    StartSearch(name, 2, wxSTC_FIND_WHOLEWORD | wxSTC_FIND_MATCHCASE, EditorSearchResults::SearchType_references);
}

// The whole word flag is not needed, since the patterns themselves delimit the name. The plain
// name is stored as the search text; the patterns are built for each file once its language is
// known.
void EditorNotebook::FindDefinitions(const wxString& name) {
    StartSearch(name, 2, wxSTC_FIND_REGEXP | wxSTC_FIND_MATCHCASE, EditorSearchResults::SearchType_definitions);
}

void EditorNotebook::ListAllInFiles(EditSearchRepNotebook* dialog, const wxString& text) {
    StartSearch(text, dialog->GetSearchDomain(), dialog->GetSearchFlags(), EditorSearchResults::SearchType_normal);
}

// Runs every pattern over one editor and adds the matches to the results. A return value of false
// means that the search is gone and the caller must not touch it again.
bool EditorNotebook::SearchInEditor(Edit& edit, EditorSearchResults& results, const wxArrayString& patterns) {
    // References and definitions count only in code; a normal search keeps every match.
    const bool codeOnly = results.GetSearchType() != EditorSearchResults::SearchType_normal;
    const int flags = results.GetFlags();
    // The minimum of 1 keeps a negative width from becoming a huge size_t and a zero width from
    // deleting tabs. Each tab becomes the same number of blanks, whatever its column: with width
    // 4, "a<tab>b" gets four blanks between the letters.
    const wxString blanks(' ', static_cast<size_t>(std::max(edit.GetTabWidth(), 1)));
    const wxString file = edit.GetFileName().GetFullPath();
    // The file's node is added with its first accepted match, so files without one do not appear.
    bool fileNode = false;
    // The line of the last match, read once for all its matches.
    int lastLine = -1;
    wxString lineText, shown;
    bool shownMade = false;
    for (const wxString& pattern : patterns) {
        int position = 0;
        // position is both input and output: the search starts there, and after a match it holds
        // the match's start.
        while (qzgui::FindInTarget(edit, position, pattern, flags)) {
            const int start = position;
            const int line = edit.LineFromPosition(start);
            if (line != lastLine) {
                lastLine = line;
                lineText = edit.GetLine(line);
                shownMade = false;
            }
            // Editor positions count bytes, while lineText is indexed by character, hence the
            // conversion. In UTF-8, the x in "é = x" is at byte 5 but at character 4.
            const bool code =
                !codeOnly ||
                edit.IsCodePosition(lineText,
                                    static_cast<unsigned>(edit.CountCharacters(edit.PositionFromLine(line), start)));
            if (code) {
                if (!fileNode) {
                    results.AddFileNode(file);
                    fileNode = true;
                }
                if (!shownMade) {
                    shown = lineText;
                    shown.Replace("\t", blanks);
                    shownMade = true;
                }
                EditorSearchHit hit;
                hit.file = file;
                hit.line = line;
                hit.column = edit.GetColumn(start);
                hit.trackingId = results.GetTrackingId();
                results.AddHit(hit, shown);
            }
            // Overlapping matches count: go on one character after the start.
            if (start >= edit.GetLength()) break;
            // Searching "aa" in "aaa" thus gives matches at 0 and 1. PositionAfter does not move
            // at the end of the text, so without the test above an empty match there, as "$" can
            // give, would repeat forever.
            position = edit.PositionAfter(start);
        }
    }
    // Must come after the last use of edit and results, as events run here. The return below only
    // compares the pointer and does not follow it.
    results.KeepProgressShown();
    // The pending events that ran may have deleted the search.
    return m_runningSearch == &results;
}

// Domain 0 searches the open editors, 1 the project's files, and 2 those plus the files they
// import. m_runningSearch is set before anything that may run events, so a second search cannot
// start in between, and it is compared again afterwards to notice that this one went away.
void EditorNotebook::DoFindAllInFiles(EditorSearchResults* results, bool reset) {
    if (results == nullptr || m_runningSearch != nullptr) return;
    m_runningSearch = results;
    if (reset) {
        results->Reset();
        if (m_runningSearch != results) return;
    }
    const int domain = results->GetDomain();
    const int type = results->GetSearchType();
    const wxArrayString plain(1, &results->GetText());
    bool completed = true;
    bool alive = true;
    if (domain == 0) {
        if (type != EditorSearchResults::SearchType_normal) {
            qzgui::LogAssertionFailure("notebook_find_all", __LINE__);
            wxLogError("Unexpected search type");
            m_runningSearch = nullptr;
            return;
        }
        // By index: pages may come and go while pending events run.
        for (size_t i = 0; alive && i < GetPageCount(); ++i) {
            if (Edit* edit = GetEdit(static_cast<int>(i))) alive = SearchInEditor(*edit, *results, plain);
        }
    } else if (domain == 1 || domain == 2) {
        std::vector<wxString> files;
        if (FrameServices* services = GetFrameServices()) files = services->GetProjectFileNames();
        if (domain == 2)
            for (const wxString& name : CollectImportedFiles()) files.push_back(name);
        // Files that are not open are loaded into one hidden editor of the
        // search's own, which it destroys.
        wxWeakRef<Edit> hidden;
        const int tabWidth = SourceTabWidth();
        for (const wxString& path : files) {
            if (!alive) break;
            // An open file is searched in its page, so unsaved changes are included.
            Edit* edit = GetEdit(FindPageByFileName(path));
            if (edit == nullptr) {
                // Created only when the first file that is not open turns up, then reused for the
                // others. The weak reference becomes null if the editor is destroyed along with
                // its parent while events run.
                if (!hidden) {
                    EditorSearchHistory* tree = GetSearchResults();
                    Edit* made = new Edit(tree != nullptr ? static_cast<wxWindow*>(tree) : GetParent());
                    made->Hide();
                    // With an empty mask, loading file after file sends no modification events.
                    made->SetModEventMask(0);
                    made->KeepStylesAcrossLoads(true);
                    hidden = made;
                }
                // A file that cannot be read is reported by the editor and
                // passed over.
                if (!hidden->LoadFile(path, tabWidth)) continue;
                edit = hidden.get();
            }
            const bool definitions = type == EditorSearchResults::SearchType_definitions;
            // Patterns are chosen per file, after loading, because one search can cover both
            // Zorvane and C sources.
            alive = SearchInEditor(*edit, *results, definitions ? DefinitionPatterns(results->GetText(), IsZorvane(*edit))
                                                                : plain);
        }
        if (hidden) hidden->Destroy();
    } else {
        completed = false;
    }
    // m_runningSearch needs no reset here: alive is false only when it no longer points to this
    // search.
    if (!alive) return;  // the search went away meanwhile
    m_runningSearch = nullptr;
    results->Finish(!completed);
    if (completed) ClearTrackedLines(results->GetTrackingId());
}

// The given folder comes first, then the configured ones in their order, so a header beside the
// source wins over one of the same name elsewhere. Relative entries are resolved against dir.
std::vector<wxString> EditorNotebook::BuildHeaderSearchPath(const wxString& dir) const {
    std::vector<wxString> folders{dir};
    FrameServices* services = GetFrameServices();
    if (services == nullptr) return folders;
    for (wxString entry : services->GetHeaderSearchDirs()) {
        if (entry.empty()) continue;
        if (entry.StartsWith("\"") && entry.EndsWith("\"")) {
            // Skips an empty pair of quotes and also a lone quote, which passes both tests above
            // and would make length() - 2 wrap around.
            if (entry.length() < 3) continue;
            entry = entry.Mid(1, entry.length() - 2);
        }
        folders.push_back(qzgui::AbsoluteFolder(entry, dir));
    }
    return folders;
}

// The first existing file wins. An absolute name is checked as it stands, without the search
// folders. found is left unchanged when the result is false.
bool EditorNotebook::FindInHeaderSearchPath(const wxString& name, const wxString& dir, wxString& found) const {
    if (name.empty()) return false;
    if (qzgui::IsAbsoluteName(name)) {
        if (!wxFileName::FileExists(name)) return false;
        found = name;
        return true;
    }
    for (const wxString& folder : BuildHeaderSearchPath(dir)) {
        const wxString candidate = qzgui::AbsolutePath(folder + wxFileName::GetPathSeparator() + name, dir);
        if (wxFileName::FileExists(candidate)) {
            found = candidate;
            return true;
        }
    }
    return false;
}

// Goes one level deep: only the project's own files are scanned, not the files they import.
wxArrayString EditorNotebook::CollectImportedFiles() {
    wxArrayString result;
    FrameServices* services = GetFrameServices();
    if (services == nullptr) return result;
    const std::vector<wxString> files = services->GetProjectFileNames();
    // Starts with the project's files, so an import that resolves to one of them is not returned,
    // and DoFindAllInFiles does not search it twice.
    std::set<wxString> known(files.begin(), files.end());
    std::set<wxString> seen;
    qzgui::ImportScanner scanner;
    for (const wxString& file : files) {
        const int page = FindPageByFileName(file);
        // As in the search itself, the text of an open page takes precedence over the file on
        // disk.
        const wxArrayString names = page >= 0 ? scanner.ScanText(GetEdit(page)->GetText()) : scanner.ScanFile(file);
        const wxString dir = wxFileName(file).GetPath();
        for (const wxString& name : names) {
            if (name.empty() || !seen.insert(name).second) continue;
            wxString found;
            if (FindInHeaderSearchPath(name, dir, found) && known.insert(found).second) result.push_back(found);
        }
    }
    return result;
}

void EditorNotebook::OpenHeader(const wxString& name, const wxString& directory) {
    wxString found;
    if (FindInHeaderSearchPath(name, directory, found)) {
        OpenFile(found, true);
        return;
    }
    // Only for the message: the folders just tried, in search order and joined by colons, as in
    // "/a:/b".
    wxString path;
    for (const wxString& folder : BuildHeaderSearchPath(directory)) {
        if (!path.empty()) path << ':';
        path << folder;
    }
    wxLogError("Header \"%s\" not found in path \"%s\".", name, path);
}
