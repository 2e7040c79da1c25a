// DOS paths (code page 866, NUL-terminated, backslash separators, "X:" drive prefixes) and the
// wildcard masks with which names are filtered. Everything works in the caller's buffers.
#pragma once

// A path buffer: at most PathMaxChars characters and the NUL.
constexpr int PathBufferSize = 260;
constexpr int PathMaxChars = PathBufferSize - 1;

// Just after the last backslash, else just after the last colon, else Path itself.
const char* FindFileName(const char* Path);
char* FindFileName(char* Path);
// Just after the last dot of the file-name part; its terminating NUL when that part has none.
const char* FindFileExt(const char* Path);
char* FindFileExt(char* Path);

// Adds a trailing backslash. False for nil and for a path of PathMaxChars or more characters
// (then unchanged); an empty path, or one that already ends in a backslash, stays as it is.
bool AppendBackslash(char* Path);
// Drops a trailing backslash, except from a lone backslash and a drive root such as "C:\".
char* TrimBackslash(char* Path);
// Keeps the folder part: up to the last backslash, else the last colon, else nothing.
char* CutFileName(char* Path);

// Mask against name, letters compared without case through OemUpperTable. '*' matches any run
// of characters, '?' zero or one.
bool MatchWild(const char* Mask, int MaskLen, const char* Name, int NameLen);
// The first mask of a ',' or ';' separated list that matches Name, or nil. A mask with a dot
// matches base and extension apart, so "*.*" also takes a name without a dot; empty masks are
// skipped.
const char* MatchMaskList(const char* List, const char* Name);

// The program's arguments as the entry received them (Args[0] its own path, Count of them in
// all); CopyProgramArg reads them.
void SetProgramArgs(int Count, char* const* Args);
// How many arguments there are, the program's path included.
int GetProgramArgCount();
// Argument Index (0: the program's path) in at most Max characters and a NUL (Buffer holds
// Max + 1 bytes); the empty text for an index beyond the arguments. Returns Buffer.
char* CopyProgramArg(char* Buffer, int Index, int Max);
// The folder named by the environment variable TEMP with a trailing backslash (Buffer of
// PathBufferSize bytes); the empty text without the variable. Returns Buffer.
char* GetTempFolder(char* Buffer);
