#pragma once

#include <string>

namespace host {

// Small text helpers for the host's own option, script and key-name parsers (ASCII only).
std::string TrimBlanks(const std::string& s);
std::string LowerAscii(std::string s);

}  // namespace host
