// Output names of a recovery: which names from a disk can become a file or folder name in
// the destination as they stand, the numbered names that stand in for the others, the names
// the rename batch may carry, and the names of the parts of a file split at the size limit.
// Every name here is code page 866; a name from a disk may hold any byte at all.
#pragma once

#include <cstddef>
#include <cstdint>

// Room of a numbered name: eight digits, a dot and an extension of three.
constexpr int32_t NumberedNameMax = 12;
// The host's folders take names of 255 bytes, and it spells a character of code page 866 above
// 7Fh with up to three.
constexpr int32_t HostNameMax = 255;

// True when Name can name a file or folder in the destination unchanged: not empty, not only
// dots and blanks, no control byte, none of \ / : * ? " < > |, no trailing dot or blank, no
// device name (CON, NUL, COM1, ... with any extension) and no longer than the host takes.
bool IsSafeOutputName(const char* Name);
// True when Name may also stand in a line of the rename batch: a safe output name without any
// byte the batch language gives a meaning (% & | < > ^ " and the controls).
bool IsBatchSafeName(const char* Name);
// The numbered name for Number: eight digits and, when Name has an extension, a dot and at
// most its first three characters, those outside 0-9, A-Z, a-z and _ turned into '_'. Out
// holds NumberedNameMax + 1 bytes.
void MakeNumberedName(int32_t Number, const char* Name, char* Out);
// The name of part Part (from 1) of a file saved as Name, into Out (Max bytes and the NUL):
// Name with its extension replaced by the part number when it is a short name (NAME.001),
// else with ".001" appended. False when it does not fit.
bool MakePartName(const char* Name, int32_t Part, char* Out, int32_t Max);
// The bytes of Name as hexadecimal digits (two per byte) into Out (Max bytes and the NUL),
// for a note in the batch that no batch can misread. False when it does not fit.
bool HexName(const char* Name, char* Out, int32_t Max);
// A, B and C end to end into Out (Size bytes), cut to fit.
void JoinText(char* Out, size_t Size, const char* A, const char* B = "", const char* C = "");
// The counter of the last line of a rename batch's tail (Length bytes, trailing CR and LF
// dropped): a line "rem N - ..." gives N into Last. False when the last line is no such line.
bool ScanBatchCounter(const char* Tail, uint32_t Length, int32_t& Last);
