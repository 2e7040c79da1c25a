#pragma once

#include <cstdint>
#include <string>

#include "host/cp866.h"

namespace host {

// Names between the DOS side (code page 866 bytes) and the host (UTF-8).

// A DOS name component (no '\' or '/' in it: both separate the parts of a DOS path) as the
// host name it stands for. NUL, which would end a host path, is mapped to a look-alike that is
// an ordinary name character, U+2400 (symbol for null). Other bytes map one to one.
constexpr uint32_t kHostNul = 0x2400;
std::string DosNameToHost(const std::string& dos);

// The DOS name of a host name: false when code page 866 cannot hold it (invalid UTF-8, a
// character outside the code page, a '\' or a control character that DOS paths cannot carry,
// U+2400, or more than 255 bytes); such a name is reached through its alias.
bool HostNameToDos(const std::string& host, std::string& dos);

// Case folding as DOS compares names: ASCII letters, and the Cyrillic letters of the code
// page in pairs (the lower of each pair to its upper).
uint8_t FoldDosChar(uint8_t c);
std::string FoldDosName(const std::string& dos);
bool EqualDosNames(const std::string& a, const std::string& b);

// True when Dos is a valid 8.3 name as it stands, in either case ("readme.txt" is one).
bool IsShortName(const std::string& dos);
// A generated 8.3 name before its ~N tail: the base (cut shorter as the tail grows) and the
// extension. The stem of a long DOS name is made of its own characters; that of a host name
// DOS cannot hold, of a hash of it, which keeps its alias the same across calls and runs.
struct TShortStem {
  std::string Base, Ext;
};
TShortStem ShortStemOf(const std::string& dos);
TShortStem AliasStemOf(const std::string& host);
// BASE~N.EXT, N given (1..999999).
std::string WithTail(const TShortStem& stem, uint32_t n);
// The NAME~N.EXT form of a long DOS name, and the alias of a host name DOS cannot hold.
std::string MakeShortName(const std::string& dos, uint32_t n);
std::string MakeAliasName(const std::string& host, uint32_t n);

// Wildcard matching of a name. Short masks match as DOS does on an 8.3 name (the mask split
// into 8 + 3 template characters, '*' filling its part with '?'); long masks as the long-name
// functions do ('*' any run, '?' one character, "*.*" everything, "x.*" also "x").
bool MatchShortMask(const std::string& mask, const std::string& shortName);
bool MatchLongMask(const std::string& mask, const std::string& name);

}  // namespace host
