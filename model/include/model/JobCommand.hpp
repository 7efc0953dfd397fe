// The command that runs one task of a job: the tool, in C-verifier projects
// the description of the target C/C++ compiler, the task's options and the
// response file naming its sources.  Built once as the argument vector the
// runner starts and as the text shown to the user ("Running ...").
#pragma once

#include "model/JobOptions.hpp"

namespace qzrt {

// The C/C++ compiler chosen for a C-verifier project, as its definition in
// the settings gives it.
struct TargetCompiler {
    int charBits = 8;
    int wcharBits = 16;
    int shortBits = 16;
    int intBits = 32;
    int longBits = 32;
    int longLongBits = 64;
    int floatBits = 32;
    int doubleBits = 64;
    int longDoubleBits = 64;
    int pointerBits = 32;
    // "C", "C99", "C++", "C++11" or "unknown".
    _eSeq<wchar_t> language;
    int divisionMode = 0;
    bool charUnsigned = false;
    bool wcharUnsigned = false;
    // The compiler's include folders joined with ';'.
    _eSeq<wchar_t> includeDirs;
    // One definition per line.
    _eSeq<wchar_t> definitions;
    // Definitions go on the command line (the compiler has no external
    // preprocessor).
    bool passDefinitions = true;
};

// The compiler description: the text begins with a blank before each switch
// (" -ll=C99 -ld=0 ..."); the vector holds each switch with its value as
// the tool receives it (no display quotes, definitions verbatim).
JobOptionArguments targetCompilerArguments(const TargetCompiler& compiler, const ProjectData& project);

// A task's command, or (ok false) the message for the user in `text`.
struct JobCommand {
    bool ok = false;
    _eSeq<wchar_t> text;
    _eSeq<_eSeq<wchar_t>> arguments;
};

// Writes the sources into the response file the GUI makes for the job
// ("tvfiles_...") and gives the command: tool, extra, the task's options and
// "-@=" with the response file.
JobCommand responseFileCommand(const _eSeq<wchar_t>& toolPath, const JobOptionArguments& extra,
                               const _eSeq<wchar_t>& taskText, const _eSeq<_eSeq<wchar_t>>& taskArguments,
                               const _eSeq<_eSeq<wchar_t>>& sourceNames);

}  // namespace qzrt
