// How skyloom-sim and skyloom-check read their command lines, over CLI11.
// Each option is handled as it is read, in order, so a later value wins and
// the first bad value is the one named; an option's value is the next
// argument whatever it looks like (--player-handle -5); no argument is a
// Windows-style /option, since a path can start so; and an argument nothing
// takes, "--" too, is a mistake named as such.
#pragma once

#include <CLI/CLI.hpp>
#include <functional>
#include <string>
#include <vector>

namespace programs {

class CommandLine {
public:
    // description and footer: what --help shows above the options and below them.
    CommandLine(const std::string& program, const std::string& description, const std::string& footer = "");

    // An option with one value (shown in --help as valueName), handed to
    // read; names without a dash make a positional, read once all options were.
    CLI::Option* Value(const std::string& names, const std::string& valueName, const std::string& help,
                       std::function<void(const std::string&)> read);
    // A switch, handed to act; it takes no value but the "true" CLI11 allows.
    CLI::Option* Switch(const std::string& names, const std::string& help, std::function<void()> act);

    // Reads args (without the program name). The mistake, or empty.
    std::string Parse(std::vector<std::string> args);

    // The text of --help: the description, every option the build takes, the footer.
    std::string Help() const;

private:
    CLI::App app_;
};

// Ends reading the command line with that mistake; for the handlers.
[[noreturn]] void Refuse(const std::string& mistake);

}  // namespace programs
