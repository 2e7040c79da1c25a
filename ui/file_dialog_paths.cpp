/*
 * Joins path texts in a local buffer and copies them out once the whole length is known to fit, so
 * a refused join leaves the caller's text intact; telling the user is a separate call that the
 * caller makes.
 */
#include "ui/file_dialog_paths.h"

#include <cstring>

#include "platform/dos/paths.h"
#include "platform/text/messages.h"
#include "ui/message_box.h"

namespace {

constexpr int TooLongPathMessage = 314;

}  // namespace

bool JoinPath(char* Dest, const char* Folder, const char* Name, bool TrailingBackslash) {
  const size_t FolderLength = strnlen(Folder, PathBufferSize);
  const size_t NameLength = strnlen(Name, PathBufferSize);
  size_t Length = FolderLength + NameLength;
  // With an empty Name the end of Folder decides, so "C:\" gets no second backslash; when both are
  // empty none is added and the result stays empty.
  const char Last = NameLength > 0 ? Name[NameLength - 1] : FolderLength > 0 ? Folder[FolderLength - 1] : 0;
  const bool AddBackslash = TrailingBackslash && Length > 0 && Last != '\\';
  if (AddBackslash) ++Length;
  if (Length > size_t(PathMaxChars)) return false;
  // Building in a separate buffer is what allows Dest to be Folder or Name.
  char Joined[PathBufferSize];
  std::memcpy(Joined, Folder, FolderLength);
  std::memcpy(Joined + FolderLength, Name, NameLength);
  if (AddBackslash) Joined[Length - 1] = '\\';
  Joined[Length] = 0;
  std::memcpy(Dest, Joined, Length + 1);
  return true;
}

bool HasWildcards(const char* Text) { return std::strpbrk(Text, "*?") != nullptr; }

void ReportPathTooLong() { MessageBox(nullptr, Msg(TooLongPathMessage), nullptr, mbError | mbOk); }
