// A program built on the real process entry, with a main routine that does
// what its first argument asks: used by the entry tests.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <stdexcept>
#include <string>

#include "cpp/Except.hpp"
#include "os/Entry.hpp"

using namespace qzrt;

namespace {

// Text that cannot be turned into multibyte characters is replaced by a visible marker, so a
// failed conversion shows up in the output.
std::string bytesOf(const _eSeq<wchar_t>& s) {
    std::string out;
    if (!native::toMultibyte(stdWide(s), out)) return "<unconvertible>";
    return out;
}

}  // namespace

// Index 0 is never taken as the command. With no further argument the command is empty and, like
// an unknown word, ends in exit code 42.
void CallWxEntry(Environment* environment, const _eSeq<_eSeq<wchar_t>>& arguments, int* exitCode) {
    const std::string command = arguments.size() > 1 ? bytesOf(arguments.at(1)) : "";
    if (command == "exit") {
        *exitCode = std::atoi(bytesOf(arguments.at(2)).c_str());
    } else if (command == "args") {
        std::printf("count %d\n", arguments.size());
        for (int i = 0; i < arguments.size(); ++i) {
            const _eSeq<wchar_t> arg = arguments.at(i);
            // The size counts wide characters, so it can be smaller than the number of bytes
            // printed between the brackets.
            std::printf("[%s] %d\n", bytesOf(arg).c_str(), arg.size());
        }
        std::printf("dir [%s]\n", bytesOf(environment->programDirectory()).c_str());
        *exitCode = 0;
    } else if (command == "nomem") {
        throw std::bad_alloc();
    } else if (command == "nochoice") {
        throw _xNoChoice(L"probe.cpp", 1);
    } else if (command == "long") {
        // Static, so the characters outlive the throw even if the exception keeps only the
        // pointer.
        static const std::wstring text(600, L'x');
        throw _xCannotHappen(L"probe.cpp", 2, text.c_str());
    } else if (command == "other") {
        throw std::runtime_error("not a runtime exception");
    } else {
        *exitCode = 42;
    }
}
