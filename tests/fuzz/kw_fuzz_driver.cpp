// A standalone driver for the fuzz targets where libFuzzer is not at hand
// (GCC with AddressSanitizer): runs the target over every file of the corpus
// folders and files given, then, for the time asked, over random mutations
// of them (bit flips, interesting values, inserted, removed, repeated and
// cut bytes). It has no coverage feedback; it is a smoke run for CI.
//
//   kw_fuzz_<reader> [-seconds=N] [-runs=N] [-seed=N] [-max_len=N]
//                    [-timeout=N] [-slow=N] [-crash_dir=DIR] corpus...
//
// An input that crashes (a sanitizer report or a signal) or runs longer than
// the time-out is saved as crash-<pid>-<n> or timeout-<pid>-<n> in the crash
// folder, one that runs longer than -slow seconds as slow-<pid>-<n>. Exit
// status 0 when every run finished.
#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

// The target's entry points. LLVMFuzzerInitialize and the sanitizer hook are weak, so their
// addresses are null when the target or runtime lacks them, and main checks that before calling
// either.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);
extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) __attribute__((weak));
extern "C" void __sanitizer_set_death_callback(void (*callback)(void)) __attribute__((weak));

namespace {

using Bytes = std::vector<uint8_t>;

// The input being run, for the crash and time-out handlers.
const uint8_t* gCurrent = nullptr;
size_t gCurrentSize = 0;
// gRunning is 1 only while the target runs, so a signal outside a run saves nothing. gSaved is
// never cleared, so only the first crash or time-out of the process is saved.
volatile sig_atomic_t gRunning = 0;
volatile sig_atomic_t gSaved = 0;
std::string gCrashDir = ".";
// Where reports go; main sets it to a duplicate of descriptor 2, made before the target's
// initialization.
int gReportFd = 2;

// Writes the current input to <crash dir>/<kind>-<pid>-<n>, looping because write may take fewer
// bytes than asked. One counter numbers all kinds, so a run may give slow-…-0 then crash-…-1. A
// slow input does not set gSaved, so several can be saved.
void SaveCurrent(const char* kind)
{
    if (!gRunning || gSaved)
        return;
    if (strcmp(kind, "slow") != 0)
        gSaved = 1;
    static int count = 0;
    char path[4096];
    snprintf(path, sizeof path, "%s/%s-%d-%d", gCrashDir.c_str(), kind, (int)getpid(), count++);
    const int fd = open(path, O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd >= 0) {
        size_t done = 0;
        while (done < gCurrentSize) {
            const ssize_t n = write(fd, gCurrent + done, gCurrentSize - done);
            if (n <= 0)
                break;
            done += (size_t)n;
        }
        close(fd);
        dprintf(gReportFd, "kw_fuzz: input saved as %s (%zu bytes)\n", path, gCurrentSize);
    }
}

void OnDeath()
{
    SaveCurrent("crash");
}

// Saves first, then restores the default action, so the raise ends the process with the same
// signal instead of coming back here. A time-out exits with status 70 instead.
void OnSignal(int sig)
{
    SaveCurrent(sig == SIGALRM ? "timeout" : "crash");
    signal(sig, SIG_DFL);
    if (sig == SIGALRM)
        _exit(70);
    raise(sig);
}

// Reads in 64 KiB chunks. It returns false only when the file cannot be opened, and an empty file
// gives an empty input.
bool ReadWholeFile(const std::string& path, Bytes* out)
{
    FILE* f = fopen(path.c_str(), "rb");
    if (!f)
        return false;
    uint8_t buf[65536];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, f)) > 0)
        out->insert(out->end(), buf, buf + n);
    fclose(f);
    return true;
}

// Skipping names that start with a dot leaves out hidden files and also . and .., which would
// recurse forever. Names are gathered and the folder closed before recursing. A path that cannot
// be stat'ed is skipped.
void AddCorpus(const std::string& path, std::vector<Bytes>* corpus)
{
    struct stat st;
    if (stat(path.c_str(), &st) != 0)
        return;
    if (S_ISDIR(st.st_mode)) {
        DIR* dir = opendir(path.c_str());
        if (!dir)
            return;
        std::vector<std::string> names;
        while (dirent* e = readdir(dir))
            if (e->d_name[0] != '.')
                names.push_back(path + "/" + e->d_name);
        closedir(dir);
        for (const std::string& n : names)
            AddCorpus(n, corpus);
    } else {
        Bytes data;
        if (ReadWholeFile(path, &data))
            corpus->push_back(data);
    }
}

class Mutator {
public:
    Mutator(uint32_t seed, size_t maxLen) : fRandom(seed), fMaxLen(maxLen) {}

    // Works on a copy, so the corpus entry is unchanged. It applies 1 to 8 steps, then cuts the
    // result to the maximum length.
    Bytes Mutate(const Bytes& in)
    {
        Bytes b = in;
        const int steps = 1 + (int)Below(8);
        for (int s = 0; s < steps; s++)
            Step(b);
        if (b.size() > fMaxLen)
            b.resize(fMaxLen);
        return b;
    }

private:
    // Gives 0 for an n of 0 instead of dividing by zero; Below(8) gives 0 to 7.
    size_t Below(size_t n) { return n ? fRandom() % n : 0; }

    void Step(Bytes& b)
    {
        static const uint32_t kInteresting[] = {0,       1,     2,          0x7F,       0x80,
                                                0xFF,    0x100, 0x7FFF,     0x8000,     0xFFFF,
                                                0x10000, 4096,  0x7FFFFFFF, 0x80000000, 0xFFFFFFFF};
        // An empty input can only grow, since every other case indexes a byte. Otherwise cases 0
        // and 1 both insert, so insertion is twice as likely as each other kind.
        switch (Below(b.empty() ? 2 : 9)) {
        case 0: // insert random bytes
        case 1: {
            const size_t at = Below(b.size() + 1);
            const size_t n = 1 + Below(16);
            for (size_t i = 0; i < n; i++)
                b.insert(b.begin() + at, (uint8_t)fRandom());
            break;
        }
        case 2: // flip a bit
            b[Below(b.size())] ^= (uint8_t)(1u << Below(8));
            break;
        case 3: // a random byte
            b[Below(b.size())] = (uint8_t)fRandom();
            break;
        case 4: { // an interesting 8, 16 or 32-bit value, either byte order
            const uint32_t v = kInteresting[Below(sizeof kInteresting / sizeof kInteresting[0])];
            const size_t width = (size_t)1 << Below(3);
            if (b.size() < width)
                break;
            const size_t at = Below(b.size() - width + 1);
            const bool big = Below(2) != 0;
            for (size_t i = 0; i < width; i++)
                b[at + i] = (uint8_t)(v >> (8 * (big ? width - 1 - i : i)));
            break;
        }
        case 5: { // remove a range
            const size_t at = Below(b.size());
            // n is at most the number of bytes left from at, so the range never passes the end.
            const size_t n = 1 + Below(std::min<size_t>(b.size() - at, 64));
            b.erase(b.begin() + at, b.begin() + at + n);
            break;
        }
        case 6: { // repeat a range
            const size_t at = Below(b.size());
            const size_t n = 1 + Below(std::min<size_t>(b.size() - at, 64));
            // The piece is copied first because inserting into b may reallocate it and invalidate
            // iterators into it.
            const Bytes piece(b.begin() + at, b.begin() + at + n);
            b.insert(b.begin() + Below(b.size() + 1), piece.begin(), piece.end());
            break;
        }
        case 7: // cut the end
            b.resize(Below(b.size() + 1));
            break;
        default: { // add or subtract a little
            const size_t at = Below(b.size());
            // Adds -16 to 16, wrapping modulo 256: 0x05 minus 16 becomes 0xF5.
            b[at] = (uint8_t)(b[at] + (int)Below(33) - 16);
            break;
        }
        }
    }

    std::mt19937 fRandom;
    size_t fMaxLen;
};

} // namespace

int main(int argc, char** argv)
{
    double seconds = 0;
    long runs = -1;
    // The seed is printed in the final report, so the same mutations can be run again over the
    // same corpus with -seed.
    uint32_t seed = (uint32_t)time(nullptr) ^ (uint32_t)getpid();
    size_t maxLen = 8192;
    unsigned timeout = 10;
    double slow = 0;
    std::vector<std::string> inputs;
    for (int i = 1; i < argc; i++) {
        const char* a = argv[i];
        if (!strncmp(a, "-seconds=", 9) || !strncmp(a, "-max_total_time=", 16))
            seconds = atof(strchr(a, '=') + 1);
        else if (!strncmp(a, "-runs=", 6))
            runs = atol(a + 6);
        else if (!strncmp(a, "-seed=", 6))
            seed = (uint32_t)strtoul(a + 6, nullptr, 10);
        else if (!strncmp(a, "-max_len=", 9))
            maxLen = (size_t)atol(a + 9);
        else if (!strncmp(a, "-timeout=", 9))
            timeout = (unsigned)atoi(a + 9);
        else if (!strncmp(a, "-slow=", 6))
            slow = atof(a + 6);
        else if (!strncmp(a, "-crash_dir=", 11))
            gCrashDir = a + 11;
        else if (a[0] == '-')
            fprintf(stderr, "kw_fuzz: ignoring %s\n", a);
        else
            inputs.push_back(a);
    }

    gReportFd = dup(2);
    if (__sanitizer_set_death_callback)
        __sanitizer_set_death_callback(OnDeath);
    signal(SIGALRM, OnSignal);
    signal(SIGSEGV, OnSignal);
    signal(SIGBUS, OnSignal);
    signal(SIGFPE, OnSignal);
    signal(SIGABRT, OnSignal);
    if (LLVMFuzzerInitialize)
        LLVMFuzzerInitialize(&argc, &argv);

    std::vector<Bytes> corpus;
    for (const std::string& in : inputs)
        AddCorpus(in, &corpus);
    // An empty corpus gets one empty input, so the mutation loop has a base and its modulo a
    // non-zero divisor.
    if (corpus.empty())
        corpus.push_back(Bytes());

    const auto start = std::chrono::steady_clock::now();
    auto elapsed = [&] {
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    };
    long executions = 0;
    double slowest = 0;
    // The globals are set before the alarm so the handlers see this input. alarm(0) cancels the
    // alarm, and a timeout of 0 sets none. The slow check runs only once the target has returned.
    auto runOne = [&](const Bytes& data) {
        gCurrent = data.data();
        gCurrentSize = data.size();
        gRunning = 1;
        const double before = elapsed();
        alarm(timeout);
        LLVMFuzzerTestOneInput(data.data(), data.size());
        alarm(0);
        const double took = elapsed() - before;
        slowest = std::max(slowest, took);
        if (slow > 0 && took > slow)
            SaveCurrent("slow");
        gRunning = 0;
        executions++;
    };
    for (const Bytes& data : corpus)
        runOne(data);

    Mutator mutator(seed, maxLen);
    std::mt19937 pick(seed + 1);
    // With -runs, executions count the corpus runs too: 10 corpus files and -runs=100 give 90
    // mutations. With both limits, whichever is reached first ends the loop. With neither -runs
    // nor -seconds, only the corpus runs.
    while ((runs < 0 || executions < runs) && (elapsed() < seconds || (runs >= 0 && seconds <= 0))) {
        const Bytes& base = corpus[pick() % corpus.size()];
        runOne(mutator.Mutate(base));
    }
    const double total = elapsed();
    // Reached only when no run ended the process. The rate is 0 when the total time is zero.
    dprintf(gReportFd,
            "kw_fuzz: %zu corpus inputs, %ld executions in %.1f s (%.0f/s), slowest %.2f s, seed %u, "
            "no crash\n",
            corpus.size(), executions, total, total > 0 ? executions / total : 0.0, slowest, seed);
    return 0;
}
