// The process entry: turns the program path and the arguments into runtime
// values, builds the process Environment and calls the program's main
// routine; reports what escapes from it.
#pragma once

#include "cpp/Seq.hpp"
#include "os/OsLib.hpp"

namespace qzrt {

// The program's main routine: stores the process exit code in *exitCode.
using _eMainRoutine = void (*)(Environment* environment, const _eSeq<_eSeq<wchar_t>>& arguments, int* exitCode);

// The body of main.  Sets the locale from the environment, converts every
// argument (argv[0] included; bytes that are not text in the locale are kept
// as escape characters), calls `routine` and returns its exit code.  A
// std::bad_alloc prints "Memory allocation failure detected!\n" and gives 253,
// an uncaught runtime exception prints its message and gives 255; both texts
// go to standard output followed by a newline.
int _eRunMain(int argc, char** argv, _eMainRoutine routine);

// Set when the entry has returned (also on its failure paths).
bool mainHasReturned() noexcept;

}  // namespace qzrt

// The program's main routine, supplied by the application.
void CallWxEntry(qzrt::Environment* environment, const qzrt::_eSeq<qzrt::_eSeq<wchar_t>>& arguments, int* exitCode);
