// Where the test programs find the built program, and how they run other
// programs.
#ifndef TAVU_TESTS_TEST_SUPPORT_PROGRAM_H
#define TAVU_TESTS_TEST_SUPPORT_PROGRAM_H

#include <glib.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <map>
#include <sstream>
#include <string>
#include <vector>

extern char** environ;

namespace test_support {

// The program beside the running test program's folder: <build>/app/tavu
// for a test program in <build>/tests; "" when the test program's own path
// cannot be read.
inline std::string ProgramPath()
{
    char self[PATH_MAX];
    const ssize_t n = readlink("/proc/self/exe", self, sizeof(self) - 1);
    if (n <= 0)
        return "";
    self[n] = 0;
    std::string dir(self);
    dir = dir.substr(0, dir.rfind('/'));
    return dir.substr(0, dir.rfind('/')) + "/app/tavu";
}

// Runs a command (no shell) and gives its standard output; empty on failure.
inline std::string CommandOutput(const std::vector<std::string>& args)
{
    std::vector<gchar*> argv;
    for (const std::string& a : args)
        argv.push_back(const_cast<gchar*>(a.c_str()));
    argv.push_back(nullptr);
    gchar* out = nullptr;
    gint status = -1;
    if (!g_spawn_sync(nullptr, argv.data(), nullptr, G_SPAWN_SEARCH_PATH, nullptr, nullptr, &out, nullptr,
                      &status, nullptr))
        return "";
    std::string text = out != nullptr ? out : "";
    g_free(out);
    return status == 0 ? text : "";
}

// The "KEY=value" lines of xdotool's --shell output.
inline std::map<std::string, int> ShellValues(const std::string& text)
{
    std::map<std::string, int> values;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        const size_t eq = line.find('=');
        if (eq != std::string::npos)
            values[line.substr(0, eq)] = std::atoi(line.c_str() + eq + 1);
    }
    return values;
}

// Starts the program as a user would, in the home folder (its settings go
// there) with the data folder of the sources; false when it could not start.
inline bool StartProgram(const std::string& home, GPid* pid)
{
    std::vector<std::string> env;
    for (char** e = environ; *e != nullptr; e++) {
        const std::string kv(*e);
        if (kv.rfind("HOME=", 0) != 0 && kv.rfind("TAVU_LOCATION=", 0) != 0)
            env.push_back(kv);
    }
    env.push_back("HOME=" + home);
    env.push_back(std::string("TAVU_LOCATION=") + TAVU_SOURCE_DIR + "/data/");
    std::vector<gchar*> envp;
    for (std::string& kv : env)
        envp.push_back(&kv[0]);
    envp.push_back(nullptr);
    std::string program = ProgramPath();
    gchar* argv[] = {&program[0], nullptr};
    return g_spawn_async(home.c_str(), argv, envp.data(), G_SPAWN_DO_NOT_REAP_CHILD, nullptr, nullptr, pid,
                         nullptr);
}

} // namespace test_support

#endif
