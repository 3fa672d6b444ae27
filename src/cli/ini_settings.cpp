/*
 * Fills an in-memory settings store with the whole-number entries of an INI file and works out
 * where that file lives by default. The constructor walks the file once, carrying the current
 * section from line to line, and hands each entry it accepts to SetInt. A file that cannot be
 * opened yields no lines, so the store simply stays empty.
 */
#include "cli/ini_settings.h"

#include <cstdlib>
#include <fstream>

namespace sondrel {

namespace {

std::string unescape(const std::string& key)
{
    std::string out;
    for (std::size_t k = 0; k < key.size(); ++k) {
        // Both digits must lie inside the string: in "a%20" the % is at 1 and 1 + 2 < 4, so it
        // becomes "a ", while a % nearer the end is copied as it is.
        if (key[k] == '%' && k + 2 < key.size()) {
            out.push_back(static_cast<char>(std::strtol(key.substr(k + 1, 2).c_str(), nullptr, 16)));
            k += 2;
        } else {
            out.push_back(key[k]);
        }
    }
    return out;
}

std::string trim(const std::string& text)
{
    const auto first = text.find_first_not_of(" \t\r");
    const auto last = text.find_last_not_of(" \t\r");
    // Text of blanks alone gives npos for both searches, so it is caught before the subtraction.
    return first == std::string::npos ? std::string() : text.substr(first, last - first + 1);
}

}  // namespace

IniFileSettings::IniFileSettings(const std::string& path)
{
    std::ifstream in(path);
    std::string line;
    std::string section;
    while (std::getline(in, line)) {
        line = trim(line);
        if (line.empty() || line[0] == ';' || line[0] == '#')
            continue;
        if (line.front() == '[' && line.back() == ']') {
            section = unescape(line.substr(1, line.size() - 2));
            continue;
        }
        // The first = divides the line, so a value may contain further ones but a key may not.
        const auto equals = line.find('=');
        if (equals == std::string::npos)
            continue;
        const std::string value = trim(line.substr(equals + 1));
        char* end = nullptr;
        const long number = std::strtol(value.c_str(), &end, 10);
        // Only a value that is a decimal number to its last character is kept: "12" is, "12px"
        // stops strtol early and is dropped. An empty value needs its own test, since there the
        // end pointer equals the start. The key is trimmed before it is unescaped, so a space
        // written as %20 at its edge survives.
        if (!value.empty() && end == value.c_str() + value.size())
            SetInt(section, unescape(trim(line.substr(0, equals))), static_cast<int>(number));
    }
}

std::string IniFileSettings::default_path()
{
    const char* config = std::getenv("XDG_CONFIG_HOME");
    const char* home = std::getenv("HOME");
    // A variable that is set but empty counts as unset. Without HOME the path becomes relative to
    // the working directory, "./.config".
    const std::string folder = config && *config ? config : std::string(home ? home : ".") + "/.config";
    return folder + "/Karvo Communications/Sondrel.conf";
}

}  // namespace sondrel
