// Instructions of the plug-in's own code per pass, counted by callgrind.
#include "callgrind_count.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>
#include <valgrind/callgrind.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>

namespace fs = std::filesystem;

void CallgrindPasses(PassKind kind, int passes) {
    PassScenario scenario(kind);
    if (passes + kCallgrindWarmUpPasses >= PassScenario::kPassesBetweenUpkeep)
        BenchFailure("too many passes for one callgrind run");
    CALLGRIND_START_INSTRUMENTATION;
    for (int i = 0; i < kCallgrindWarmUpPasses; ++i) scenario.Pass();  // lazy binding, caches
    // Costs are zeroed and dumped for all threads at once.
    CALLGRIND_ZERO_STATS;
    for (int i = 0; i < passes; ++i) scenario.Pass();
    CALLGRIND_DUMP_STATS_AT("passes");
    CALLGRIND_STOP_INSTRUMENTATION;
}

// The format names a file by "(id) path" on its first use and by "(id)"
// after, in fl=, fi=, fe=, cfi= and cfl= lines alike. A function's cost
// lines follow its fl= and fn=; fi= and fe= switch to code inlined from
// another file and back, all of it still the function's own. A cost line
// that follows "calls=" is the callee's inclusive cost, not the caller's own.
uint64_t SelfInstructions(std::istream& in, const std::string& directory) {
    std::map<std::string, std::string> files;
    auto fileName = [&](const std::string& symbol) {
        size_t space = symbol.find(' ');
        std::string id = symbol.substr(0, space);
        if (space != std::string::npos) files[id] = symbol.substr(space + 1);
        return files.count(id) ? files[id] : symbol;
    };
    auto startsWith = [](const std::string& text, const std::string& start) { return text.rfind(start, 0) == 0; };
    bool inDirectory = false, skipNext = false;
    uint64_t total = 0;
    for (std::string line; std::getline(in, line);) {
        if (startsWith(line, "fl=")) {
            inDirectory = startsWith(fileName(line.substr(3)), directory);
        } else if (startsWith(line, "fi=") || startsWith(line, "fe=") || startsWith(line, "cfl=")) {
            fileName(line.substr(line.find('=') + 1));
        } else if (startsWith(line, "cfi=")) {
            fileName(line.substr(4));
        } else if (startsWith(line, "calls=")) {
            skipNext = true;
        } else if (!line.empty() && (std::isdigit(static_cast<unsigned char>(line[0])) || line[0] == '+' ||
                                     line[0] == '-' || line[0] == '*')) {
            if (skipNext) {
                skipNext = false;
                continue;
            }
            std::istringstream fields(line);
            std::string position;
            uint64_t instructions = 0;
            if (inDirectory && fields >> position >> instructions) total += instructions;
        }
    }
    return total;
}

double PluginInstructionsPerPass(PassKind kind, int passes, const fs::path& dir) {
    fs::create_directories(dir);
    std::string self = fs::read_symlink("/proc/self/exe");
    std::string outFile = (dir / "callgrind.out").string();
    pid_t child = fork();
    if (child == 0) {
        std::string out = "--callgrind-out-file=" + outFile;
        std::string count = std::to_string(passes);
        int devNull = open("/dev/null", O_WRONLY);
        dup2(devNull, 2);
        execlp("valgrind", "valgrind", "--tool=callgrind", "--instr-atstart=no", out.c_str(), self.c_str(),
               "--callgrind-passes", PassKindName(kind), count.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    int status = 0;
    waitpid(child, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return -1;
    // The dump the passes asked for, named after the output file.
    for (const auto& entry : fs::directory_iterator(dir)) {
        std::ifstream in(entry.path());
        std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        if (text.find("Client Request: passes") == std::string::npos) continue;
        std::istringstream dump(text);
        double perPass = static_cast<double>(SelfInstructions(dump, SKYLOOM_PLUGIN_SOURCES)) / passes;
        fs::remove_all(dir);
        return perPass;
    }
    return -1;
}
