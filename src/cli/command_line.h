#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace sondrel::cli {

// Exit codes: 0 success, 1 a file or device failed, 2 a usage error.
inline constexpr int kUsageError = 2;

// What a command declares of its arguments. Only the parser's own file
// knows the library behind it, so a command's file compiles without it.
class Options {
public:
    // A declared option, to say how options go together.
    class Option;

    virtual ~Options() = default;
    // The FILE argument (required), or FILE... (one or more).
    virtual Option* file(std::string& into, const std::string& help) = 0;
    virtual Option* files(std::vector<std::string>& into, const std::string& help) = 0;
    // names: "-o,--output" or "--range".
    virtual Option* text(const std::string& names, std::string& into, const std::string& help) = 0;
    virtual Option* required_text(const std::string& names, std::string& into, const std::string& help) = 0;
    // Given once or more; at least once.
    virtual Option* required_texts(const std::string& names, std::vector<std::string>& into, const std::string& help) = 0;
    virtual Option* flag(const std::string& names, bool& into, const std::string& help) = 0;
    // A finite number within lo..hi (the unit names it in the error);
    // into's value is the default, shown in the help.
    virtual Option* number(const std::string& names, double& into, double lo, double hi, const std::string& unit,
                           const std::string& help) = 0;
    virtual Option* number(const std::string& names, std::optional<double>& into, double lo, double hi,
                           const std::string& unit, const std::string& help) = 0;
    // A whole number within lo..hi.
    virtual Option* whole(const std::string& names, int& into, int lo, int hi, const std::string& help) = 0;
    virtual Option* whole(const std::string& names, unsigned& into, unsigned lo, unsigned hi, const std::string& help) = 0;
    // Text whose default (into's value) the help shows.
    virtual Option* text_with_default(const std::string& names, std::string& into, const std::string& help) = 0;

    // a only with b; a and b not together.
    virtual void needs(Option* a, Option* b) = 0;
    virtual void excludes(Option* a, Option* b) = 0;
    // A last paragraph of the command's help.
    virtual void footer(const std::string& text) = 0;
};

// A command of the program: its name and summary for the help, and what
// declares its options and gives back the run that uses them (called
// once, after the arguments are parsed; it returns the exit code).
struct Command {
    std::string name;
    std::string summary;
    std::function<std::function<int()>(Options&)> declare;
};

// Every command, in the order the help lists them (command_table.cpp).
const std::vector<Command>& all_commands();

}  // namespace sondrel::cli
