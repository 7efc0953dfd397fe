// File names as the names they are: made absolute, normalised, compared and
// cut against a folder without expanding environment variables or "~".  A
// file may well be called "$TERM.qz", "$(x).qz" or "~x.qz", and a name a
// user or a tool gives is never a template.  Every place that compares or
// normalises the name of a file the user works on calls these, never the
// toolkit's SameAs or default Normalize (which expand environment
// variables) nor its MakeAbsolute (which expands "~").
#pragma once

#include <vector>

#include <wx/filename.h>
#include <wx/string.h>

namespace qzgui {

// True when `name` starts at the root ("~x/a.qz" does not).
bool IsAbsoluteName(const wxString& name);

// `name` made absolute against the folder `base` (the working folder when
// empty; a relative base is itself taken from the working folder), with
// ".", ".." and empty parts resolved.
wxFileName AbsoluteFileName(const wxString& name, const wxString& base = wxString());
// The same as a path.
wxString AbsolutePath(const wxString& name, const wxString& base = wxString());

// The index of the first of `paths` (absolute and normalised, as
// AbsolutePath gives them) that is the file `name` names: the same absolute
// path, else the same existing file reached another way (through a link);
// -1 when none is.
int FindSameFile(const wxString& name, const std::vector<wxString>& paths);

// A folder a user configured (a header search folder, say) made absolute
// against `base` as AbsolutePath does, after a shell's reading of a leading
// "~": "~" alone or before "/" is the home folder, "~user" that user's home;
// a "~x" that names no user is a folder of that name.  Without a trailing
// separator.
wxString AbsoluteFolder(const wxString& folder, const wxString& base);

// When `path` lies inside the folder `folder` (both taken as AbsolutePath
// takes them), sets `relative` to the part below the folder and answers true.
bool RelativeToFolder(const wxString& path, const wxString& folder, wxFileName& relative);

}  // namespace qzgui
