/*
 * Turns the command table into CLI11 subcommands, parses the command line and runs the one command
 * chosen. Each command declares its options through a Cli11Options bound to its own subcommand and
 * gives back a closure. The closures are called only after parsing has filled their variables and
 * the read-only setting has been passed on. A request for help returns CLI11's own status, other
 * parse errors return the usage status, and an exception from a running command becomes a message
 * and status 1.
 */
#include <CLI/CLI.hpp>

#include <cmath>
#include <cstdlib>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "cli/command_line.h"
#include "formats/byte_sink.h"
#include "formats/temporary_files.h"

// The one file that knows the command-line library: every command declares
// its options through Options, and this turns them into CLI11's.
class sondrel::cli::Options::Option {
public:
    explicit Option(CLI::Option* option) : option_(option) {}
    CLI::Option* get() const { return option_; }

private:
    // Not owned: the CLI::Option belongs to its CLI::App, which must outlive this wrapper's use.
    CLI::Option* option_;
};

namespace {

using sondrel::cli::Options;

// A number that is finite and within lo..hi (NaN passes CLI11's Range).
CLI::Validator finite_within(double lo, double hi, const std::string& unit)
{
    // CLI11 takes an empty string from a validator as acceptance and other text as the error
    // message. The limits and the unit are captured by value because the check runs long after
    // this function has returned.
    return CLI::Validator(
        [lo, hi, unit](std::string& text) -> std::string {
            char* end = nullptr;
            const double value = std::strtod(text.c_str(), &end);
            // Comparing end with the end of the text refuses trailing characters, as in "3x".
            // Empty text needs its own test, because strtod then stops at the start, which is also
            // the end. isfinite refuses nan, inf and an overflowing 1e999.
            if (text.empty() || end != text.c_str() + text.size() || !std::isfinite(value) || value < lo || value > hi)
                return "'" + text + "' is not a number from " + CLI::detail::to_string(lo) + " to " +
                       CLI::detail::to_string(hi) + " " + unit;
            return {};
        },
        "FINITE", "finite");
}

class Cli11Options : public Options {
public:
    explicit Cli11Options(CLI::App& command) : command_(command) {}

    Option* file(std::string& into, const std::string& help) override
    {
        return keep(command_.add_option("FILE", into, help)->required());
    }
    Option* files(std::vector<std::string>& into, const std::string& help) override
    {
        return keep(command_.add_option("FILE", into, help)->required()->expected(1, -1));
    }
    Option* text(const std::string& names, std::string& into, const std::string& help) override
    {
        return keep(command_.add_option(names, into, help));
    }
    Option* required_text(const std::string& names, std::string& into, const std::string& help) override
    {
        return keep(command_.add_option(names, into, help)->required());
    }
    Option* required_texts(const std::string& names, std::vector<std::string>& into, const std::string& help) override
    {
        return keep(command_.add_option(names, into, help)->required());
    }
    Option* flag(const std::string& names, bool& into, const std::string& help) override
    {
        return keep(command_.add_flag(names, into, help));
    }
    Option* number(const std::string& names, double& into, double lo, double hi, const std::string& unit,
                   const std::string& help) override
    {
        // The default shown in the help is the value the variable holds at this moment, so it must
        // be set before the option is declared.
        return keep(command_.add_option(names, into, help)->capture_default_str()->check(finite_within(lo, hi, unit)));
    }
    Option* number(const std::string& names, std::optional<double>& into, double lo, double hi, const std::string& unit,
                   const std::string& help) override
    {
        return keep(command_.add_option(names, into, help)->check(finite_within(lo, hi, unit)));
    }
    Option* whole(const std::string& names, int& into, int lo, int hi, const std::string& help) override
    {
        return keep(command_.add_option(names, into, help)->check(CLI::Range(lo, hi)));
    }
    Option* whole(const std::string& names, unsigned& into, unsigned lo, unsigned hi, const std::string& help) override
    {
        return keep(command_.add_option(names, into, help)->check(CLI::Range(lo, hi)));
    }
    Option* text_with_default(const std::string& names, std::string& into, const std::string& help) override
    {
        return keep(command_.add_option(names, into, help)->capture_default_str());
    }
    // This works one way: a without b is an error, while b without a is accepted.
    void needs(Option* a, Option* b) override { a->get()->needs(b->get()); }
    void excludes(Option* a, Option* b) override { a->get()->excludes(b->get()); }
    void footer(const std::string& text) override { command_.footer(text); }

private:
    Option* keep(CLI::Option* option)
    {
        // The wrappers are held by unique_ptr so that pointers already handed out stay valid when
        // the vector grows.
        declared_.push_back(std::make_unique<Option>(option));
        return declared_.back().get();
    }

    CLI::App& command_;
    std::vector<std::unique_ptr<Option>> declared_;
};

}  // namespace

int main(int argc, char** argv)
{
    sondrel::remove_temporary_files_on_signals();
    CLI::App app{"Sondrel: frame-exact MPEG audio editing on the command line", "sondrel-cli"};
    app.require_subcommand(1);
    // Options of the program itself may follow the command's name.
    app.fallthrough();
    bool force = false;
    app.add_flag("--force", force, "Replace an output that its owner made read-only");

    struct Declared {
        CLI::App* command;
        std::unique_ptr<Cli11Options> options;
        std::function<int()> run;
    };
    std::vector<Declared> declared;
    // A subcommand takes over the fallthrough setting at the moment it is added, so that setting
    // must come before this loop.
    for (const sondrel::cli::Command& command : sondrel::cli::all_commands()) {
        CLI::App* sub = app.add_subcommand(command.name, command.summary);
        auto options = std::make_unique<Cli11Options>(*sub);
        std::function<int()> run = command.declare(*options);
        declared.push_back({sub, std::move(options), std::move(run)});
    }

    try {
        app.parse(argc, argv);
        // force has its final value only after parsing, and the sink must be told before a command
        // writes.
        sondrel::FileSink::set_replaces_read_only(force);
    } catch (const CLI::CallForHelp& e) {
        // The help types derive from ParseError, so they are caught first; otherwise asking for
        // help would end with the usage status.
        return app.exit(e);
    } catch (const CLI::CallForAllHelp& e) {
        return app.exit(e);
    } catch (const CLI::ParseError& e) {
        app.exit(e);
        // exit has printed the message; the number it returns is dropped in favour of the one
        // status that usage errors share.
        return sondrel::cli::kUsageError;
    }

    try {
        for (const Declared& d : declared)
            if (d.command->parsed())
                return d.run();
    } catch (const std::exception& e) {
        std::cerr << "sondrel-cli: " << e.what() << "\n";
        return 1;
    }
    // A fallback for the case that no subcommand was parsed, which require_subcommand(1) already
    // refuses.
    return sondrel::cli::kUsageError;
}
