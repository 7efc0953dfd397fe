// Writing many new files into one folder through the crash-safe replacement
// (replaceFile), beside the floor of any crash-safe write of the same files:
// a temporary file created exclusively, written, fsync'd, closed and renamed
// over the target, then an fsync of the folder.  The files go to tmpfs
// (/dev/shm) when there is one, so that the cost of the folder's size is not
// hidden behind the disk; elsewhere to the temporary folder ("tmpfs" 0).
//
//   WriteNewFiles/<n>  n new files of 200 bytes into an empty folder (2,000,
//                      8,000 and 16,000; 400 in a smoke run).
//
// Reported per file, in microseconds: first_us and last_us, the first and the
// last 1,000 files (100 in a smoke run), and "last_over_first", their ratio
// (the goal: at most 2, a save costing the same however many files the folder
// holds); the floor's floor_first_us, floor_last_us and
// "floor_last_over_first"; and "over_floor", the whole run against the
// floor's.  Both sides first write 1,000 files untimed, then each size runs
// three timed repetitions; the "_median" rows hold the medians.
//
//   SaveExistingFile/<a>  saves over one existing file of 200 bytes, beside
//                      the plain form (a temporary created exclusively,
//                      written, fsync'd, closed and renamed over its own
//                      existing file, then an fsync of the folder); a = 0: a
//                      file with neither an access control list nor
//                      attributes; a = 1: one with a named user entry in its
//                      list and one user attribute, which the plain form
//                      does not keep; a = 2: the file written in place (its
//                      access made unreadable through FileFaults, as where a
//                      file system misreports): locked, its old content
//                      copied beside it and synced, cut, written, synced,
//                      the copy removed; a = 3 (as root only): written in
//                      place because a new file cannot keep its owner (a
//                      file of user 1234, the change of owner refused
//                      through FileFaults, as for a saver who is not its
//                      owner), the path where no user or group name may be
//                      looked up for a message that is not shown.
//
// Reported per save, in microseconds: save_us and plain_us, and "over_plain",
// their ratio (the goal: at most 2.3 without a list or attributes, 2.8 with
// them, 3 in place).  The two sides take turns in blocks of 100 saves, 3,000 saves each
// (300 in a smoke run), after 200 untimed saves of each.
#include <benchmark/benchmark.h>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <clocale>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench_util.hpp"
#include "os/OsLib.hpp"
#include "os/SafeReplace.hpp"
#include "os/Startup.hpp"

using namespace qzrt;
using benchutil::Clock;
using benchutil::seconds;

namespace {

constexpr long kTmpfsMagic = 0x01021994;

int windowSize() { return benchutil::smokeRun() ? 100 : 1000; }

Environment& environment() {
    static const bool started = (std::setlocale(LC_ALL, "C.UTF-8"), startLayersThroughOsLib(), true);
    (void)started;
    static const _eHndl<Environment> env(new Environment(L"/opt/qz/bin/bench_safe_replace"));
    return *env;
}

// The folder the benchmark's folders are made in, and whether it is tmpfs.
const std::string& base(bool* onTmpfs = nullptr) {
    static bool tmpfs = false;
    static const std::string folder = [] {
        struct statfs fs;
        if (::statfs("/dev/shm", &fs) == 0 && static_cast<long>(fs.f_type) == kTmpfsMagic &&
            ::access("/dev/shm", W_OK | X_OK) == 0) {
            tmpfs = true;
            return std::string("/dev/shm");
        }
        const char* tmp = std::getenv("TMPDIR");
        const std::string other = tmp && *tmp ? tmp : "/tmp";
        tmpfs = ::statfs(other.c_str(), &fs) == 0 && static_cast<long>(fs.f_type) == kTmpfsMagic;
        return other;
    }();
    if (onTmpfs) *onTmpfs = tmpfs;
    return folder;
}

std::string newFolder() {
    std::string pattern = base() + "/qz-safe-replace-XXXXXX";
    if (!::mkdtemp(&pattern[0])) std::abort();
    return pattern;
}

void removeFolder(const std::string& folder) {
    if (DIR* d = ::opendir(folder.c_str())) {
        while (const dirent* e = ::readdir(d)) {
            const std::string entry = e->d_name;
            if (entry != "." && entry != "..") ::unlink((folder + "/" + entry).c_str());
        }
        ::closedir(d);
    }
    ::rmdir(folder.c_str());
}

std::string fileName(int i) {
    char name[32];
    std::snprintf(name, sizeof name, "file_%05d.qz", i);
    return name;
}

const std::string& content() {
    static const std::string text = [] {
        std::string s;
        while (s.size() < 200) s += "line of a generated file\n";
        s.resize(200);
        return s;
    }();
    return text;
}

// The floor: one crash-safe write of `target` in `folder` by hand, over an
// existing file too (what a save costs at the least).
bool floorWrite(const std::string& folder, const std::string& name) {
    const std::string target = folder + "/" + name;
    const std::string temp = folder + "/." + name + ".tmp";
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0) return false;
    const std::string& bytes = content();
    bool ok = ::write(fd, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
    ok = ::fsync(fd) == 0 && ok;
    ok = ::close(fd) == 0 && ok;
    ok = ok && ::rename(temp.c_str(), target.c_str()) == 0;
    const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir < 0) return false;
    ok = ::fsync(dir) == 0 && ok;
    ::close(dir);
    return ok;
}

bool replaceWrite(const std::string& folder, const std::string& name) {
    Environment& env = environment();
    static const _eSeq<wchar_t> text = [] {
        const std::string& bytes = content();
        return runtimeString(std::wstring(bytes.begin(), bytes.end()));
    }();
    const std::string target = folder + "/" + name;
    return replaceFile(std::wstring(target.begin(), target.end()), [&](const _eHndl<FileRef>& file) {
               FileError::_eEnum err = FileError::success;
               FileRef::writeString(env, *file, text, err);
               return err;
           }).ok();
}

// Seconds spent on the first and the last `window` of n new files written by
// `write` into a new folder, and on all of them.
struct Run {
    double first = 0, last = 0, whole = 0;
    bool ok = true;
};

template <class Write>
Run writeFiles(int n, int window, Write write) {
    const std::string folder = newFolder();
    std::vector<std::string> names;
    for (int i = 0; i < n; ++i) names.push_back(fileName(i));
    Run run;
    const auto start = Clock::now();
    auto windowStart = start;
    for (int i = 0; i < n; ++i) {
        if (i == n - window) windowStart = Clock::now();
        run.ok = write(folder, names[static_cast<std::size_t>(i)]) && run.ok;
        if (i == window - 1) run.first = seconds(start, Clock::now());
    }
    const auto end = Clock::now();
    run.last = seconds(windowStart, end);
    run.whole = seconds(start, end);
    removeFolder(folder);
    return run;
}

void BM_WriteNewFiles(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    const int window = windowSize();
    bool tmpfs = false;
    base(&tmpfs);
    static bool warm = false;
    if (!warm) {
        writeFiles(window, window / 2, replaceWrite);
        writeFiles(window, window / 2, floorWrite);
        warm = true;
    }
    Run ours, floor;
    for (auto _ : state) {
        ours = writeFiles(n, window, replaceWrite);
        floor = writeFiles(n, window, floorWrite);
        state.SetIterationTime(ours.whole);
    }
    if (!ours.ok || !floor.ok) state.SkipWithError("a write failed");
    const double perFile = 1e6 / window;
    state.counters["tmpfs"] = tmpfs ? 1 : 0;
    state.counters["first_us"] = ours.first * perFile;
    state.counters["last_us"] = ours.last * perFile;
    state.counters["last_over_first"] = ours.last / ours.first;
    state.counters["floor_first_us"] = floor.first * perFile;
    state.counters["floor_last_us"] = floor.last * perFile;
    state.counters["floor_last_over_first"] = floor.last / floor.first;
    state.counters["over_floor"] = ours.whole / floor.whole;
}

void sizes(benchmark::internal::Benchmark* b) {
    if (benchutil::smokeRun()) {
        b->Arg(400)->Repetitions(1);
    } else {
        b->Arg(2000)->Arg(8000)->Arg(16000)->Repetitions(3)->ReportAggregatesOnly(true);
    }
    b->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
}

BENCHMARK(BM_WriteNewFiles)->Apply(sizes);

// An access control list in the system's attribute form: u::rw-,
// u:1234:rw-, g::r--, m::rw-, o::---.
std::string accessList() {
    struct Entry {
        std::uint16_t tag, perm;
        std::uint32_t id;
    };
    const Entry entries[] = {{0x01, 6, ~0u}, {0x02, 6, 1234}, {0x04, 4, ~0u}, {0x10, 6, ~0u}, {0x20, 0, ~0u}};
    std::string value;
    const auto put = [&value](std::uint32_t v, int bytes) {
        for (int i = 0; i < bytes; ++i) value.push_back(static_cast<char>((v >> (8 * i)) & 0xff));
    };
    put(2, 4);
    for (const Entry& e : entries) {
        put(e.tag, 2);
        put(e.perm, 2);
        put(e.id, 4);
    }
    return value;
}

// A save of the same bytes through the replacement, written as the editor
// and the settings write theirs: straight into the temporary's stream.
bool replaceSave(const std::string& folder, const std::string& name) {
    const std::string target = folder + "/" + name;
    const std::string& bytes = content();
    return replaceFile(std::wstring(target.begin(), target.end()), [&](const _eHndl<FileRef>& file) {
               return std::fwrite(bytes.data(), 1, bytes.size(), file->handle.file) == bytes.size()
                          ? FileError::success
                          : FileError::writeError;
           }).ok();
}

void BM_SaveExistingFile(benchmark::State& state) {
    const bool withAccess = state.range(0) == 1;
    const bool inPlace = state.range(0) >= 2;
    const bool ownerRefused = state.range(0) == 3;
    if (ownerRefused && ::geteuid() != 0) {
        state.SkipWithError("a file of another user needs a run as root");
        for (auto _ : state) state.SetIterationTime(0);
        return;
    }
    const int saves = benchutil::smokeRun() ? 300 : 3000;
    constexpr int kBlock = 100;
    bool tmpfs = false;
    base(&tmpfs);
    const std::string folder = newFolder();
    bool ok = replaceSave(folder, "ours.qz") && floorWrite(folder, "plain.qz");
    if (ownerRefused) ok = ok && ::chown((folder + "/ours.qz").c_str(), 1234, 2345) == 0;
    struct stat before;
    ok = ok && ::stat((folder + "/ours.qz").c_str(), &before) == 0;
    // The fault that sends the next save in place, armed before each.
    const auto save = [&] {
        if (ownerRefused) FileFaults::failOwner(EPERM);
        else if (inPlace) FileFaults::failAccessRead("", EOPNOTSUPP);
        return replaceSave(folder, "ours.qz");
    };
    if (withAccess) {
        const std::string list = accessList();
        const std::string target = folder + "/ours.qz";
        ok = ok && ::setxattr(target.c_str(), "system.posix_acl_access", list.data(), list.size(), 0) == 0 &&
             ::setxattr(target.c_str(), "user.origin", "generator", 9, 0) == 0;
    }
    for (int i = 0; i < 200 && ok; ++i) ok = save() && floorWrite(folder, "plain.qz");
    double ours = 0, plain = 0;
    for (auto _ : state) {
        for (int done = 0; done < saves && ok; done += kBlock) {
            auto start = Clock::now();
            for (int i = 0; i < kBlock; ++i) ok = save() && ok;
            ours += seconds(start, Clock::now());
            start = Clock::now();
            for (int i = 0; i < kBlock; ++i) ok = floorWrite(folder, "plain.qz") && ok;
            plain += seconds(start, Clock::now());
        }
        state.SetIterationTime(ours);
    }
    if (withAccess) {
        char value[16];
        const std::string target = folder + "/ours.qz";
        const ssize_t got = ::getxattr(target.c_str(), "user.origin", value, sizeof value);
        ok = ok && got == 9 && ::getxattr(target.c_str(), "system.posix_acl_access", nullptr, 0) > 0;
    }
    if (inPlace) {
        // Written in place all along: the same file, still its owner's.
        struct stat st;
        ok = ok && ::stat((folder + "/ours.qz").c_str(), &st) == 0 && st.st_ino == before.st_ino &&
             (!ownerRefused || st.st_uid == 1234);
        FileFaults::clear();
    }
    removeFolder(folder);
    if (!ok) state.SkipWithError("a save failed, or lost the file's access list or attribute");
    state.counters["tmpfs"] = tmpfs ? 1 : 0;
    state.counters["save_us"] = ours * 1e6 / saves;
    state.counters["plain_us"] = plain * 1e6 / saves;
    state.counters["over_plain"] = ours / plain;
}

void accessKinds(benchmark::internal::Benchmark* b) {
    b->Arg(0)->Arg(1)->Arg(2)->Arg(3);
    if (!benchutil::smokeRun()) b->Repetitions(3)->ReportAggregatesOnly(true);
    b->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
}

BENCHMARK(BM_SaveExistingFile)->Apply(accessKinds);

}  // namespace

BENCHUTIL_MAIN_KEEPING_FREED_MEMORY();
