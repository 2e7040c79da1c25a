/*
 * Trims and lowercases text, and feeds a handler the meaningful lines of a text until one is
 * refused.
 */
#include "host/strings.h"

#include <cctype>
#include <sstream>

namespace host {

std::string TrimBlanks(const std::string& s) {
  size_t b = 0, e = s.size();
  while (b < e && std::isspace(static_cast<unsigned char>(s[b]))) ++b;
  while (e > b && std::isspace(static_cast<unsigned char>(s[e - 1]))) --e;
  return s.substr(b, e - b);
}

std::string LowerAscii(std::string s) {
  // The cast matters: tolower is undefined for a negative char other than EOF.
  for (char& c : s) c = char(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

bool ParseTextLines(const std::string& text, const std::string& source, const TTextLineHandler& handle,
                    std::string& error) {
  std::istringstream in(text);
  std::string line;
  int number = 0;
  while (std::getline(in, line)) {
    // Counted before the skip, so error messages keep the text's own line numbers.
    ++number;
    const std::string t = TrimBlanks(line);
    if (t.empty() || t[0] == '#') continue;
    std::string detail;
    if (!handle(t, number, detail)) return error = source + ":" + std::to_string(number) + ": " + detail, false;
  }
  return true;
}

}  // namespace host
