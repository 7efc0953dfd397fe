#include "gui_base/NameFitting.hpp"

#include <algorithm>
#include <map>
#include <numeric>
#include <vector>

#include <wx/control.h>
#include <wx/dcclient.h>
#include <wx/display.h>
#include <wx/settings.h>
#include <wx/window.h>

namespace qzgui {

namespace {

// What the toolkit puts in place of the characters it leaves out.
const wxString kDots = wxS("...");

// The work area of the display that shows `window` (the first one before
// it is shown).
wxRect workAreaOf(wxWindow& window)
{
    const int number = wxDisplay::GetFromWindow(&window);
    return wxDisplay(number == wxNOT_FOUND ? 0u : unsigned(number)).GetClientArea();
}

// Fits names in one device context, made once for all of them.
class Fitter {
public:
    Fitter(wxWindow& window, int room) : m_dc(&window), m_room(room)
    {
        m_dc.SetFont(window.GetFont());
    }

    // `name` whole where it fits, else shortened in its middle; whole too
    // where that leaves no fewer characters.
    wxString Fit(const wxString& name)
    {
        if (m_dc.GetTextExtent(name).x <= m_room)
            return name;
        const wxString shortened = wxControl::Ellipsize(name, m_dc, wxELLIPSIZE_MIDDLE, m_room, wxELLIPSIZE_FLAGS_NONE);
        return shortened.length() < name.length() ? shortened : name;
    }

    // `name` shortened so that its character at `differs` stays in view: its
    // start, "...", the characters around that one, "..." and its end, in the
    // room (each part only as far as there is room for it); whole where not
    // even that character has room.
    wxString FitAround(const wxString& name, size_t differs)
    {
        const size_t length = name.length();
        if (length == 0)
            return name;
        differs = std::min(differs, length - 1);
        wxArrayInt widths;
        if (!m_dc.GetPartialTextExtents(name, widths) || widths.size() != length)
            return name;
        // The width of the characters [from, to).
        const auto span = [&widths](size_t from, size_t to) {
            return (to == 0 ? 0 : widths[to - 1]) - (from == 0 ? 0 : widths[from - 1]);
        };
        const int dots = m_dc.GetTextExtent(kDots).x;
        const int quarter = m_room / 4;
        size_t head = 0;
        while (head < differs && span(0, head + 1) <= quarter)
            ++head;
        size_t tail = length;
        while (tail - 1 > differs && span(tail - 1, length) <= quarter)
            --tail;
        const int rest = m_room - span(0, head) - span(tail, length) - 2 * dots;
        // A few characters before the one that differs, where there are.
        size_t from = differs >= head + 3 ? differs - 3 : head;
        size_t to = from;
        while (to < tail && span(from, to + 1) <= rest)
            ++to;
        if (to <= differs) {
            from = differs;
            to = from;
            while (to < tail && span(from, to + 1) <= rest)
                ++to;
            if (to <= differs)
                return name;
        }
        wxString shown = name.Left(head);
        if (from > head)
            shown += kDots;
        shown += name.Mid(from, to - from);
        if (to < tail)
            shown += kDots;
        shown += name.Mid(tail);
        return shown.length() < length ? shown : name;
    }

private:
    wxClientDC m_dc;
    const int m_room;
};

// The length of the start `a` and `b` have in common.
size_t commonStart(const wxString& a, const wxString& b)
{
    const size_t most = std::min(a.length(), b.length());
    size_t n = 0;
    while (n < most && a[n] == b[n])
        ++n;
    return n;
}

}  // namespace

int NameRoom(wxWindow& window, int characters, double share)
{
    const wxRect area = workAreaOf(window);
    return std::max(1, std::min(characters * window.GetCharWidth(), static_cast<int>(area.width * share)));
}

wxString FitNameToRoom(wxWindow& window, const wxString& name, int room)
{
    return Fitter(window, room).Fit(name);
}

wxString FitName(wxWindow& window, const wxString& name, int characters)
{
    return FitNameToRoom(window, name, NameRoom(window, characters));
}

wxArrayString FitNamesToRoom(wxWindow& window, const wxArrayString& names, int room)
{
    Fitter fitter(window, room);
    wxArrayString shown;
    shown.reserve(names.size());
    for (const wxString& name : names)
        shown.push_back(fitter.Fit(name));

    // The shortened names that look like another name: shortened anew
    // around where each differs from the name nearest to it (sorted, the
    // one before or after it among those that look alike).
    std::map<wxString, std::vector<size_t>> alike;
    for (size_t i = 0; i < names.size(); ++i)
        alike[shown[i]].push_back(i);
    for (auto& group : alike) {
        std::vector<size_t>& members = group.second;
        if (members.size() < 2)
            continue;
        std::sort(members.begin(), members.end(), [&names](size_t a, size_t b) { return names[a] < names[b]; });
        for (size_t k = 0; k < members.size(); ++k) {
            const wxString& name = names[members[k]];
            if (shown[members[k]] == name)
                continue;
            size_t differs = 0;
            bool other = false;
            for (size_t j = k; j-- > 0;)
                if (names[members[j]] != name) {
                    differs = std::max(differs, commonStart(name, names[members[j]]));
                    other = true;
                    break;
                }
            for (size_t j = k + 1; j < members.size(); ++j)
                if (names[members[j]] != name) {
                    differs = std::max(differs, commonStart(name, names[members[j]]));
                    other = true;
                    break;
                }
            if (other)
                shown[members[k]] = fitter.FitAround(name, differs);
        }
    }

    // Whatever still looks like another name is shown whole: different
    // names shown whole differ.
    for (bool changed = true; changed;) {
        changed = false;
        std::map<wxString, size_t> first;
        for (size_t i = 0; i < names.size(); ++i) {
            const auto found = first.emplace(shown[i], i);
            if (found.second || names[found.first->second] == names[i])
                continue;
            for (size_t j : {found.first->second, i})
                if (shown[j] != names[j]) {
                    shown[j] = names[j];
                    changed = true;
                }
        }
    }
    return shown;
}

wxString WrapToolTip(wxWindow& window, const wxString& text)
{
    wxClientDC dc(&window);
    dc.SetFont(wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT));
    const int character = dc.GetCharWidth();
    const int width = std::max(8 * character, std::min(70 * character, workAreaOf(window).width - 8 * character));
    wxString wrapped;
    wxString line;
    // Adds `piece` to the line, or starts the next with it where the line
    // would be too wide; a piece too wide for a line of its own is cut at
    // any character.
    const auto add = [&](const wxString& piece) {
        const wxString longer = line + piece;
        // Spaces at the end of a line take no room there.
        if (dc.GetTextExtent(wxString(longer).Trim(true)).x <= width) {
            line = longer;
            return;
        }
        if (!line.empty()) {
            wrapped += line.Trim(true);
            wrapped += '\n';
            line.clear();
        }
        wxString rest = piece;
        rest.Trim(false);
        while (!rest.empty() && dc.GetTextExtent(rest).x > width) {
            wxArrayInt widths;
            dc.GetPartialTextExtents(rest, widths);
            size_t fits = 0;
            while (fits < widths.size() && widths[fits] <= width)
                ++fits;
            fits = std::max<size_t>(fits, 1);
            wrapped += rest.Left(fits);
            wrapped += '\n';
            rest = rest.Mid(fits);
        }
        line = rest;
    };
    wxString piece;
    for (wxString::const_iterator c = text.begin(); c != text.end(); ++c) {
        if (*c == '\n') {
            add(piece);
            piece.clear();
            wrapped += line;
            wrapped += '\n';
            line.clear();
            continue;
        }
        // Each piece is a word with the spaces before it.
        if (*c != ' ' && !piece.empty() && piece.Last() == ' ' && piece.find_first_not_of(' ') != wxString::npos) {
            add(piece);
            piece.clear();
        }
        piece += *c;
    }
    add(piece);
    wrapped += line;
    return wrapped;
}

}  // namespace qzgui
