/*
 * Converts file names between code page 866 and UTF-8, generates 8.3 names and matches wildcard
 * masks. Nothing is kept between calls: each result depends on the arguments alone, so the caller
 * picks the tail number that makes a generated name unique. Comparison and matching both rest on
 * one byte-wise case fold, which expects code page bytes and not UTF-8. A host name that fails
 * conversion takes another route, where its raw bytes are hashed into a stem that gets the same
 * kind of tail as a shortened long name.
 */
#include "host/dos/dos_names.h"

#include <cstddef>
#include <string_view>

namespace host {
namespace {

void AppendUtf8(std::string& out, uint32_t u) {
  if (u < 0x80) {
    out += char(u);
  } else if (u < 0x800) {
    out += char(0xC0 | (u >> 6));
    out += char(0x80 | (u & 0x3F));
  } else {
    out += char(0xE0 | (u >> 12));
    out += char(0x80 | ((u >> 6) & 0x3F));
    out += char(0x80 | (u & 0x3F));
  }
}

// One code point from UTF-8 at Text[Pos]; false on a malformed, overlong or surrogate sequence.
bool NextUtf8(const std::string& text, size_t& pos, uint32_t& u) {
  // The caller must pass a position inside the text. The position moves only on success, past the
  // whole sequence.
  const uint8_t b = uint8_t(text[pos]);
  size_t extra;
  uint32_t min;
  if (b < 0x80) return u = b, ++pos, true;
  if ((b & 0xE0) == 0xC0) extra = 1, u = b & 0x1F, min = 0x80;
  else if ((b & 0xF0) == 0xE0) extra = 2, u = b & 0x0F, min = 0x800;
  else if ((b & 0xF8) == 0xF0) extra = 3, u = b & 0x07, min = 0x10000;
  else return false;
  // pos + extra is the index of the last byte needed, so equality with the size already means a
  // truncated sequence.
  if (pos + extra >= text.size()) return false;
  for (size_t i = 1; i <= extra; ++i) {
    const uint8_t c = uint8_t(text[pos + i]);
    if ((c & 0xC0) != 0x80) return false;
    u = u << 6 | (c & 0x3F);
  }
  // The minimum for each length catches overlong forms: C0 80 decodes to 0, below the 0x80 that
  // two bytes must reach.
  if (u < min || u > 0x10FFFF || (u >= 0xD800 && u <= 0xDFFF)) return false;
  pos += extra + 1;
  return true;
}

bool IsShortChar(uint8_t c) {
  if (c >= 0x80) return true;
  if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) return true;
  for (const char* p = "!#$%&'()-@^_`{}~"; *p; ++p) {
    if (c == uint8_t(*p)) return true;
  }
  return false;
}

// Part of a short name made from a long one: upper case, blanks and dots gone, characters an
// 8.3 name cannot hold replaced by '_'.
std::string ShortPart(std::string_view text, size_t limit) {
  std::string out;
  for (char ch : text) {
    // The limit counts characters written, so skipped blanks and dots do not use up room.
    if (out.size() >= limit) break;
    const uint8_t c = uint8_t(ch);
    if (c == ' ' || c == '.') continue;
    out += IsShortChar(c) ? char(FoldDosChar(c)) : '_';
  }
  return out;
}

// Mask is folded already; Name is folded as it is read.
bool Glob(std::string_view mask, const std::string& name) {
  // '*' backtracks to the latest star only, which is enough for a match/no-match answer.
  size_t m = 0, n = 0;
  size_t starM = std::string::npos, starN = 0;
  while (n < name.size()) {
    if (m < mask.size() && (mask[m] == '?' || uint8_t(mask[m]) == FoldDosChar(uint8_t(name[n])))) {
      ++m, ++n;
    } else if (m < mask.size() && mask[m] == '*') {
      starM = m++;
      starN = n;
    } else if (starM != std::string::npos) {
      // On a mismatch the latest star takes one more character and matching restarts behind it.
      // For "*AB" and "aab", B fails on the second a, the star takes the first a, and "ab" then
      // matches.
      m = starM + 1;
      n = ++starN;
    } else {
      return false;
    }
  }
  while (m < mask.size() && mask[m] == '*') ++m;
  return m == mask.size();
}

// Mask or name as the 11 characters of an FCB: base padded to 8, extension to 3.
std::string FcbForm(const std::string& text, bool isMask) {
  // As a mask, "a*.c" becomes A, seven '?', C and two blanks. The split is at the first dot, and
  // characters beyond a part's size are dropped.
  std::string out(11, ' ');
  const size_t dot = text.find('.');
  const std::string parts[2] = {text.substr(0, dot), dot == std::string::npos ? std::string() : text.substr(dot + 1)};
  const size_t starts[2] = {0, 8}, sizes[2] = {8, 3};
  for (int p = 0; p < 2; ++p) {
    for (size_t i = 0; i < sizes[p]; ++i) {
      if (i >= parts[p].size()) break;
      const char c = parts[p][i];
      if (isMask && c == '*') {
        for (size_t j = i; j < sizes[p]; ++j) out[starts[p] + j] = '?';
        break;
      }
      out[starts[p] + i] = char(FoldDosChar(uint8_t(c)));
    }
  }
  return out;
}

}  // namespace

std::string DosNameToHost(const std::string& dos) {
  std::string host;
  for (char ch : dos) {
    const uint8_t c = uint8_t(ch);
    if (c == 0) AppendUtf8(host, kHostNul);
    else AppendUtf8(host, Cp866ToUnicode(c));
  }
  return host;
}

bool HostNameToDos(const std::string& host, std::string& dos) {
  // Most names are plain ASCII, which stands for itself.
  bool plain = !host.empty() && host.size() <= 255;
  for (size_t i = 0; plain && i < host.size(); ++i) {
    const uint8_t c = uint8_t(host[i]);
    plain = c >= 0x20 && c < 0x7F && c != '\\' && c != '/';
  }
  if (plain) return dos = host, true;
  // The result is built aside so that the caller's string stays unchanged when a later character
  // fails.
  std::string out;
  out.reserve(host.size());
  for (size_t pos = 0; pos < host.size();) {
    uint32_t u;
    if (!NextUtf8(host, pos, u)) return false;
    if (u < 0x20 || u == 0x7F || u == '\\' || u == '/') return false;
    uint8_t c;
    if (!UnicodeToCp866(u, c)) return false;
    out += char(c);
  }
  // The limit applies to converted bytes: 255 Cyrillic letters pass although they take 510 bytes
  // in UTF-8.
  if (out.empty() || out.size() > 255) return false;
  dos = std::move(out);
  return true;
}

uint8_t FoldDosChar(uint8_t c) {
  if (c >= 'a' && c <= 'z') return uint8_t(c - 0x20);
  if (c >= 0xA0 && c <= 0xAF) return uint8_t(c - 0x20);
  // The lower-case Cyrillic letters lie in two separate runs, so the offsets differ: 0xA0 goes to
  // 0x80, but 0xE0 goes to 0x90.
  if (c >= 0xE0 && c <= 0xEF) return uint8_t(c - 0x50);
  // Ё/ё, Є/є, Ї/ї, Ў/ў sit in pairs, upper first. Ё is not folded to Е: they are
  // different letters, and a lookup of one must not open the other.
  if (c >= 0xF0 && c <= 0xF7) return uint8_t(c & ~1);
  return c;
}

std::string FoldDosName(const std::string& dos) {
  std::string out = dos;
  for (char& c : out) c = char(FoldDosChar(uint8_t(c)));
  return out;
}

bool EqualDosNames(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (FoldDosChar(uint8_t(a[i])) != FoldDosChar(uint8_t(b[i]))) return false;
  }
  return true;
}

bool IsShortName(const std::string& dos) {
  const size_t dot = dos.find('.');
  const size_t baseSize = dot == std::string::npos ? dos.size() : dot;
  // An empty base also rules out "." and "..", as well as names that begin with a dot.
  if (baseSize == 0 || baseSize > 8) return false;
  if (dot != std::string::npos) {
    const size_t extSize = dos.size() - dot - 1;
    if (extSize == 0 || extSize > 3 || dos.find('.', dot + 1) != std::string::npos) return false;
  }
  for (size_t i = 0; i < dos.size(); ++i) {
    if (i != dot && !IsShortChar(uint8_t(dos[i]))) return false;
  }
  return true;
}

std::string WithTail(const TShortStem& stem, uint32_t n) {
  const std::string tail = "~" + std::to_string(n);
  // The base gives way to the tail: LONGFOLD with 12 becomes LONGF~12. The largest number allowed,
  // 999999, makes a tail of seven and leaves one base character, so the subtraction cannot wrap.
  std::string name = stem.Base.substr(0, stem.Base.size() + tail.size() > 8 ? 8 - tail.size() : std::string::npos);
  name += tail;
  if (!stem.Ext.empty()) name += "." + stem.Ext;
  return name;
}

TShortStem ShortStemOf(const std::string& dos) {
  // Leading dots are skipped first, so ".profile" yields the base PROFILE and no extension. Of the
  // remaining dots the last one splits: "a.b.txt" gives AB and TXT.
  size_t first = 0;
  while (first < dos.size() && dos[first] == '.') ++first;
  const std::string_view rest = std::string_view(dos).substr(first);
  const size_t dot = rest.rfind('.');
  TShortStem stem = {ShortPart(rest.substr(0, dot), 8),
                     dot == std::string::npos ? std::string() : ShortPart(rest.substr(dot + 1), 3)};
  if (stem.Base.empty()) stem.Base = "_";
  return stem;
}

std::string MakeShortName(const std::string& dos, uint32_t n) { return WithTail(ShortStemOf(dos), n); }

TShortStem AliasStemOf(const std::string& host) {
  uint32_t hash = 2166136261u;  // FNV-1a
  for (char c : host) hash = (hash ^ uint8_t(c)) * 16777619u;
  std::string prefix;
  // Up to two ASCII letters or digits keep the alias recognizable. With four hash digits the base
  // is at most six characters, which leaves room for "~1"; longer tails start to cut hash digits.
  for (char c : host) {
    if (prefix.size() == 2) break;
    if ((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) prefix += c;
    else if (c >= 'a' && c <= 'z') prefix += char(c - 0x20);
  }
  static const char kHex[] = "0123456789ABCDEF";
  const uint32_t h = (hash ^ (hash >> 16)) & 0xFFFF;
  for (int shift = 12; shift >= 0; shift -= 4) prefix += kHex[(h >> shift) & 15];
  std::string ext;
  if (const size_t dot = host.rfind('.'); dot != std::string::npos && dot > 0) {
    for (size_t i = dot + 1; i < host.size() && ext.size() < 3; ++i) {
      const uint8_t c = uint8_t(host[i]);
      // The bytes here are UTF-8, so those from 0x80 up are left out: folding them as code page
      // characters would give unrelated letters.
      if (c < 0x80 && IsShortChar(c)) ext += char(FoldDosChar(c));
    }
  }
  return {prefix, ext};
}

std::string MakeAliasName(const std::string& host, uint32_t n) { return WithTail(AliasStemOf(host), n); }

bool MatchShortMask(const std::string& mask, const std::string& shortName) {
  const std::string m = FcbForm(mask, true);
  if (shortName == "." || shortName == "..") {
    // DOS lists the two folder entries for masks whose base is all wildcards, or by name.
    return m.compare(0, 8, "????????") == 0 || mask == shortName;
  }
  const std::string n = FcbForm(shortName, false);
  // A '?' also accepts the padding blank, so "A?.TXT" matches "A.TXT".
  for (size_t i = 0; i < 11; ++i) {
    if (m[i] != '?' && m[i] != n[i]) return false;
  }
  return true;
}

bool MatchLongMask(const std::string& mask, const std::string& name) {
  const std::string m = FoldDosName(mask);
  // This comes before the general match, which would demand a dot in the name.
  if (m == "*.*" || m == "*") return true;
  if (Glob(m, name)) return true;
  const std::string_view v(m);
  if (v.size() >= 2 && v.substr(v.size() - 2) == ".*") return Glob(v.substr(0, v.size() - 2), name);
  if (v.size() >= 2 && v.back() == '.' && v != "..") {
    // A mask ending in a dot asks for names without any: "read*." matches "README" but not
    // "README.TXT".
    return name.find('.') == std::string::npos && Glob(v.substr(0, v.size() - 1), name);
  }
  return false;
}

}  // namespace host
