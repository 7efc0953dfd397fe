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

#include <sys/stat.h>
#include <sys/types.h>

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include <wx/string.h>

struct CompilerDefinition;

struct PreprocessorCommand {
    std::vector<wxString> argv;  // argv[0] is the definition's ExecutableFile
    wxString displayText;        // for showing only
    wxString folder;             // where the command runs: the source's folder
    wxString source;             // the file it preprocesses, without quotes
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

// ---- what a job may write ----------------------------------------------------

// The extensions of a project's own files, lower case: every kind the project
// tree lists as a source or header (of either kind of project) and the project
// file's.  A preprocessed file never takes one of them, in any letter case.
const std::vector<wxString>& ProjectFileExtensions();
bool IsProjectFileExtension(const wxString& extension);

// "" when the definition's PreprocessedExt can name preprocessed files: it
// starts with "." and holds something more, no "/" (the file lies beside its
// source) and is none of ProjectFileExtensions().  Otherwise the reason,
// naming the definition.
wxString PreprocessedExtensionProblem(const CompilerDefinition& definition);

// The files a job must never write over.
struct ProjectFilesToKeep {
    std::vector<wxString> files;  // every file of the project, not only the job's
    wxString projectFile;
    wxString searchPath;  // where a preprocessor named without a folder is found
};

// The check of a job's preprocessed files before anything runs: the
// extension (PreprocessedExtensionProblem), then for each source of
// `sourceFiles` that its preprocessed file is its own (CheckPreprocessedFileNames)
// and is none of the files to keep, nor the preprocessor the definition runs.
// A file counts as the same by its name, and, where the preprocessed file
// exists, by its identity (device and inode): another spelling of its name, a
// link to it or a case-folding file system that gives two names one file.
// False with one line for each problem in `error`, each naming both files and
// the definition.
bool CheckPreprocessedOutputs(const CompilerDefinition& definition, const std::vector<wxString>& sourceFiles,
                              const ProjectFilesToKeep& keep, wxString& error);

// ---- definitions ---------------------------------------------------------------

// A definition as a C preprocessor takes it on its command line: a name, or a
// function-like macro's name with its parameter list (names separated by
// commas, the last of which may be "..." or a name followed by "...", blanks
// around each), optionally followed by "=" and its value.
bool IsDefinition(const wxString& line);

struct DefinitionProblem {
    std::size_t line;  // from 1; empty lines count
    wxString text;
};
// The lines of `text` (one definition per line; empty lines are skipped, as
// every reader of the text skips them) that are not a definition.
std::vector<DefinitionProblem> FindBadDefinitions(const wxString& text);

// A line as a message quotes it: in double quotes, with a CR, a tab and any
// other control character written as \r, \t and \xNN, a backslash and a
// double quote as \\ and \", so that a trailing blank or CR shows.
wxString QuotedLine(const wxString& line);

// ---- files set aside -----------------------------------------------------------

// The files found at the names a run is about to write, each renamed within
// its folder to a name of its own that no other file has (the rename never
// replaces a file) until the run's own file takes its place.  Nothing set
// aside is ever removed before that, and what is left when the run ends
// (failed, stopped, wrote nothing) goes back under its name; a destroyed
// object puts back what it still holds.
class SetAsideFiles {
public:
    // Each call gives the tail of the next name to try (tests choose them).
    using NameTails = std::function<std::string()>;
    SetAsideFiles();
    explicit SetAsideFiles(NameTails tails);
    ~SetAsideFiles() noexcept;
    SetAsideFiles(const SetAsideFiles&) = delete;
    SetAsideFiles& operator=(const SetAsideFiles&) = delete;

    // Sets aside what is at `path` (a regular file, a link, anything but a
    // folder); true also when there is nothing.  False, with the reason and
    // the file left where it is, when it cannot be renamed.
    bool SetAside(const wxString& path, wxString& reason);
    // The new file at `path` is in place: the one set aside for it goes.  ""
    // when it went or there was none, else a note that says why it is kept
    // (its other name holds another file by now, it cannot be removed).
    wxString Discard(const wxString& path);
    // Puts back every file still set aside, in the order they were set aside.
    // A file whose name holds another file by now is kept under its other
    // name beside it: one note for each such file, and for each that cannot
    // be put back.
    std::vector<wxString> PutBackAll();

    bool empty() const { return m_entries.empty(); }
    // The name the file of `path` is kept under, "" when none is set aside.
    wxString KeptName(const wxString& path) const;

private:
    struct Entry {
        wxString path;
        wxString kept;
        std::string pathBytes, keptBytes;
        // The file set aside: held open (so that its number cannot pass to
        // another file) where a descriptor can be had, else its status.
        int handle = -1;
        struct stat seen {};
    };
    static bool stillKept(const Entry& entry);
    static void release(Entry& entry);
    wxString putBack(Entry& entry);

    NameTails m_tails;
    std::vector<Entry> m_entries;
};
