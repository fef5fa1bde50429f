// The command lines' common ground over CLI11.
#include "command_line.h"

#include <algorithm>

namespace programs {

namespace {

// Where the options' explanations start in --help.
constexpr size_t kHelpColumn = 27;

}  // namespace

CommandLine::CommandLine(const std::string& program, const std::string& description, const std::string& footer)
    : app_(description, program) {
    // Each program says itself what --help does, if anything.
    app_.set_help_flag();
    app_.allow_windows_style_options(false);
    // Kept for Parse to name, rather than listed by CLI11.
    app_.allow_extras();
    app_.footer(footer);
    app_.get_formatter()->column_width(kHelpColumn);
    app_.get_formatter()->label("Usage", "usage");
    app_.get_formatter()->label("OPTIONS", "options");
}

CLI::Option* CommandLine::Value(const std::string& names, const std::string& valueName, const std::string& help,
                                std::function<void(const std::string&)> read) {
    auto* option = app_.add_option(
        names,
        [read = std::move(read)](const CLI::results_t& values) {
            read(values.front());
            return true;
        },
        help);
    return option->type_name(valueName)->trigger_on_parse();
}

CLI::Option* CommandLine::Switch(const std::string& names, const std::string& help, std::function<void()> act) {
    return app_.add_flag_callback(names, std::move(act), help)->disable_flag_override()->trigger_on_parse();
}

std::string CommandLine::Parse(std::vector<std::string> args) {
    // CLI11 takes them last first.
    std::reverse(args.begin(), args.end());
    std::string mistake;
    try {
        app_.parse(args);
    } catch (const CLI::ParseError& error) {
        mistake = error.what();
    }
    // What no option took, "--" too, in the order given. Options are handled
    // as they are read, so what was left before a bad value came before it:
    // the first one is the first mistake.
    const std::vector<std::string> left = app_.remaining();
    if (left.empty()) return mistake;
    return left[0].rfind('-', 0) == 0 ? "unknown option " + left[0] : "unexpected argument \"" + left[0] + "\"";
}

std::string CommandLine::Help() const { return app_.help(); }

void Refuse(const std::string& mistake) { throw CLI::ValidationError(mistake); }

}  // namespace programs
