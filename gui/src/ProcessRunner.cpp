// Child processes of jobs: spawning, the reader threads and the reaper.
#include "gui/ProcessRunner.hpp"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <system_error>
#include <thread>

// Runs one child process at a time in a process group of its own and streams its output to a sink.
// Start spawns the child and three threads: two readers, one for each output pipe, and a reaper
// that waits for the exit. They share a Child record under its mutex and condition variable.
// Readers stop taking data while too many bytes are unacknowledged, so the receiver must call
// OutputHandled for what it consumed. The last thread to finish posts the end, and EndDelivered
// must follow before another Start is accepted.
extern char** environ;

namespace qzgui {

namespace {

using Clock = std::chrono::steady_clock;

// Leaves -1 behind, so a second call on the same variable does nothing and cannot close a number
// that was since given to another file.
void closeFd(int& fd)
{
    if (fd >= 0)
        ::close(fd);
    fd = -1;
}

std::string quoted(const std::string& path) { return "'" + path + "'"; }

}  // namespace

// Everything known of one child.  Shared by its three threads and the GUI
// thread; freed only on the GUI thread, after its threads were joined.
struct ProcessRunner::Child {
    // Travels with each event, so that OutputHandled and EndDelivered can ignore those of an
    // earlier child.
    unsigned serial = 0;
    // Also the id of the child's process group, which is what killpg is given.
    pid_t pid = -1;
    // From before the launch until the end was delivered.
    std::atomic<bool> running{true};

    std::mutex mutex;
    std::condition_variable changed;
    // Guarded by mutex:
    bool reaped = false;
    int exitCode = -1;
    Clock::time_point reapTime;
    // Starts the reaper's give-up clock; without a kill the reaper waits for the pipes without
    // limit.
    bool killRequested = false;
    Clock::time_point killTime;
    int finishedReaders = 0;
    int finishedParties = 0;  // readers and reaper
    // Bytes reserved for a read or already passed to the sink but not yet acknowledged through
    // OutputHandled, summed over both streams.
    std::size_t inFlight = 0;
    bool gaveUp = false;   // the readers stopped waiting for their pipes
    bool abandon = false;  // the runner goes away: post nothing more

    int pipes[2] = {-1, -1};  // read ends of standard output and error
    // The byte is never read back, so the read end stays readable and one write stops both
    // readers.
    int wake[2] = {-1, -1};   // written once to stop the readers
    std::thread readers[2];
    std::thread reaper;

    // The threads must be joined by now: destroying a joinable std::thread ends the program, and a
    // reader could still be using these descriptors.
    ~Child()
    {
        for (int& fd : pipes)
            closeFd(fd);
        for (int& fd : wake)
            closeFd(fd);
    }

    // Stops readers blocked on their pipes.  Called with mutex held.
    void wakeReaders()
    {
        if (wake[1] >= 0) {
            char byte = 1;
            (void)!::write(wake[1], &byte, 1);
        }
        changed.notify_all();
    }

    void joinAll()
    {
        for (std::thread& t : readers)
            if (t.joinable())
                t.join();
        if (reaper.joinable())
            reaper.join();
    }

    // A reader or the reaper is done; the last of the three reports the end.
    void finishParty(ChildOutputSink& sink, bool reader)
    {
        // Decided under the lock so that exactly one party sees the count reach 3, but reported
        // after it is released, so the sink is never called with the mutex held.
        bool last;
        {
            std::lock_guard<std::mutex> lock(mutex);
            if (reader)
                ++finishedReaders;
            last = ++finishedParties == 3 && !abandon;
            changed.notify_all();
        }
        if (last)
            sink.ChildEnded(serial);
    }

    void readLoop(ChildOutputSink& sink, int stream)
    {
        std::unique_ptr<char[]> buffer(new char[readSize]);
        pollfd fds[2] = {{pipes[stream], POLLIN, 0}, {wake[0], POLLIN, 0}};
        for (;;) {
            // Blocks until the pipe has data or reached its end, or the
            // readers are told to stop.
            if (::poll(fds, 2, -1) < 0) {
                if (errno == EINTR)
                    continue;
                break;
            }
            // Checked before the pipe: a wake wins even if output is still waiting, and that
            // output is dropped.
            if (fds[1].revents != 0)
                break;
            // Room for what is read is taken before reading, so the two
            // readers together never exceed the limit.
            std::size_t room;
            {
                std::unique_lock<std::mutex> lock(mutex);
                changed.wait(lock, [&] { return inFlight < inFlightLimit || abandon || gaveUp; });
                if (abandon || gaveUp)
                    break;
                // With 1000 bytes left below the limit and a larger readSize, only 1000 are
                // reserved and read. The wait above guarantees room is at least 1, so a result of
                // 0 from read means end of file.
                room = std::min(readSize, inFlightLimit - inFlight);
                inFlight += room;
            }
            ssize_t n = ::read(pipes[stream], buffer.get(), room);
            bool retry = n < 0 && (errno == EINTR || errno == EAGAIN);
            {
                std::lock_guard<std::mutex> lock(mutex);
                // Gives back the unused part of the reservation: with room 4096 and 100 bytes
                // read, 3996 are returned and 100 stay counted until OutputHandled. On an error or
                // end of file the whole reservation is returned.
                inFlight -= room - (n > 0 ? static_cast<std::size_t>(n) : 0);
                changed.notify_all();
                if (abandon)
                    break;
            }
            if (retry)
                continue;
            if (n <= 0)
                break;  // end of file or an error
            sink.ChildOutput(serial, stream, buffer.get(), static_cast<std::size_t>(n));
        }
        finishParty(sink, true);
    }

    void reap(ChildOutputSink& sink)
    {
        int status = 0;
        pid_t result;
        do
            result = ::waitpid(pid, &status, 0);
        while (result < 0 && errno == EINTR);
        // An exit with status 3 gives 3, a death by SIGKILL gives -9, and -1 stays if waitpid
        // failed.
        int code = -1;
        if (result == pid) {
            if (WIFEXITED(status))
                code = WEXITSTATUS(status);
            else if (WIFSIGNALED(status))
                code = -WTERMSIG(status);
        }
        {
            std::lock_guard<std::mutex> lock(mutex);
            reaped = true;
            exitCode = code;
            reapTime = Clock::now();
        }
        // Must run before the lock below is taken, since it locks the same mutex. It also sends
        // the notification that wakes WaitUntilReaped.
        finishParty(sink, false);

        // After a kill, processes outside the group (a grandchild in a
        // session of its own) may hold the pipes open for ever: the readers
        // give up a while after the child ended.
        std::unique_lock<std::mutex> lock(mutex);
        while (finishedReaders < 2 && !abandon) {
            if (!killRequested) {
                changed.wait(lock);
                continue;
            }
            // Counts from the later of the two events, so a kill sent long after the child ended
            // still leaves the readers the full giveUpTime.
            Clock::time_point deadline = std::max(reapTime, killTime) + giveUpTime;
            // The conditions are tested again because the last reader may have finished just as
            // the time ran out.
            if (changed.wait_until(lock, deadline) == std::cv_status::timeout && finishedReaders < 2 && !abandon) {
                gaveUp = true;
                wakeReaders();
                break;
            }
        }
    }
};

ProcessRunner::ProcessRunner(ChildOutputSink& sink) : m_sink(sink) {}

ProcessRunner::~ProcessRunner()
{
    if (!m_child)
        return;
    {
        std::lock_guard<std::mutex> lock(m_child->mutex);
        // Set before the threads are woken, so that none of them reports the end to a sink that
        // may be going away.
        m_child->abandon = true;
        // Once the child is reaped and both pipes have ended, the system may have given the
        // group's number to other processes, so no signal is sent.
        bool groupMayLive = !(m_child->reaped && m_child->finishedReaders == 2);
        if (m_child->running && m_child->pid > 0 && groupMayLive)
            ::killpg(m_child->pid, SIGKILL);
        m_child->wakeReaders();
    }
    // Outside the lock, because the threads need the mutex to finish.
    m_child->joinAll();
}

void ProcessRunner::Release()
{
    if (!m_child)
        return;
    // Blocks until the three threads are done. Start gets here only after the end was delivered,
    // when they have no waiting left to do.
    m_child->joinAll();
    {
        std::lock_guard<std::mutex> lock(m_child->mutex);
        // The code outlives its child here, so GetExitCode can still answer after the record is
        // gone.
        if (m_child->reaped)
            m_lastExitCode = m_child->exitCode;
    }
    m_child.reset();
}

// Returns false so that callers can record the failure and leave in one statement.
bool ProcessRunner::Fail(int state, std::string reason)
{
    m_state = state;
    m_failureReason = std::move(reason);
    return false;
}

bool ProcessRunner::Start(const std::vector<std::string>& argv, const std::string& directory,
                          const std::vector<std::string>& environment)
{
    if (IsRunning())
        return Fail(stateBusy, "a tool is still running");
    Release();
    m_failureReason.clear();
    if (argv.empty())
        return Fail(stateCannotExecute, "no program was named");

    // Relative file names in the tool's messages are opened against the
    // folder the tool ran in, so the whole process moves there.
    if (!directory.empty() && ::chdir(directory.c_str()) != 0)
        return Fail(stateCannotExecute, "the folder " + quoted(directory) + " cannot be entered: " +
                                            std::strerror(errno));

    // The search uses the PATH of the environment meant for the child, not this process's own; if
    // several entries are given, the last one counts.
    std::string pathValue = "/bin:/usr/bin";
    for (const std::string& entry : environment)
        if (entry.compare(0, 5, "PATH=") == 0)
            pathValue = entry.substr(5);
    std::string reason;
    std::string program = FindProgram(argv[0], pathValue, reason);
    if (program.empty())
        return Fail(stateCannotExecute, reason);

    auto child = std::make_shared<Child>();
    int outPipe[2], errPipe[2];
    if (::pipe2(outPipe, O_CLOEXEC) != 0)
        return Fail(stateCannotExecute, std::string("no pipe: ") + std::strerror(errno));
    if (::pipe2(errPipe, O_CLOEXEC) != 0) {
        // Saved first, as the close calls may change errno.
        int error = errno;
        ::close(outPipe[0]);
        ::close(outPipe[1]);
        return Fail(stateCannotExecute, std::string("no pipe: ") + std::strerror(error));
    }
    // From here the read ends belong to the Child and its destructor closes them on an early
    // return; the write ends stay this function's to close.
    child->pipes[0] = outPipe[0];
    child->pipes[1] = errPipe[0];
    if (::pipe2(child->wake, O_CLOEXEC | O_NONBLOCK) != 0) {
        ::close(outPipe[1]);
        ::close(errPipe[1]);
        return Fail(stateCannotExecute, std::string("no pipe: ") + std::strerror(errno));
    }

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    // The duplicates made as 1 and 2 do not inherit close-on-exec, so they survive into the
    // program while the original pipe ends vanish there.
    posix_spawn_file_actions_adddup2(&actions, outPipe[1], 1);
    posix_spawn_file_actions_adddup2(&actions, errPipe[1], 2);

    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t noSignals, defaults;
    sigemptyset(&noSignals);
    sigemptyset(&defaults);
    // Ignored signals stay ignored across exec, so each is put back to its default. SIGKILL and
    // SIGSTOP are left out because their handling cannot be changed.
    for (int sig = 1; sig < NSIG; ++sig)
        if (sig != SIGKILL && sig != SIGSTOP)
            sigaddset(&defaults, sig);
    posix_spawnattr_setsigmask(&attributes, &noSignals);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    // Group 0 means a new group whose id is the child's pid, so killpg also reaches the tool's own
    // children without touching this process.
    posix_spawnattr_setpgroup(&attributes, 0);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

    std::vector<char*> args;
    for (const std::string& a : argv)
        args.push_back(const_cast<char*>(a.c_str()));
    // Both arrays must end in a null pointer. Their entries point into the caller's strings, which
    // need to live only until posix_spawn returns.
    args.push_back(nullptr);
    std::vector<char*> envp;
    for (const std::string& e : environment)
        envp.push_back(const_cast<char*>(e.c_str()));
    envp.push_back(nullptr);

    child->serial = m_nextSerial++;
    // Returns the error number itself instead of setting errno. The child sees argv[0] as the
    // caller wrote it, not the path that was found.
    int spawned = ::posix_spawn(&child->pid, program.c_str(), &actions, &attributes, args.data(), envp.data());
    // The parent's write ends are closed below as well: while one stayed open here, the readers
    // would never see the end of their pipes.
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    ::close(outPipe[1]);
    ::close(errPipe[1]);
    if (spawned != 0)
        return Fail(stateCannotExecute, quoted(program) + " cannot be run: " + std::strerror(spawned));

    m_child = child;
    // Names the state to report if a thread cannot be started; a failure to start the reaper is
    // reported under the second reader's state.
    int stage = stateNoStdoutReader;
    try {
        // Each thread holds its own reference to the child, so the record cannot vanish while its
        // loop runs.
        child->readers[0] = std::thread([child, this] { child->readLoop(m_sink, 0); });
        stage = stateNoStderrReader;
        child->readers[1] = std::thread([child, this] { child->readLoop(m_sink, 1); });
        child->reaper = std::thread([child, this] { child->reap(m_sink); });
    } catch (const std::system_error&) {
        // No child is left behind: its group is killed and it is reaped here.
        {
            std::lock_guard<std::mutex> lock(child->mutex);
            child->abandon = true;
            ::killpg(child->pid, SIGKILL);
            child->wakeReaders();
        }
        child->joinAll();
        // The reaper is started last, so if a start threw, nobody else has collected the child and
        // it would remain as a zombie.
        if (!child->reaper.joinable()) {
            int status;
            while (::waitpid(child->pid, &status, 0) < 0 && errno == EINTR) {
            }
        }
        m_child.reset();
        return Fail(stage, "no thread could be started for the tool");
    }
    m_state = stateOk;
    return true;
}

bool ProcessRunner::Kill()
{
    if (!IsRunning())
        return true;
    std::lock_guard<std::mutex> lock(m_child->mutex);
    // Only the first request sets the time; repeated calls would otherwise keep pushing the
    // readers' deadline back.
    if (!m_child->killRequested) {
        m_child->killRequested = true;
        m_child->killTime = Clock::now();
    }
    // The reaper may be in its wait without a deadline and has to wake to start using one.
    m_child->changed.notify_all();
    // Once the child is reaped and both pipes are closed, nothing of it is left.
    if (m_child->reaped && m_child->finishedReaders == 2)
        return true;
    // ESRCH means the group is already gone, which is what the caller wanted.
    if (::killpg(m_child->pid, SIGKILL) != 0 && errno != ESRCH) {
        m_state = stateKillFailed;
        return false;
    }
    m_state = stateOk;
    return true;
}

bool ProcessRunner::IsRunning() const { return m_child && m_child->running; }

bool ProcessRunner::WaitUntilReaped(std::chrono::milliseconds timeout)
{
    if (!m_child)
        return true;
    std::unique_lock<std::mutex> lock(m_child->mutex);
    // False means the time ran out. True says only that the child ended: its output and end event
    // may still be on their way.
    return m_child->changed.wait_for(lock, timeout, [&] { return m_child->reaped; });
}

// Until the current child is reaped, this returns the code kept from an earlier run.
int ProcessRunner::GetExitCode() const
{
    if (m_child) {
        std::lock_guard<std::mutex> lock(m_child->mutex);
        if (m_child->reaped)
            return m_child->exitCode;
    }
    return m_lastExitCode;
}

// Without a child, this is the last serial handed out, including one used by a launch that failed.
unsigned ProcessRunner::GetSerial() const { return m_child ? m_child->serial : m_nextSerial - 1; }

pid_t ProcessRunner::GetPid() const { return m_child ? m_child->pid : -1; }

void ProcessRunner::OutputHandled(unsigned serial, std::size_t bytes)
{
    if (!m_child || m_child->serial != serial)
        return;
    std::lock_guard<std::mutex> lock(m_child->mutex);
    // Capped so that an acknowledgement larger than the count brings it to 0 instead of wrapping
    // round.
    m_child->inFlight -= std::min(bytes, m_child->inFlight);
    m_child->changed.notify_all();
}

void ProcessRunner::EndDelivered(unsigned serial)
{
    // A late end event of an earlier child must not mark the current one as finished.
    if (m_child && m_child->serial == serial)
        m_child->running = false;
}

std::vector<std::string> ProcessRunner::CurrentEnvironment()
{
    std::vector<std::string> result;
    for (char** entry = environ; entry && *entry; ++entry)
        result.emplace_back(*entry);
    return result;
}

void ProcessRunner::SetVariable(std::vector<std::string>& environment, const std::string& name,
                                const std::string& value)
{
    // The equals sign belongs to the prefix, so setting PATH leaves an entry such as PATHEXT=x
    // alone.
    std::string prefix = name + "=";
    environment.erase(std::remove_if(environment.begin(), environment.end(),
                                     [&](const std::string& e) { return e.compare(0, prefix.size(), prefix) == 0; }),
                      environment.end());
    // Duplicates were all removed above, so exactly one entry of this name remains, at the end of
    // the list.
    environment.push_back(prefix + value);
}

}  // namespace qzgui
