// Path texts of the file and folder dialogs. A path is never cut to fit its buffer: a cut
// path can name another file or folder, so what does not fit is refused.
#pragma once

// Dest := Folder, then Name, then a backslash when asked and the text does not end in one
// already. False, with Dest unchanged, when the result would not fit a path buffer
// (PathMaxChars characters). Dest may be Folder or Name.
bool JoinPath(char* Dest, const char* Folder, const char* Name, bool TrailingBackslash);
// Text holds '*' or '?'.
bool HasWildcards(const char* Text);
// Tells the user that a name would make a path too long for its buffer.
void ReportPathTooLong();
