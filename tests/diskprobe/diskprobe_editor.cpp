// diskprobe's editor commands: the string search and the special-sector search of the whole
// disk, through the routines the editor's commands run.
#include "tests/diskprobe/diskprobe_editor.h"

#include <stdlib.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "disk/disk.h"
#include "app/screen_reports.h"
#include "editor/object_ref.h"
#include "editor/object_writer.h"
#include "platform/dos/dos_errors.h"
#include "platform/dos/dos_files.h"
#include "editor/pattern_search.h"
#include "editor/sector_search.h"
#include "platform/text/codepage.h"
#include "platform/text/cp866.h"
#include "tests/probe_support.h"

namespace {

// Returns 2 so that a command can print its message and leave in one statement; run-time failures
// such as a lack of memory go out this way too.
int Usage(const char* Text) {
  std::fprintf(stderr, "diskprobe: %s\n", Text);
  return 2;
}

// The -1 covers the terminating zero as well, which is how ParseHex notices a text that ends in
// the middle of a pair.
int HexDigit(char C) {
  if (C >= '0' && C <= '9') return C - '0';
  if (C >= 'a' && C <= 'f') return C - 'a' + 10;
  if (C >= 'A' && C <= 'F') return C - 'A' + 10;
  return -1;
}

// Hex bytes, pairs of digits with or without blanks between them.
bool ParseHex(const char* Text, uint8_t* Bytes, int32_t& Length) {
  Length = 0;
  for (const char* P = Text; *P != 0;) {
    if (*P == ' ') {
      ++P;
      continue;
    }
    // P[1] is read only after P[0] proved to be a digit, so the look ahead goes no further than
    // the terminating zero. Blanks are skipped between pairs only: "4D 5A" gives two bytes, while
    // "4 D" and "4D5" are refused.
    const int High = HexDigit(P[0]), Low = High < 0 ? -1 : HexDigit(P[1]);
    // The limit is tested before the store, so a full pattern may still be followed by blanks but
    // not by another pair. On failure Bytes and Length keep what was parsed so far.
    if (Low < 0 || Length == kMaxPatternLength) return false;
    Bytes[Length++] = uint8_t(High << 4 | Low);
    P += 2;
  }
  // A text that is empty or all blanks is refused here.
  return Length > 0;
}

}  // namespace

bool IsEditorProbeCommand(const std::string& Command) {
  return Command == "search" || Command == "find" || Command == "copy";
}

// The options are read before TEXT is converted, because --hex and --unicode stand behind it and
// decide how its bytes are built. A search without hits still returns 0.
int SearchDisk(TDisk& Disk, const std::vector<char*>& Args) {
  // Args: search IMAGE TEXT [--hex] [--case] [--unicode] [--from SECTOR]
  uint8_t Pattern[kMaxPatternLength];
  // Params holds a pointer to Pattern, so the bytes filled in further down are the ones searched
  // for, and Pattern must live as long as Params is used.
  TSearchParams Params{0, Pattern, 0, 0, 0, 0};
  bool Hex = false, HaveFrom = false;
  uint32_t From = 0;
  for (size_t I = 4; I < Args.size(); ++I) {
    const std::string Option = Args[I];
    if (Option == "--hex") Hex = true;
    else if (Option == "--case") Params.CaseSensitive = 1;
    else if (Option == "--unicode") Params.Utf16Text = 1;
    else if (Option == "--offset" && I + 1 < Args.size()) {
      uint32_t Offset = 0;
      // The offset ends up in a signed 32-bit field, hence the upper bound. An --offset with
      // nothing behind it falls through to the unknown-option message.
      if (!ParseNumber(Args[++I], Offset) || Offset > 0x7FFFFFFF) return Usage("--offset needs a byte offset");
      Params.FixedOffset = 1;
      Params.SectorOffset = int32_t(Offset);
    } else if (Option == "--from" && I + 1 < Args.size()) {
      if (!ParseNumber(Args[++I], From)) return Usage("--from needs a sector number");
      // A flag of its own is needed because sector 0 is a valid value: "--from 0" starts behind
      // the disk's first byte, no --from at it.
      HaveFrom = true;
    } else {
      return Usage(("unknown option " + Option).c_str());
    }
  }
  const char* Text = Args[3];
  if (Hex) {
    if (!ParseHex(Text, Pattern, Params.PatternLength)) return Usage("TEXT is not hex bytes (at most 64)");
  } else {
    char Oem[kMaxPatternLength];
    const size_t Units = Utf8ToCp866(Text, std::strlen(Text), Oem, sizeof Oem).Length;
    if (Params.Utf16Text != 0) {
      // The text's characters as UTF-16 units, as the search dialog builds them.
      const size_t Count = Units < kMaxPatternLength / 2 ? Units : kMaxPatternLength / 2;
      // Each character takes two pattern bytes, so only half as many fit: of a 40-character text
      // the first 32 are searched for, filling all 64 bytes.
      uint16_t Units16[kMaxPatternLength / 2];
      OemToUtf16(Oem, Units16, int(Count));
      for (size_t I = 0; I < Count; ++I) {
        const uint16_t Unit = Units16[I];
        // Low byte first, as UTF-16LE text lies on disk: the unit 0410h becomes 10h, 04h.
        Pattern[2 * I] = uint8_t(Unit);
        Pattern[2 * I + 1] = uint8_t(Unit >> 8);
      }
      Params.PatternLength = int32_t(2 * Count);
    } else {
      std::memcpy(Pattern, Oem, Units);
      Params.PatternLength = int32_t(Units);
    }
  }
  const uint32_t S = Disk.Geometry.BytesPerSector;
  // This has to wait until the pattern is built, since an empty TEXT shows only as a length of 0.
  if (!SearchParamsUsable(Params, S))
    return Usage("the pattern cannot be searched for (empty, or past the sector end)");
  TObjectRef Ref;
  InitDiskRangeRef(Ref, &Disk);
  // With --from the cursor stands at that sector's first byte and the search begins behind
  // it, as in the editor; without, the whole disk is searched.
  TObjectPos Next = HaveFrom ? PositionAfter(TObjectPos{From, 0}, S) : TObjectPos{0, 0};
  // Each pass starts behind the previous hit; starting at the hit itself would return it again
  // without end.
  for (;;) {
    TObjectPos Hit{};
    const TSearchEnd End = SearchObjectBytes(Ref, Params, Next, Hit);
    // Running out of memory counts as an error only while the start still lies on the disk. Once a
    // hit has moved it past the last sector, the same result just ends the loop.
    if (End == seNoMemory && Next.Number < Disk.Geometry.TotalSectors) return Usage("not enough memory for the search");
    if (End != seFound) break;
    std::printf("%lu\t%lu\n", (unsigned long)Hit.Number, (unsigned long)Hit.Offset);
    Next = PositionAfter(Hit, S);
  }
  FreeObjectRef(Ref);
  // Output is buffered, so a failed write may show only at the flush.
  return std::fflush(stdout) == 0 ? 0 : Usage("cannot write the hits");
}

int FindSectors(TDisk& Disk, const std::vector<char*>& Args) {
  // Args: find IMAGE KIND [FIRST LAST]
  static const struct {
    const char* Name;
    int32_t Kind;
  } Kinds[] = {
      {"boot-signature", kSearchBootSignature},
      {"partition-table", kSearchPartTable},
      {"boot-sector", kSearchBootSector},
      {"mft-record", 5},
      {"index-record", 6},
      {"fat16-table", kSearchFat16Table},
      {"fat32-table", kSearchFat32Table},
      {"fat-folder", kSearchFatDir},
  };
  int32_t Kind = -1;
  for (const auto& K : Kinds) {
    if (std::strcmp(Args[3], K.Name) == 0) Kind = K.Kind;
  }
  if (Kind < 0) return Usage("KIND is not a special-sector kind");
  // Without a range the whole disk is covered, as Last then lies one past the highest sector
  // number.
  uint32_t First = 0, Last = Disk.Geometry.TotalSectors;
  if (Args.size() == 6 && (!ParseNumber(Args[4], First) || !ParseNumber(Args[5], Last) || First > Last))
    return Usage("FIRST and LAST are not a sector range");
  if (Args.size() != 4 && Args.size() != 6) return Usage("find IMAGE KIND [FIRST LAST]");
  // The search never returns its start: FIRST itself is tested by starting one before it;
  // sector 0 is never a hit, as in the editor.
  uint32_t Start = First == 0 ? 0 : First - 1;
  for (;;) {
    TSearchEnd End = seCompleted;
    uint32_t InFat = 0;
    int64_t Found = -1;
    // 5 and 6 must be picked out first. The comparison after it relies on the FAT kinds being
    // numbered from kSearchFat16Table upwards and the boot kinds below it.
    if (Kind == 5 || Kind == 6) Found = FindNextRecordSector(Kind == 6, Disk, Start, End);
    else if (Kind >= kSearchFat16Table) Found = FindNextFatSector(Kind, Disk, Start, InFat, End);
    else Found = FindNextBootSector(Kind, Disk, Start, End);
    // Tested before Found, so that a lack of memory is not taken for the end of the hits.
    if (End == seNoMemory) return Usage("not enough memory for the search");
    // LAST is inclusive. With the range 100 200 the search starts at 99, a hit at 200 is printed
    // and one at 201 ends the loop.
    if (Found < 0 || uint64_t(Found) > Last) break;
    std::printf("%lu\n", (unsigned long)Found);
    Start = uint32_t(Found);
  }
  return std::fflush(stdout) == 0 ? 0 : Usage("cannot write the sectors");
}

namespace {

// Whether two host paths name one file (both must exist).
bool SameHostFile(const char* A, const char* B) {
  // With a null buffer realpath allocates the result, which free releases, null included. A path
  // that does not exist gives null and so "not the same", the right answer for a target file yet
  // to be created.
  char* RealA = realpath(A, nullptr);
  char* RealB = realpath(B, nullptr);
  const bool Same = RealA != nullptr && RealB != nullptr && std::strcmp(RealA, RealB) == 0;
  free(RealA);
  free(RealB);
  return Same;
}

// Call it only for an end other than ceDone, which the default case would report as a lack of
// memory. A failed sector write alone returns 1.
int CopyFailure(TCopyEnd End) {
  switch (End) {
    case ceBroken: return Usage("the copy was broken off");
    case ceWriteFailed: std::fprintf(stderr, "diskprobe: a target sector could not be written\n"); return 1;
    case ceShortWrite: return Usage("Can't write more: not enough space");
    case ceSectorSizes: return Usage("Can't process this sector sizes");
    case ceSameSectors: return Usage("the target sectors overlap the sectors being read");
    default: return Usage("not enough memory for the copy");
  }
}

}  // namespace

int CopySectors(TDisk& Disk, const std::vector<char*>& Args) {
  // Args: copy IMAGE FIRST COUNT DEST | copy IMAGE FIRST COUNT --to IMAGE2 START
  const bool ToDisk = Args.size() == 8 && std::strcmp(Args[5], "--to") == 0;
  if (!ToDisk && Args.size() != 6)
    return Usage("copy IMAGE FIRST COUNT DEST | copy IMAGE FIRST COUNT --to IMAGE2 START");
  uint32_t First = 0, Count = 0, Start = 0;
  if (!ParseNumber(Args[3], First) || !ParseNumber(Args[4], Count) || Count == 0)
    return Usage("FIRST COUNT is not a sector range");
  const uint32_t Total = Disk.Geometry.TotalSectors, S = Disk.Geometry.BytesPerSector;
  // Comparing with Total - First avoids a 32-bit wrap: 10 + FFFFFFFFh would come out as 9 and
  // pass. The first test keeps the subtraction from going below zero.
  if (First >= Total || Count > Total - First) return Usage("the sectors lie outside the disk");
  TObjectRef Ref;
  InitDiskRangeRef(Ref, &Disk);
  // Byte positions, To exclusive: FIRST 2 and COUNT 3 with 512-byte sectors give 1024 and 2560.
  // They are widened before multiplying because disks beyond 4 GiB overflow 32 bits.
  const uint64_t From = uint64_t(First) * S, To = From + uint64_t(Count) * S;
  TCopyEnd End = ceDone;
  uint64_t Copied = 0;
  if (ToDisk) {
    if (!ParseNumber(Args[7], Start)) return Usage("START is not a sector number");
    // The image being read, named again, is the same disk: its ranges must not overlap.
    TDisk* Target = SameHostFile(Args[2], Args[6]) ? &Disk : nullptr;
    // Set only when a second disk is opened here, and so the mark of what this function must free;
    // Disk belongs to the caller.
    TDisk* Opened = nullptr;
    if (Target == nullptr) {
      TDeviceSpec Spec;
      const std::string Path = DosPath(Args[6]);
      if (!DescribeImageFile(Spec, Path.c_str()))
        return Usage((std::string(Args[6]) + ": " + DosErrorText(LastDosError)).c_str());
      Opened = OpenDisk(Spec, TDiskSettings{}, ScreenReports());
      if (Opened == nullptr) return Usage("not enough memory for the target disk");
      Target = Opened;
    }
    const uint32_t TargetTotal = Target->Geometry.TotalSectors;
    const uint32_t TargetSize = Target->Geometry.BytesPerSector;
    // Rounded up, since the sector sizes may differ: 1536 bytes take one whole target sector of
    // 2048.
    const uint64_t Needed = (To - From + TargetSize - 1) / TargetSize;
    if (Start >= TargetTotal || Needed > TargetTotal - Start) {
      if (Opened != nullptr) FreeDisk(Opened);
      return Usage("the target sectors lie outside the target disk");
    }
    // The target is either a disk with a start sector and handle 0, as here, or a file handle with
    // a null disk.
    End = CopyObjectRange(Ref, true, From, To, TCopyTarget{0, Target, Start}, Copied);
    if (Opened != nullptr) FreeDisk(Opened);
  } else {
    // Writing the image being read would empty it before it is read.
    if (SameHostFile(Args[2], Args[5])) return Usage("the target file is the image being read");
    const std::string Path = DosPath(Args[5]);
    const uint16_t Handle = CreateOrTruncateFile(Path.c_str(), TDosAttr(0), 0);
    if (Handle == 0) return Usage((std::string("Could not create \"") + Args[5] + "\"").c_str());
    End = CopyObjectRange(Ref, true, From, To, TCopyTarget{Handle, nullptr, 0}, Copied);
    CloseFileHandle(Handle);
  }
  FreeObjectRef(Ref);
  return End == ceDone ? 0 : CopyFailure(End);
}
