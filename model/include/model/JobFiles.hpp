// The files around one run of the compiler/verifier: the response file that
// lists the run's sources, the generated files moved aside before a build
// run and moved back or removed afterwards, and the dates the new generated
// files are given so that unchanged declarations keep their old ones.
//
// Nothing here ever touches one of the project's own files, and nothing is
// deleted that was not moved aside by the job itself.
#pragma once

#include "cpp/Btree_2"
#include "cpp/EnumDecls.hpp"

namespace qzrt {

class Environment;
class ProjectData;
class ProjectFileSet;
class Time;

// (generated file, where it was moved), in the order of the moves.
using MovedFile = _ePair<_eSeq<wchar_t>, _eSeq<wchar_t>>;

// The moves of one job.  Without a backup folder the files go into a
// private folder made for the job in the home folder, each under a name of
// its own; the folder goes once it is empty.
struct MovedFilesRecord {
    _eSeq<MovedFile> moves;
    // The private folder ending with '/', empty until the first move needs it.
    _eSeq<wchar_t> privateFolder;
    int count = 0;
};

// ---- response file ----

// A new empty file "<prefix>XXXXXX" made exclusively, mode 0600, in $TMPDIR
// (or /tmp when unset or empty); the empty text when none can be made.  The
// GUI's temporary-file service uses it.
_eSeq<wchar_t> createPrivateTempFile(const _eSeq<wchar_t>& prefix, Environment& environment);

// Why writeFileList wrote no list.
struct FileListFailure {
    enum Reason {
        none,
        lineFeed,        // a name holds a line feed, which would end its line
        nulCharacter,    // a name holds a NUL character
        notEncodable,    // a name cannot be written in the locale's encoding
        notRegularFile,  // the path names no regular file
        fileError,       // a call on the file failed with `error`
    };
    Reason reason = none;
    int name = -1;   // the index of the name (lineFeed .. notEncodable)
    int error = 0;   // errno (fileError)
};

// Writes one line per name, quoted when it holds a blank, in the locale's
// encoding, into the existing regular file at the path (never created anew,
// never through a symbolic link).  False, with the file left empty, when the
// file cannot be written or a name cannot be encoded or holds a line feed;
// then `failure`, when given, says why.
bool writeFileList(const _eSeq<wchar_t>& path, const _eSeq<_eSeq<wchar_t>>& names,
                   FileListFailure* failure = nullptr);

// ---- generated files ----

// ".cpp", "_0.hpp", "_1.hpp", "_2.hpp" for C++, and the like by target
// language; empty for a language without generated files.
_eSeq<_eSeq<wchar_t>> generatedFileSuffixes(const ProjectData& project);

// Moves the generated files of the sources aside (see MovedFilesRecord),
// asking the user on a failed move; false when the user chose to stop.
bool backupGeneratedFiles(MovedFilesRecord& record, const ProjectFileSet& sources, const ProjectData& project,
                          const _eSeq<wchar_t>& homeFolder, const _eSeq<wchar_t>& projectDirectory,
                          Environment& environment);

// After a build run: each source's main generated file gets the source's
// date (useSourceDate) or now; with a backup folder each declaration file
// that matches its backup (lines beginning "//" aside) gets the backup's
// date back when keepUnchanged is set.
void restoreGeneratedFileDates(bool keepUnchanged, bool useSourceDate, const ProjectFileSet& sources,
                               const ProjectData& project, const _eSeq<wchar_t>& projectDirectory,
                               Environment& environment);

// Moves every recorded file back over its generated path (recover) or
// removes it; every pair is handled.  False when any of them failed: a file
// that could not be moved back stays where it was moved.  The record is
// emptied and an empty private folder removed.  Project files are never
// replaced or removed (project may be null: no such check).
bool visitRecordedFiles(MovedFilesRecord& record, bool recover, const ProjectData* project, Environment& environment);

// Both files can be read and hold the same lines, except that two lines
// which both begin with "//" may differ.
bool filesMatch(const _eSeq<wchar_t>& a, const _eSeq<wchar_t>& b, Environment& environment);

// Sets the file's access and modification times, retrying once after
// letting the GUI run and then as long as the user answers yes.  Nothing
// when not enabled or when no file is there.
void forceFileDate(const _eSeq<wchar_t>& path, const Time& date, bool enabled, Environment& environment);

}  // namespace qzrt
