// Commands that start the external editor, from the templates in the
// settings store.  Every command is an argument vector: file names, line and
// column are never spliced into a text that anything splits again.
//
// Markers: $f and $F (the files; in an open command a word holding one gives
// one argument per file), $l and $c (line and column, go-to only), $$ and $!
// (a "$").  Any other "$" is copied.  The template is read once from left to
// right, so a "$" inside a file name is never taken for a marker.
//
// Direct mode: the template is split into words by Unix shell rules and the
// editor program is started with them.  Shell mode (RunEditorAsShellProgram):
// /bin/sh -c runs the template with the markers turned into references to its
// positional parameters, and the file names, line and column are passed as
// those parameters.  Each reference is written for the quoting around its
// marker (none, double or single quotes), so that every value reaches the
// editor as exactly one argument; as in direct mode, a word of the open
// command that holds a file marker is repeated once per file.
#pragma once

#include <vector>

#include <wx/arrstr.h>
#include <wx/string.h>

struct EditorCommand {
    std::vector<wxString> argv;  // empty: the template is empty
    bool shell = false;          // run to completion; success is exit status 0
};

// The go-to template: EditorGotoMeta, else EditorFileMeta followed by a blank
// and EditorOptsMeta, else the empty text.
wxString GetEditorGotoMeta();

// From the given templates and editor program (shell: the shell form).
EditorCommand MakeEditorOpenCommand(const wxString& templ, const wxString& editor, bool shell,
                                    const wxArrayString& files);
EditorCommand MakeEditorGotoCommand(const wxString& templ, const wxString& editor, bool shell, const wxString& file,
                                    const wxString& line, const wxString& column);

// The same from the settings store.
EditorCommand BuildEditorOpenCommand(const wxArrayString& files);
EditorCommand BuildEditorGotoCommand(const wxString& file, const wxString& line, const wxString& column);

// Starts the command: direct mode starts the program and reaps it later
// (success: it started); shell mode waits for it (success: exit status 0)
// with the windows disabled and kept drawn, handling none of the program's
// own queued events until it ends.  Arguments go out in the bytes the file system
// knows the names by (the locale's encoding; a name that is no valid text
// keeps its own bytes).  An empty command, an argument that has no such
// bytes, or an editor program that is empty or not executable, starts nothing
// and fails.
bool RunEditorCommand(const EditorCommand& command);

// What the main window's callers do: false with the message to show when
// nothing could be run or the editor reported failure.
bool OpenFilesInExternalEditor(const wxArrayString& files, wxString& message);
bool GotoLocationInExternalEditor(const wxString& file, unsigned line, unsigned column, wxString& message);
