// The command that runs a compiler's own preprocessor over one C file, built
// from the compiler definition's argument template.  The result is an
// argument vector: children are started from it, nothing re-splits it.
//
// Template markers: $i include group, $d define group, $f source file,
// $o output file, $x extra options, $$ a "$"; any other "$" is copied.  The
// template is read once from left to right, so substituted text is never
// taken for markers.  Literal text (the template's own characters and the
// include/define intros and separators) is split into arguments at blanks;
// values (folders, definitions, file names) are glued into the current
// argument whole, blanks included.  An empty separator separates items by an
// argument boundary.  The extra options are split into words like any
// option text, each word its own argument.
#pragma once

#include <vector>

#include <wx/string.h>

struct CompilerDefinition;

struct PreprocessorCommand {
    std::vector<wxString> argv;  // argv[0] is the definition's ExecutableFile
    wxString displayText;        // for showing only
    wxString folder;             // where the command runs: the source's folder
};

// The arguments joined by one blank, an argument that is empty or holds a
// blank, tab, double quote or backslash shown in double quotes with \" and \\.
wxString PreprocessorDisplayText(const std::vector<wxString>& argv);

// The file the preprocessor writes for `sourceFile` (which may be in double
// quotes): its extension replaced by the definition's PreprocessedExt.
wxString PreprocessedFileName(const CompilerDefinition& definition, const wxString& sourceFile);

// True when every source of the list gets a preprocessed file of its own that
// is none of the sources.  Otherwise false, with `error` holding one line for
// each source whose preprocessed file would be a source, and one for each
// source whose preprocessed file an earlier source would write too (naming
// both sources and that file).
bool CheckPreprocessedFileNames(const CompilerDefinition& definition, const std::vector<wxString>& sourceFiles,
                                wxString& error);

// One command per source file, in order.  False, with `error` set as by
// CheckPreprocessedFileNames and `commands` empty, when that check fails.
bool ExpandPreprocessorCommand(const CompilerDefinition& definition, const std::vector<wxString>& projectIncludeDirs,
                               const std::vector<wxString>& projectDefinitions,
                               const std::vector<wxString>& sourceFiles, const wxString& extraOptions,
                               std::vector<PreprocessorCommand>& commands, wxString& error);
