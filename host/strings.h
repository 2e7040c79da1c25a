#pragma once

#include <functional>
#include <string>

namespace host {

// Small text helpers for the host's own option, script and key-name parsers (ASCII only).
std::string TrimBlanks(const std::string& s);
std::string LowerAscii(std::string s);

// The line loop of the script and machine-file parsers: Handle gets each line of Text that says
// something, trimmed, with its number from 1 (blank lines and lines whose first non-blank is
// '#' are skipped). The first line it refuses ends the loop with Error "Source:N: Detail".
using TTextLineHandler = std::function<bool(const std::string& line, int number, std::string& detail)>;
bool ParseTextLines(const std::string& text, const std::string& source, const TTextLineHandler& handle,
                    std::string& error);

}  // namespace host
