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

// The format names an object by "(id) path" on its first use and by "(id)"
// after, in ob= and cob= lines alike. A cost line that follows "calls=" is
// the callee's inclusive cost, not the caller's own.
uint64_t SelfInstructions(std::istream& in, const std::string& objectSuffix) {
    std::map<std::string, std::string> objects;
    auto objectName = [&](const std::string& symbol) {
        size_t space = symbol.find(' ');
        std::string id = symbol.substr(0, space);
        if (space != std::string::npos) objects[id] = symbol.substr(space + 1);
        return objects.count(id) ? objects[id] : symbol;
    };
    auto endsWith = [](const std::string& text, const std::string& end) {
        return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
    };
    bool inObject = false, skipNext = false;
    uint64_t total = 0;
    for (std::string line; std::getline(in, line);) {
        if (line.rfind("ob=", 0) == 0) {
            inObject = endsWith(objectName(line.substr(3)), objectSuffix);
        } else if (line.rfind("cob=", 0) == 0) {
            objectName(line.substr(4));
        } else if (line.rfind("calls=", 0) == 0) {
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
            if (inObject && fields >> position >> instructions) total += instructions;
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
        double perPass = static_cast<double>(SelfInstructions(dump, "/Skyloom.so")) / passes;
        fs::remove_all(dir);
        return perPass;
    }
    return -1;
}
