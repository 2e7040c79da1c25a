// The program's only road to DOS files and folders: int 21h through the real-mode call and
// the transfer buffer, preferring the long-name functions (71xxh) and falling back to the
// classic short-name ones. No routine shows anything: each returns false, FFFFh, -1 or 0 and
// leaves the reason in LastDosError (0 after a success).
//
// Paths are NUL-terminated code page 866 texts of at most 259 characters; drive numbers are
// 0 = current, 1 = A:.
#pragma once

#include <bit>
#include <cstdint>

#include "platform/dos/realmode.h"

// Records below are the DOS memory layout read and written as they stand.
static_assert(std::endian::native == std::endian::little, "DOS records are little-endian");

// Codes in LastDosError. Besides these, any AX value DOS returns with the carry set.
constexpr uint16_t deNone = 0;
constexpr uint16_t deInvalidFunction = 1;
constexpr uint16_t deFileNotFound = 2;
constexpr uint16_t dePathNotFound = 3;
constexpr uint16_t deTooManyFiles = 4;
constexpr uint16_t deAccessDenied = 5;
constexpr uint16_t deInvalidHandle = 6;
constexpr uint16_t deInvalidDrive = 15;
constexpr uint16_t deNoMoreFiles = 18;
constexpr uint16_t deWriteProtect = 19;       // as DOS gives it
constexpr uint16_t deNotReady = 21;           // as DOS gives it
constexpr uint16_t deWriteFault = 29;
constexpr uint16_t deReadFault = 30;
constexpr uint16_t deSharingViolation = 32;
constexpr uint16_t deUnknownError = 37;
constexpr uint16_t deLongNames = 38;          // the long-name volume query failed
constexpr uint16_t deDpmiCallFailed = 39;     // the real-mode call itself failed
constexpr uint16_t deFileExists = 0x50;
// A whole write that stopped short: the disk is full (WriteFileWhole). 112 is the code later
// DOS versions give a full disk; its text is that of a write fault.
constexpr uint16_t deDiskFull = 112;
// A failed transfer's extended error 19 and 21 are reported as these.
constexpr uint16_t deTransferWriteProtect = 150;
constexpr uint16_t deTransferNotReady = 152;
// A DOS without long names answers every 71xxh call so, with the carry still set.
constexpr uint16_t deNoLongNameCalls = 0x7100;
constexpr uint16_t deNoFat32FreeSpace = 0x7300;

constexpr int kDosErrorTextCount = 40;
// English texts of the DOS error codes 0 to 39.
extern const char* const DosErrorTexts[kDosErrorTextCount];
// The text for any LastDosError value: 150 and 152 read as 19 and 21, deDiskFull as 29,
// every other code above 39 as 37.
const char* DosErrorText(uint16_t Code);

// Bits of LongNameFlags and of the flags argument of the open routines.
constexpr uint8_t lnfLongFirst = 0x01;   // try the long-name call first
constexpr uint8_t lnfShortRetry = 0x02;  // retry a failed long-name call with the short one
constexpr uint8_t lnfLastResort = 0x04;  // MakeDosFolder: the DOS 7.10 long mkdir (43FFh) last

extern uint16_t LastDosError;
extern uint8_t LongNamesAvailable;  // 1: long-name calls may be tried (nothing clears it)
extern uint8_t LongNameFlags;       // 07h
extern uint8_t DosTimesMode;        // 1: file-time slots hold DOS date/time in their low dword
extern int32_t DosHandleCount;      // largest handle seen, raised by 10 per table enlargement

// DOS attribute bits.
constexpr uint16_t faReadOnly = 0x01;
constexpr uint16_t faHidden = 0x02;
constexpr uint16_t faSystem = 0x04;
constexpr uint16_t faVolumeLabel = 0x08;
constexpr uint16_t faFolder = 0x10;
constexpr uint16_t faArchive = 0x20;

// Open modes and actions of OpenFileEx.
constexpr uint16_t omRead = 0x0000;
constexpr uint16_t omWrite = 0x0001;
constexpr uint16_t omReadWrite = 0x0002;
constexpr uint16_t omNoCriticalError = 0x2000;  // errors come back instead of the DOS prompt
constexpr uint16_t oaOpen = 0x01;
constexpr uint16_t oaReplace = 0x02;
constexpr uint16_t oaCreate = 0x10;
constexpr uint16_t oaOpenOrCreate = 0x11;       // oaCreate | oaOpen
constexpr uint16_t oaReplaceOrCreate = 0x12;    // oaCreate | oaReplace

constexpr uint16_t kNoDosHandle = 0xFFFF;
constexpr uint32_t kNoDosPosition = 0xFFFFFFFFu;  // "-1" of the seek and size routines

// Fixed places in the transfer buffer.
constexpr uint32_t tbResult = 0x000;      // first path, every result block
constexpr uint32_t tbShortMask = 0x02C;   // mask of a short search
constexpr uint32_t tbLongMask = 0x140;    // mask of a long search
constexpr uint32_t tbSecondPath = 0x200;  // rename target, path to convert, volume root

// One entry of a search: the DOS long-name find data (318 bytes) and 2 spare bytes. After
// every step the size is a little-endian 64-bit value at 1Ch. A short search keeps its DOS
// search block in the tail of LongName (103h..12Eh) and flags itself in LongName's last byte.
#pragma pack(push, 1)
struct TFindRecord {
  uint32_t Attributes;
  uint64_t CreationTime;  // file-time slots: with DosTimesMode, DOS date/time, high dword 0
  uint64_t AccessTime;
  uint64_t WriteTime;
  uint32_t SizeLow;
  uint32_t SizeHigh;
  uint8_t Reserved[8];
  char LongName[260];
  char ShortName[14];
  uint8_t Spare[2];
};
#pragma pack(pop)
static_assert(sizeof(TFindRecord) == 320);
constexpr uint32_t kFindSearchBlockOffset = 0x103;  // the 44 bytes of a short search
constexpr uint32_t kFindSearchBlockSize = 44;
constexpr uint32_t kFindShortFlagOffset = 0x12F;

// True when the record comes from a short search.
bool IsShortSearch(const TFindRecord& Rec);

// The single entry for real-mode int 21h. A 71xxh call goes with the carry set, so that a DOS
// without long names, which leaves it so, fails it.
bool CallDos(TRealModeRegs& Regs);

// Plain int 21h for calls without pointers; results are written back.
struct TDosDirectRegs {
  uint16_t AX, BX, CX, DX, SI, DI;
};
bool CallDosDirect(TDosDirectRegs& Regs);

// The layer's own plumbing, shared by its parts: Path goes to the transfer buffer at Offset
// (false with dePathNotFound for a missing or over-long path, deDpmiCallFailed when there is
// no buffer); SetBufferAddress points Segment:Offset of a call at the buffer.
bool PutDosPath(uint32_t Offset, const char* Path);
void SetBufferAddress(uint16_t& Segment, uint32_t& Offset, uint32_t BufferOffset);

// Windows presence: AL of int 2Fh 1600h and 7Fh; 0 means no enhanced-mode Windows.
uint8_t GetWindowsVersion();

// Folders, attributes, drives.
uint32_t GetDriveMap();  // bit 0 = A:
bool GetFileAttr(const char* Path, uint16_t& Attr);
bool SetFileAttr(const char* Path, uint16_t Attr);  // only read-only, hidden, system, archive
bool RemoveFile(const char* Path, bool ShortCall);
// Buffer (260 bytes): "C:\" for a root, else the full path with one trailing backslash.
bool GetCurrentFolder(uint8_t Drive, char* Buffer);
// The folder text of Drive, without drive and leading backslash, cut to Max characters
// (Buffer holds Max + 1). A long call that fails is retried short.
bool GetDriveFolder(uint8_t Drive, char* Buffer, int32_t Max, bool Long);
bool MakeDosFolder(const char* Path);
bool RemoveDosFolder(const char* Path, bool ShortCall);
bool ChangeFolder(const char* Path);
bool RenameFile(const char* OldPath, const char* NewPath, bool ShortCall);
bool PathExists(const char* Path);

// Files. Opens give the handle or kNoDosHandle.
uint16_t OpenFileEx(const char* Path, uint16_t Mode, uint16_t Action, uint16_t Attributes, uint8_t Flags);
uint16_t CreateOrTruncateFile(const char* Path, uint16_t Attributes, uint8_t Flags);
uint16_t CreateNewFile(const char* Path, uint16_t Attributes, uint8_t Flags);  // 50h when it exists
uint16_t OpenExistingFile(const char* Path, uint16_t Mode);
uint16_t OpenFileShort(const char* Path, uint8_t Mode);
bool RaiseHandleCount();
bool CloseFileHandle(uint16_t Handle);
// Origin 0 start, 1 current, 2 end; Offset as DOS takes it (CX:DX). kNoDosPosition on failure.
uint32_t SeekFileHandle(uint16_t Handle, uint32_t Offset, uint8_t Origin);
uint32_t GetFileHandleSize(uint16_t Handle);
// Pieces no larger than the transfer buffer. A piece that comes back short ends the transfer;
// a failed one sets LastDosError from the extended error (19 -> 150, 21 -> 152, 32 -> 5) and
// leaves Got 0, Written the bytes before it. A write that stops short (a full disk) is still
// a success: callers that need every byte use WriteFileWhole. Count 0 calls nothing.
bool ReadFileHandle(uint16_t Handle, void* Buffer, uint32_t Count, uint32_t& Got);
bool WriteFileHandle(uint16_t Handle, const void* Buffer, uint32_t Count, uint32_t& Written);
// True only when all Count bytes were written; a short write gives deDiskFull.
bool WriteFileWhole(uint16_t Handle, const void* Buffer, uint32_t Count);
// Cuts the file at its position (40h with CX = 0, the only such call).
bool TruncateFileHandle(uint16_t Handle);

// File times. A slot whose DOS value is 0 (or 1980-01-01 00:00:00) is left unchanged; a null
// pointer too. Only the write time's failure fails the call.
bool SetFileTimes(uint16_t Handle, const uint64_t* Creation, const uint64_t* Access, const uint64_t* Write);
uint32_t FileTimeToDosTime(const uint64_t* Slot);
// False (slot cleared) for a DOS value of 0.
bool DosTimeToFileTime(uint32_t DosTime, uint64_t& Slot);

// Searches. FindFirstEntry gives the long search's handle, 1 for a short search, 0 when
// nothing matches.
uint16_t FindFirstEntry(const char* Mask, uint16_t AttrMask, TFindRecord& Rec, bool ShortOnly);
bool FindNextEntry(uint16_t Handle, TFindRecord& Rec);
bool CloseFindEntry(uint16_t Handle, const TFindRecord& Rec);

// Text lines. WriteTextLine writes Text and CR LF, true only when every byte went out.
bool WriteTextLine(uint16_t Handle, const char* Text);
// Reads through the caller's ReadBuffer of Size bytes and its Remaining counter (0 before the
// first call). Line holds Size + 1 bytes. A line ends at CR, NUL, CR LF, NUL LF, 1Ah or after
// Size characters; a lone LF belongs to the line. False when no line is left.
bool ReadTextLine(uint16_t Handle, char* Line, int32_t Size, uint8_t* ReadBuffer, int32_t& Remaining);
// The same for length-prefixed lines (Line[0] the length, 256 bytes): a line ends after
// min(Size, 255) characters.
bool ReadTextLineShort(uint16_t Handle, uint8_t* Line, int32_t Size, uint8_t* ReadBuffer, int32_t& Remaining);
bool WriteTextLineShort(uint16_t Handle, const uint8_t* Line);

// Interrupt vectors. Real-mode addresses are segment shl 16 + offset, 0 on failure.
struct TFarPointer48 {
  uintptr_t Offset;
  uint16_t Selector;
};
uint32_t GetRealModeVector(uint8_t IntNo);
bool SetRealModeVector(uint8_t IntNo, uint32_t SegOfs);
bool GetInterruptHandler(uint8_t IntNo, TFarPointer48& Handler);
bool SetProtModeVector(uint8_t IntNo, const TFarPointer48& Handler);
// Offset in the program's own code selector.
bool SetInterruptHandler(uint8_t IntNo, uintptr_t CodeOffset);
uint32_t GetDosVector(uint8_t IntNo);
bool SetDosVector(uint8_t IntNo, uint32_t SegOfs);

// Services kept for completeness: nothing in the program calls them yet.
struct TVolumeInfo {
  char FileSystemName[32];
  uint16_t Flags;
  uint16_t MaxNameLength;
  uint16_t MaxPathLength;
};
struct TDiskFreeInfo {
  uint32_t SectorsPerCluster;
  uint32_t BytesPerSector;
  uint32_t FreeClusters;
  uint32_t TotalClusters;
};
// RootPath is "X:\"; failure gives deLongNames.
bool GetVolumeInfo(const char* RootPath, TVolumeInfo& Info);
bool GetPathVolumeInfo(const char* Path, TVolumeInfo& Info);
// One-entry search: the entry's attributes and whether the short search found it.
bool GetPathAttrByFind(const char* Path, uint16_t& Attr, bool& ShortSearch);
// Drive 1 = A:.
bool SetCurrentDrive(uint8_t Drive);
bool ChangeDriveAndFolder(const char* Path);
// Path forms into Buffer (260 bytes). GetPathForm passes the caller's CX to 7160h.
bool GetTrueName(const char* Path, char* Buffer);
bool GetPathForm(const char* Path, uint16_t Form, char* Buffer);
bool GetFullPath(const char* Path, char* Buffer);
bool GetShortPath(const char* Path, char* Buffer);
// Always gives a path: failing the conversion, Path itself cut to 79 characters.
void GetShortPathOrCopy(const char* Path, char* Buffer);
bool CommitFileHandle(uint16_t Handle);
uint16_t DuplicateFileHandle(uint16_t Handle);  // kNoDosHandle on failure
bool RedirectFileHandle(uint16_t Handle, uint16_t Target);
bool SetPspSegment(uint16_t Segment);
uint16_t GetPspSegment();
uint32_t GetFileDosTime(uint16_t Handle);  // 0 on failure
bool SetFileDosTime(uint16_t Handle, uint32_t DosTime);
// A slot whose call fails is zeroed; true when the write time was read.
bool GetFileTimes(uint16_t Handle, uint64_t* Creation, uint64_t* Access, uint64_t* Write);
// AL of the status calls: FFh ready, 0 not ready; 0 on failure.
uint8_t GetInputStatus(uint16_t Handle);
uint8_t GetOutputStatus(uint16_t Handle);
bool ResizeDosBlock(uint16_t Segment, uint16_t Paragraphs);
// Drive 0 = current, 1 = A:.
bool GetDiskFree(uint8_t Drive, TDiskFreeInfo& Info);
// Runs Path (4B00h) with CommandTail (at most 126 characters; a longer one is refused with
// deInvalidFormat rather than cut) and the program's own environment.
constexpr uint16_t deInvalidFormat = 11;
constexpr int kCommandTailMaxChars = 126;
bool ExecProgram(const char* Path, const char* CommandTail);
// The Windows clipboard (int 2Fh 17xxh). A refusal gives false (0 for the sizes) with
// deInvalidFunction.
bool ClipboardAvailable();
bool OpenClipboard();
bool EmptyClipboard();
uint32_t GetClipboardDataSize(uint16_t Format);
bool CloseClipboard();
// The size of the largest free block after compacting towards Wanted bytes.
uint32_t CompactClipboard(uint32_t Wanted);
