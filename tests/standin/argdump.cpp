// An editor stand-in for the tests of the external editor commands: writes
// its arguments (not its own name), each followed by a NUL byte, to the file
// named by $QZ_ARGDUMP_FILE, which appears whole (written beside it, then
// renamed), then exits with the status $QZ_ARGDUMP_EXIT (0 when unset).
// Status 90 when the file cannot be written.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

int main(int argc, char** argv)
{
    const char* file = std::getenv("QZ_ARGDUMP_FILE");
    if (!file || !*file)
        return 90;
    const std::string part = std::string(file) + ".part";
    std::FILE* out = std::fopen(part.c_str(), "wb");
    if (!out)
        return 90;
    for (int i = 1; i < argc; ++i)
        std::fwrite(argv[i], 1, std::strlen(argv[i]) + 1, out);
    if (std::fclose(out) != 0 || std::rename(part.c_str(), file) != 0)
        return 90;
    const char* status = std::getenv("QZ_ARGDUMP_EXIT");
    return status ? std::atoi(status) : 0;
}
