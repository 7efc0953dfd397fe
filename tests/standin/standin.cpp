// The test suite's compiler/verifier: a small program that does what a script
// tells it, so that the job runner and the Results window can be tested
// against every kind of tool behaviour without the real tools.
//
// The script is the file named by the environment variable QZ_STANDIN_SCRIPT.
// One command per line; "#" starts a comment line.  Texts take the escapes
// \n \t \r \b \\ \0 and \xHH (any byte).  A script may hold sections headed
// "[name]": the lines before the first header always run, then the section
// named like the program's file name (argv[0] without its folder), else the
// section "[*]".  So links or copies of the program under other names (a
// preprocessor, a pre-build command) can act differently under one script.
//
//   out TEXT           write TEXT to standard output (one write)
//   line TEXT          write TEXT and "\n" to standard output
//   err TEXT           write TEXT to standard error
//   errline TEXT       write TEXT and "\n" to standard error
//   lines N [PREFIX]   N lines "PREFIX1" .. "PREFIXN" (default prefix "line ")
//   mix N              N lines of a compiler run: 90% plain text, 9% message
//                      lines with locations, 1% tab continuation lines
//   messages           one line of every message form the tool prints
//   args               each argument as "arg[i]=value"
//   env NAME...        "NAME=value", or "NAME is not set"
//   cwd                the working folder
//   stdin              read standard input to its end, print "stdin: N bytes"
//   sleep MS           sleep MS milliseconds
//   pids FILE          append this process's pid and every later
//                      grandchild's pid to FILE, one per line
//   grandchild group|session MS TEXT
//                      start a grandchild in this process group (or in a
//                      session of its own) that sleeps MS milliseconds, then
//                      writes TEXT to the inherited standard output and ends
//   generate DIR SUFFIX...
//                      for each source named in the response file (argument
//                      "-@=FILE": one path per line, in double quotes when it
//                      holds a blank), write DIR/<base><suffix> for each
//                      suffix; DIR "-" is the source's own folder
//   gentext TEXT       the content later generated files get
//   sources            "source: PATH" for each source named in the response
//                      file (so the file must exist while the tool runs)
//   exitnth FILE CODE...
//                      append a line to FILE, then end with the CODE of this
//                      run: the first for the first run (FILE empty or
//                      missing), the second for the next, the last for all
//                      later runs
//   ready              write "ready\n", then block until killed
//   waitfile FILE      block until FILE exists (the test goes on with the
//                      tool between two outputs); ends with code 99 when it
//                      has not appeared within two minutes
//   writeto N TEXT     write TEXT to the file named by argument N (a
//                      preprocessor's output file, say), replacing it
//   stopifarg TEXT     end with exit code 0 here when an argument holds TEXT
//   exec PROGRAM       replace this process by PROGRAM (a path), which gets
//                      this program's arguments after the first (so a link
//                      can show what it was given, then run the real tool)
//   exit CODE          end with exit code CODE
//   signal N           die by signal N
//
// Without a further command the program ends with exit code 0.  A script that
// cannot be read or holds an unknown command ends it with code 99 and a
// reason on standard error.
#include <fcntl.h>
#include <signal.h>
#include <sys/types.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>
#include <chrono>
#include <vector>

namespace {

std::vector<std::string> g_args;
std::string g_pidFile;
std::string g_generatedText = "// generated\n";

[[noreturn]] void fail(const std::string& reason)
{
    std::string text = "standin: " + reason + "\n";
    (void)!::write(2, text.data(), text.size());
    std::_Exit(99);
}

void writeAll(int fd, const char* data, std::size_t size)
{
    while (size > 0) {
        ssize_t n = ::write(fd, data, size);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            std::_Exit(98);
        }
        data += n;
        size -= static_cast<std::size_t>(n);
    }
}

void writeAll(int fd, const std::string& text) { writeAll(fd, text.data(), text.size()); }

int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

std::string unescape(const std::string& text)
{
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c != '\\' || i + 1 == text.size()) {
            out += c;
            continue;
        }
        char e = text[++i];
        switch (e) {
        case 'n': out += '\n'; break;
        case 't': out += '\t'; break;
        case 'r': out += '\r'; break;
        case 'b': out += '\b'; break;
        case '0': out += '\0'; break;
        case '\\': out += '\\'; break;
        case 'x':
            if (i + 2 < text.size() && hexValue(text[i + 1]) >= 0 && hexValue(text[i + 2]) >= 0) {
                out += static_cast<char>(hexValue(text[i + 1]) * 16 + hexValue(text[i + 2]));
                i += 2;
                break;
            }
            fail("bad \\x escape in: " + text);
        default:
            fail(std::string("unknown escape \\") + e);
        }
    }
    return out;
}

long number(const std::string& text)
{
    char* end = nullptr;
    errno = 0;
    long value = std::strtol(text.c_str(), &end, 10);
    if (text.empty() || *end != '\0' || errno != 0)
        fail("not a number: " + text);
    return value;
}

// Splits off the first blank-separated word of `rest`.
std::string firstWord(std::string& rest)
{
    std::size_t end = rest.find(' ');
    std::string word = rest.substr(0, end);
    rest = end == std::string::npos ? std::string() : rest.substr(end + 1);
    return word;
}

void notePid(pid_t pid)
{
    if (g_pidFile.empty())
        return;
    int fd = ::open(g_pidFile.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    if (fd < 0)
        fail("cannot open " + g_pidFile);
    writeAll(fd, std::to_string(pid) + "\n");
    ::close(fd);
}

// Buffers generated lines and writes them in large pieces.
class BulkWriter {
public:
    void add(const std::string& text)
    {
        m_buffer += text;
        if (m_buffer.size() >= 65536)
            flush();
    }
    void flush()
    {
        writeAll(1, m_buffer);
        m_buffer.clear();
    }
    ~BulkWriter() { flush(); }

private:
    std::string m_buffer;
};

// The message lines of a compiler run: every form the Results window links.
const char* const kMessageForms[] = {
    "Stack.qz (%ld,5): Error! Type mismatch, see [Queue.qz (20,9)]\n",
    "main.c:%ld: Warning! value discarded\n",
    "Queue.qz (%ld,1): Information! Unproven in context of class Queue [Queue.qz (5,1)] end\n",
    "Stack.qz (%ld,7): Warning! Unable to prove (see Stack_unproven.html#14)\n",
    "List.qz (%ld,3): Error! Clashing declarations [Stack.qz (4,2)]\n",
    "src/Map.qz (%ld,12): Error! Undeclared identifier 'size' (defined at Set.qz (8,4)) here\n",
    "util.cpp (%ld): Warning! Conversion may lose precision\n",
    "Tree.qz (%ld,2): Error! Missing return value\n",
    "x.h:%ld: Information! Loop variant holds\n",
};

void mix(long count)
{
    BulkWriter out;
    char line[200];
    for (long i = 1; i <= count; ++i) {
        long slot = i % 100;
        if (slot >= 90 && slot < 99) {
            std::snprintf(line, sizeof line, kMessageForms[slot - 90], i % 5000 + 1);
        } else if (slot == 99) {
            std::snprintf(line, sizeof line, "\tin schema 'push' (output line %ld)\n", i);
        } else {
            std::snprintf(line, sizeof line, "Compiling unit %ld of the project: nothing to report\n", i);
        }
        out.add(line);
    }
}

void messages()
{
    BulkWriter out;
    char line[200];
    long n = 10;
    for (const char* form : kMessageForms) {
        std::snprintf(line, sizeof line, form, n++);
        out.add(line);
    }
    out.add("\tin schema 'push'\n");
}

void grandchild(const std::string& mode, long ms, const std::string& text)
{
    if (mode != "group" && mode != "session")
        fail("grandchild mode must be group or session: " + mode);
    // The parent goes on only once the grandchild is where it belongs, so a
    // kill right after cannot catch it still in this process group.
    int ready[2];
    if (::pipe(ready) != 0)
        fail("pipe failed");
    pid_t pid = ::fork();
    if (pid < 0)
        fail("fork failed");
    if (pid == 0) {
        ::close(ready[0]);
        if (mode == "session")
            ::setsid();
        ::close(ready[1]);
        std::this_thread::sleep_for(std::chrono::milliseconds(ms));
        writeAll(1, text);
        std::_Exit(0);
    }
    ::close(ready[1]);
    char byte;
    while (::read(ready[0], &byte, 1) < 0 && errno == EINTR) {
    }
    ::close(ready[0]);
    notePid(pid);
}

// The paths of the response file named by the argument "-@=FILE".
std::vector<std::string> responseFileSources()
{
    std::string file;
    for (const std::string& arg : g_args)
        if (arg.compare(0, 3, "-@=") == 0)
            file = arg.substr(3);
    if (file.empty())
        fail("no response file argument -@=FILE");
    std::ifstream in(file);
    if (!in)
        fail("cannot read response file " + file);
    std::vector<std::string> sources;
    std::string line;
    while (std::getline(in, line)) {
        if (line.size() >= 2 && line.front() == '"' && line.back() == '"')
            line = line.substr(1, line.size() - 2);
        if (!line.empty())
            sources.push_back(line);
    }
    return sources;
}

void generate(std::string rest)
{
    std::string dir = firstWord(rest);
    std::vector<std::string> suffixes;
    while (!rest.empty())
        suffixes.push_back(firstWord(rest));
    if (dir.empty() || suffixes.empty())
        fail("generate needs a folder and suffixes");
    for (const std::string& source : responseFileSources()) {
        std::size_t slash = source.rfind('/');
        std::string folder = slash == std::string::npos ? std::string(".") : source.substr(0, slash);
        std::string base = source.substr(slash == std::string::npos ? 0 : slash + 1);
        std::size_t dot = base.rfind('.');
        if (dot != std::string::npos)
            base.erase(dot);
        std::string target = (dir == "-" ? folder : dir) + "/" + base;
        for (const std::string& suffix : suffixes) {
            std::ofstream out(target + suffix, std::ios::binary | std::ios::trunc);
            out << g_generatedText;
            if (!out)
                fail("cannot write " + target + suffix);
        }
    }
}

void waitForFile(const std::string& file)
{
    const auto limit = std::chrono::steady_clock::now() + std::chrono::minutes(2);
    while (::access(file.c_str(), F_OK) != 0) {
        if (std::chrono::steady_clock::now() > limit)
            fail("waitfile: " + file + " did not appear");
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

[[noreturn]] void exitNth(std::string rest)
{
    std::string file = firstWord(rest);
    std::vector<long> codes;
    while (!rest.empty())
        codes.push_back(number(firstWord(rest)));
    if (file.empty() || codes.empty())
        fail("exitnth needs a file and codes");
    std::size_t runs = 0;
    {
        std::ifstream in(file);
        std::string line;
        while (std::getline(in, line))
            ++runs;
    }
    {
        std::ofstream out(file, std::ios::app);
        out << "run\n";
        if (!out)
            fail("cannot write " + file);
    }
    std::_Exit(static_cast<int>(codes[runs < codes.size() ? runs : codes.size() - 1]));
}

void run(const std::string& command, std::string rest)
{
    if (command == "out") {
        writeAll(1, unescape(rest));
    } else if (command == "line") {
        writeAll(1, unescape(rest) + "\n");
    } else if (command == "err") {
        writeAll(2, unescape(rest));
    } else if (command == "errline") {
        writeAll(2, unescape(rest) + "\n");
    } else if (command == "lines") {
        long count = number(firstWord(rest));
        std::string prefix = rest.empty() ? std::string("line ") : unescape(rest);
        BulkWriter out;
        for (long i = 1; i <= count; ++i)
            out.add(prefix + std::to_string(i) + "\n");
    } else if (command == "mix") {
        mix(number(rest));
    } else if (command == "messages") {
        messages();
    } else if (command == "args") {
        BulkWriter out;
        for (std::size_t i = 0; i < g_args.size(); ++i)
            out.add("arg[" + std::to_string(i) + "]=" + g_args[i] + "\n");
    } else if (command == "env") {
        BulkWriter out;
        while (!rest.empty()) {
            std::string name = firstWord(rest);
            const char* value = std::getenv(name.c_str());
            out.add(value ? name + "=" + value + "\n" : name + " is not set\n");
        }
    } else if (command == "cwd") {
        char buffer[4096];
        if (!::getcwd(buffer, sizeof buffer))
            fail("getcwd failed");
        writeAll(1, std::string(buffer) + "\n");
    } else if (command == "stdin") {
        char buffer[4096];
        long total = 0;
        for (;;) {
            ssize_t n = ::read(0, buffer, sizeof buffer);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                break;
            total += n;
        }
        writeAll(1, "stdin: " + std::to_string(total) + " bytes\n");
    } else if (command == "sleep") {
        std::this_thread::sleep_for(std::chrono::milliseconds(number(rest)));
    } else if (command == "pids") {
        g_pidFile = rest;
        notePid(::getpid());
    } else if (command == "grandchild") {
        std::string mode = firstWord(rest);
        long ms = number(firstWord(rest));
        grandchild(mode, ms, unescape(rest));
    } else if (command == "generate") {
        generate(rest);
    } else if (command == "sources") {
        BulkWriter out;
        for (const std::string& source : responseFileSources())
            out.add("source: " + source + "\n");
    } else if (command == "exitnth") {
        exitNth(rest);
    } else if (command == "gentext") {
        g_generatedText = unescape(rest);
    } else if (command == "ready") {
        writeAll(1, "ready\n");
        for (;;)
            ::pause();
    } else if (command == "waitfile") {
        waitForFile(rest);
    } else if (command == "exec") {
        std::vector<char*> argv;
        argv.push_back(rest.data());
        for (std::size_t i = 1; i < g_args.size(); ++i)
            argv.push_back(g_args[i].data());
        argv.push_back(nullptr);
        ::execv(rest.c_str(), argv.data());
        fail("cannot run " + rest + ": " + std::strerror(errno));
    } else if (command == "writeto") {
        const long index = number(firstWord(rest));
        if (index < 0 || static_cast<std::size_t>(index) >= g_args.size())
            fail("writeto: no argument " + std::to_string(index));
        std::ofstream out(g_args[static_cast<std::size_t>(index)], std::ios::binary | std::ios::trunc);
        out << unescape(rest);
        if (!out.flush())
            fail("cannot write " + g_args[static_cast<std::size_t>(index)]);
    } else if (command == "stopifarg") {
        for (std::size_t i = 1; i < g_args.size(); ++i)
            if (g_args[i].find(rest) != std::string::npos)
                std::_Exit(0);
    } else if (command == "exit") {
        std::_Exit(static_cast<int>(number(rest)));
    } else if (command == "signal") {
        int sig = static_cast<int>(number(rest));
        ::signal(sig, SIG_DFL);
        sigset_t set;
        sigemptyset(&set);
        sigaddset(&set, sig);
        ::sigprocmask(SIG_UNBLOCK, &set, nullptr);
        ::raise(sig);
        fail("signal " + rest + " did not end the program");
    } else {
        fail("unknown command: " + command);
    }
}

}  // namespace

int main(int argc, char** argv)
{
    g_args.assign(argv, argv + argc);
    const char* scriptPath = std::getenv("QZ_STANDIN_SCRIPT");
    if (!scriptPath)
        fail("QZ_STANDIN_SCRIPT is not set");
    std::ifstream script(scriptPath);
    if (!script)
        fail(std::string("cannot read script ") + scriptPath);

    std::string self = argv[0];
    if (std::size_t slash = self.rfind('/'); slash != std::string::npos)
        self.erase(0, slash + 1);

    // Commands of the leading part, of this program's section and of "[*]".
    std::vector<std::string> common, mine, fallback;
    std::vector<std::string>* target = &common;
    bool haveMine = false;
    std::string text;
    while (std::getline(script, text)) {
        if (!text.empty() && text.back() == '\r')
            text.pop_back();
        if (text.empty() || text[0] == '#')
            continue;
        if (text.front() == '[' && text.back() == ']') {
            std::string name = text.substr(1, text.size() - 2);
            if (name == self) {
                target = &mine;
                haveMine = true;
            } else if (name == "*") {
                target = &fallback;
            } else {
                target = nullptr;
            }
            continue;
        }
        if (target)
            target->push_back(text);
    }
    if (!haveMine)
        mine = fallback;
    common.insert(common.end(), mine.begin(), mine.end());

    for (std::string& commandLine : common) {
        std::string command = firstWord(commandLine);
        run(command, commandLine);
    }
    return 0;
}
