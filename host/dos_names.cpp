/*
 * Translates file names between the host's UTF-8 and the code page 866 bytes DOS uses, makes 8.3
 * names for names that need them, and matches search masks. The work is done on single names, not
 * whole paths. Comparing, matching and shortening all rest on FoldDosChar, so they agree on what
 * counts as the same letter. The functions keep no state: a caller that finds a generated short
 * name taken has to ask again with another n.
 */
#include "host/dos_names.h"

#include <cstddef>

namespace host {
namespace {

// Code page 866, 80h-FFh.
constexpr uint16_t kCp866High[128] = {
    0x0410, 0x0411, 0x0412, 0x0413, 0x0414, 0x0415, 0x0416, 0x0417, 0x0418, 0x0419, 0x041A, 0x041B, 0x041C,
    0x041D, 0x041E, 0x041F, 0x0420, 0x0421, 0x0422, 0x0423, 0x0424, 0x0425, 0x0426, 0x0427, 0x0428, 0x0429,
    0x042A, 0x042B, 0x042C, 0x042D, 0x042E, 0x042F, 0x0430, 0x0431, 0x0432, 0x0433, 0x0434, 0x0435, 0x0436,
    0x0437, 0x0438, 0x0439, 0x043A, 0x043B, 0x043C, 0x043D, 0x043E, 0x043F, 0x2591, 0x2592, 0x2593, 0x2502,
    0x2524, 0x2561, 0x2562, 0x2556, 0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510, 0x2514,
    0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F, 0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550,
    0x256C, 0x2567, 0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B, 0x256A, 0x2518, 0x250C,
    0x2588, 0x2584, 0x258C, 0x2590, 0x2580, 0x0440, 0x0441, 0x0442, 0x0443, 0x0444, 0x0445, 0x0446, 0x0447,
    0x0448, 0x0449, 0x044A, 0x044B, 0x044C, 0x044D, 0x044E, 0x044F, 0x0401, 0x0451, 0x0404, 0x0454, 0x0407,
    0x0457, 0x040E, 0x045E, 0x00B0, 0x2219, 0x00B7, 0x221A, 0x2116, 0x00A4, 0x25A0, 0x00A0};

// Writes at most three bytes, so u must not exceed FFFFh. U+0410 becomes D0h 90h.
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
  // The caller must make sure pos is inside the text. On failure pos stays where it was.
  const uint8_t b = uint8_t(text[pos]);
  size_t extra;
  uint32_t min;
  if (b < 0x80) return u = b, ++pos, true;
  // The lead byte gives the number of bytes to follow, and min is the smallest value that needs
  // that length.
  if ((b & 0xE0) == 0xC0) extra = 1, u = b & 0x1F, min = 0x80;
  else if ((b & 0xF0) == 0xE0) extra = 2, u = b & 0x0F, min = 0x800;
  else if ((b & 0xF8) == 0xF0) extra = 3, u = b & 0x07, min = 0x10000;
  else return false;
  if (pos + extra >= text.size()) return false;
  for (size_t i = 1; i <= extra; ++i) {
    const uint8_t c = uint8_t(text[pos + i]);
    if ((c & 0xC0) != 0x80) return false;
    u = u << 6 | (c & 0x3F);
  }
  // C0h AFh decodes to 2Fh, below the minimum of 80h, so a slash cannot slip in as an overlong
  // sequence.
  if (u < min || u > 0x10FFFF || (u >= 0xD800 && u <= 0xDFFF)) return false;
  pos += extra + 1;
  return true;
}

// Lower case passes, since callers fold or compare without case. The blank, the dot and the
// wildcards do not pass, so callers deal with the dot themselves.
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
std::string ShortPart(const std::string& text, size_t limit) {
  std::string out;
  for (char ch : text) {
    // The limit counts characters written, so skipped blanks and dots use up none of it.
    if (out.size() >= limit) break;
    const uint8_t c = uint8_t(ch);
    if (c == ' ' || c == '.') continue;
    out += IsShortChar(c) ? char(FoldDosChar(c)) : '_';
  }
  return out;
}

std::string WithTail(std::string base, uint32_t n, const std::string& ext) {
  const std::string tail = "~" + std::to_string(n);
  // The base gives way to the number: LONGNAME with n = 12 becomes LONGN~12.
  if (base.size() + tail.size() > 8) base.resize(8 - tail.size());
  return base + tail + (ext.empty() ? std::string() : "." + ext);
}

// Matches the mask from m against the name from n, comparing bytes exactly, so both must be folded
// beforehand.
bool Glob(const std::string& mask, size_t m, const std::string& name, size_t n) {
  // '*' backtracks to the latest star only, which is enough for a match/no-match answer.
  size_t starM = std::string::npos, starN = 0;
  while (n < name.size()) {
    if (m < mask.size() && (mask[m] == '?' || mask[m] == name[n])) {
      ++m, ++n;
    } else if (m < mask.size() && mask[m] == '*') {
      starM = m++;
      starN = n;
    } else if (starM != std::string::npos) {
      // On a mismatch the last star swallows one more character and matching resumes behind it.
      // With *AB and AAB, the star first takes nothing, fails at the second A, then takes one A
      // and succeeds.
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
  // Characters beyond a field are dropped: LONGFILENAME.TEXT gives LONGFILETEX.
  std::string out(11, ' ');
  const size_t dot = text.find('.');
  const std::string parts[2] = {text.substr(0, dot), dot == std::string::npos ? std::string() : text.substr(dot + 1)};
  const size_t starts[2] = {0, 8}, sizes[2] = {8, 3};
  for (int p = 0; p < 2; ++p) {
    for (size_t i = 0; i < sizes[p]; ++i) {
      if (i >= parts[p].size()) break;
      const char c = parts[p][i];
      if (isMask && c == '*') {
        // A star fills the rest of its own field only and ends it, so in A*B.C the B has no
        // effect.
        for (size_t j = i; j < sizes[p]; ++j) out[starts[p] + j] = '?';
        break;
      }
      out[starts[p] + i] = char(FoldDosChar(uint8_t(c)));
    }
  }
  return out;
}

}  // namespace

uint32_t Cp866ToUnicode(uint8_t c) { return c < 0x80 ? c : kCp866High[c - 0x80]; }

// Gives the code page byte for u; c is left alone when there is none.
bool UnicodeToCp866(uint32_t u, uint8_t& c) {
  if (u < 0x80) return c = uint8_t(u), true;
  for (int i = 0; i < 128; ++i) {
    if (kCp866High[i] == u) return c = uint8_t(0x80 + i), true;
  }
  return false;
}

std::string DosNameToHost(const std::string& dos) {
  std::string host;
  for (char ch : dos) {
    const uint8_t c = uint8_t(ch);
    // The host reads a slash as a folder separator and a zero byte as the end of the name, so both
    // are stored as substitute characters.
    if (c == '/') AppendUtf8(host, kHostSlash);
    else if (c == 0) AppendUtf8(host, kHostNul);
    else AppendUtf8(host, Cp866ToUnicode(c));
  }
  return host;
}

// Fails for a name DOS could not hold or spell, and writes dos only on success.
bool HostNameToDos(const std::string& host, std::string& dos) {
  std::string out;
  for (size_t pos = 0; pos < host.size();) {
    uint32_t u;
    if (!NextUtf8(host, pos, u)) return false;
    // The substitute turns back into a slash. A backslash is refused because DOS would read it as
    // a separator.
    if (u == kHostSlash) u = '/';
    else if (u < 0x20 || u == 0x7F || u == '\\' || u == '/') return false;
    uint8_t c;
    if (!UnicodeToCp866(u, c)) return false;
    out += char(c);
  }
  if (out.empty() || out.size() > 255) return false;
  dos = out;
  return true;
}

uint8_t FoldDosChar(uint8_t c) {
  if (c >= 'a' && c <= 'z') return uint8_t(c - 0x20);
  // The lower-case Cyrillic letters lie in two runs with box-drawing characters between them,
  // hence two distances: A0h goes to 80h, but E0h goes to 90h.
  if (c >= 0xA0 && c <= 0xAF) return uint8_t(c - 0x20);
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

// Each character is one byte and folding keeps the length, so names of different sizes cannot be
// equal.
bool EqualDosNames(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (FoldDosChar(uint8_t(a[i])) != FoldDosChar(uint8_t(b[i]))) return false;
  }
  return true;
}

// Accepts a base of 1 to 8 characters and, after a single dot, an extension of 1 to 3. Either case
// will do; a trailing dot fails, and so do "." and "..".
bool IsShortName(const std::string& dos) {
  const size_t dot = dos.find('.');
  const size_t baseSize = dot == std::string::npos ? dos.size() : dot;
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

// Builds the numbered 8.3 name from a long one. For ".My long.file.text" and n = 1 the leading dot
// goes, the last dot splits off TEX, the base shrinks to MYLONGFI, and the result is MYLONG~1.TEX.
std::string MakeShortName(const std::string& dos, uint32_t n) {
  size_t first = 0;
  while (first < dos.size() && dos[first] == '.') ++first;
  const std::string rest = dos.substr(first);
  const size_t dot = rest.rfind('.');
  std::string base = ShortPart(rest.substr(0, dot), 8);
  const std::string ext = dot == std::string::npos ? std::string() : ShortPart(rest.substr(dot + 1), 3);
  // A name made only of dots or blanks leaves nothing, and a short name needs a base.
  if (base.empty()) base = "_";
  return WithTail(base, n, ext);
}

// Works on the raw host bytes, so it also serves names that are not valid UTF-8 or have no code
// page 866 form. Up to two letters or digits and four hash digits make the base, so with a
// one-digit n it fits in eight characters uncut. The same name and n give the same alias.
std::string MakeAliasName(const std::string& host, uint32_t n) {
  uint32_t hash = 2166136261u;  // FNV-1a
  for (char c : host) hash = (hash ^ uint8_t(c)) * 16777619u;
  std::string prefix;
  for (char c : host) {
    if (prefix.size() == 2) break;
    if ((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) prefix += c;
    else if (c >= 'a' && c <= 'z') prefix += char(c - 0x20);
  }
  static const char kHex[] = "0123456789ABCDEF";
  // Mixes the upper half of the hash into the 16 bits that are kept.
  const uint32_t h = (hash ^ (hash >> 16)) & 0xFFFF;
  for (int shift = 12; shift >= 0; shift -= 4) prefix += kHex[(h >> shift) & 15];
  std::string ext;
  // A dot in first place marks a hidden host file, not an extension.
  if (const size_t dot = host.rfind('.'); dot != std::string::npos && dot > 0) {
    for (size_t i = dot + 1; i < host.size() && ext.size() < 3; ++i) {
      const uint8_t c = uint8_t(host[i]);
      if (c < 0x80 && IsShortChar(c)) ext += char(FoldDosChar(c));
    }
  }
  return WithTail(prefix, n, ext);
}

// Compares the padded 11-character forms, where '?' also accepts a padding blank: AB?.TXT finds
// AB.TXT, and *.* finds a name with no extension.
bool MatchShortMask(const std::string& mask, const std::string& shortName) {
  const std::string m = FcbForm(mask, true);
  if (shortName == "." || shortName == "..") {
    // DOS lists the two folder entries for masks whose base is all wildcards, or by name.
    return m.compare(0, 8, "????????") == 0 || mask == shortName;
  }
  const std::string n = FcbForm(shortName, false);
  for (size_t i = 0; i < 11; ++i) {
    if (m[i] != '?' && m[i] != n[i]) return false;
  }
  return true;
}

// Matches a long name without regard to case; the plain comparison comes first, and the rules
// below add the DOS treatment of dots.
bool MatchLongMask(const std::string& mask, const std::string& name) {
  const std::string m = FoldDosName(mask), n = FoldDosName(name);
  if (m == "*.*" || m == "*") return true;
  if (Glob(m, 0, n, 0)) return true;
  // An extension of .* may be absent altogether, so README.* also finds README.
  if (m.size() >= 2 && m.compare(m.size() - 2, 2, ".*") == 0) return Glob(m.substr(0, m.size() - 2), 0, n, 0);
  if (m.size() >= 2 && m.back() == '.' && m != "..") {
    // A trailing dot asks for names with no extension: READ*. finds README but not READ.ME.
    return n.find('.') == std::string::npos && Glob(m.substr(0, m.size() - 1), 0, n, 0);
  }
  return false;
}

}  // namespace host
