#pragma once

#include <cstddef>
#include <string>

namespace host {

// The host's own text files (the headless script, the machine file) are small: a bound keeps
// a wrong path (a disk image, /dev/zero) from filling memory.
constexpr size_t kMaxHostTextBytes = size_t(4) << 20;

// Reads the whole of Path into Text. A pipe or FIFO is read to its end (it may block until a
// writer comes); TERM, HUP and INT end such a wait, ending the run with 128 + the signal. A
// device node, a folder or more than Limit bytes is refused. Errors name What ("script") and
// Path: one line.
bool ReadHostTextFile(const std::string& path, const char* what, std::string& text, std::string& error,
                      size_t limit = kMaxHostTextBytes);

// Text with every byte that a terminal could take as a control shown as \xNN: C0 and C1
// controls, DEL and bytes that are not valid UTF-8. For lines that quote file contents or
// option values on stderr.
std::string VisibleText(const std::string& text);

}  // namespace host
