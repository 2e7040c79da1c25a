#include "editor/pattern_search.h"

#include <cstring>
#include <new>

#include "disk/disk.h"
#include "disk/engine_reports.h"
#include "editor/object_read.h"
#include "platform/memblock.h"
#include "platform/text/codepage.h"
#include "platform/text/format_args.h"
#include "platform/text/messages.h"
#include "platform/text/numtext.h"

namespace {

constexpr int MsgObjectSectorProgress = 433;

uint8_t PatternBytes[kMaxPatternLength];

// Upper-cases Count bytes of Data as OEM text, or as UTF-16 units from its first byte.
void FoldBytes(uint8_t* Data, uint32_t Count, bool Utf16) {
  if (!Utf16) {
    UpCaseOemBuf(reinterpret_cast<char*>(Data), int(Count));
    return;
  }
  for (uint32_t I = 0; I + 1 < Count; I += 2) {
    const uint16_t Unit = UpCaseUtf16Unit(uint16_t(Data[I] | Data[I + 1] << 8));
    Data[I] = uint8_t(Unit);
    Data[I + 1] = uint8_t(Unit >> 8);
  }
}

// Comparing without case: the units of the data are upper-cased where a candidate is met,
// which costs far less than upper-casing every byte of the buffer. A unit is a byte of OEM text
// or a 16-bit unit (little-endian, at any byte) of 16-bit text; the pattern is upper-cased.
struct TFolding {
  bool Utf16;
  uint8_t Upper[256];               // OEM: each byte upper-cased
  uint64_t FirstUnits[65536 / 64];  // the units that read as the pattern's first one
  uint8_t Leads[256];               // their first bytes, each once
  int32_t LeadCount;
};

uint32_t UnitAt(const uint8_t* Data, bool Utf16) { return Utf16 ? uint32_t(Data[0] | Data[1] << 8) : Data[0]; }

uint32_t UpperUnit(const TFolding& Fold, uint32_t Unit) {
  return Fold.Utf16 ? UpCaseUtf16Unit(uint16_t(Unit)) : Fold.Upper[Unit];
}

void PrepareFolding(TFolding& Fold, bool Utf16, const uint8_t* Pattern) {
  Fold.Utf16 = Utf16;
  for (int B = 0; B < 256; B++) Fold.Upper[B] = uint8_t(B);
  UpCaseOemBuf(reinterpret_cast<char*>(Fold.Upper), 256);
  std::memset(Fold.FirstUnits, 0, sizeof Fold.FirstUnits);
  bool Lead[256] = {};
  const uint32_t First = UnitAt(Pattern, Utf16);
  for (uint32_t Unit = 0; Unit < (Utf16 ? 65536u : 256u); Unit++) {
    if (UpperUnit(Fold, Unit) != First) continue;
    Fold.FirstUnits[Unit / 64] |= uint64_t(1) << (Unit % 64);
    Lead[Unit & 0xFF] = true;
  }
  Fold.LeadCount = 0;
  for (int B = 0; B < 256; B++)
    if (Lead[B]) Fold.Leads[Fold.LeadCount++] = uint8_t(B);
}

// Whether the L bytes at Data read as the pattern, unit by unit; Held bytes from Data on are
// in the buffer. A 16-bit pattern of an odd length ends in a byte of its own: it meets the low
// byte of the data's unit there upper-cased, or the byte as it is when that unit's second byte
// lies past the buffer.
bool MatchesFolded(const uint8_t* Data, uint32_t Held, const uint8_t* Pattern, uint32_t L, const TFolding& Fold) {
  const uint32_t Step = Fold.Utf16 ? 2 : 1;
  const uint32_t First = UnitAt(Data, Fold.Utf16);
  if ((Fold.FirstUnits[First / 64] >> (First % 64) & 1) == 0) return false;
  uint32_t I = Step;
  for (; I + Step <= L; I += Step)
    if (UpperUnit(Fold, UnitAt(Data + I, Fold.Utf16)) != UnitAt(Pattern + I, Fold.Utf16)) return false;
  if (I == L) return true;
  const uint8_t Last = I + 1 < Held ? uint8_t(UpperUnit(Fold, UnitAt(Data + I, true))) : Data[I];
  return Last == Pattern[I];
}

// The first candidate From..To-1 of Data whose units read as the pattern. The first bytes of
// the units that read as its first one are each met by one memchr pass of their own, in
// position order.
int64_t FindFolded(const uint8_t* Data, uint32_t Held, uint32_t From, uint32_t To, const uint8_t* Pattern, uint32_t L,
                   const TFolding& Fold) {
  const uint8_t* End = Data + To;
  const uint8_t* Next[256];
  auto Seek = [&](const uint8_t* At, int32_t I) {
    const void* Hit = At < End ? std::memchr(At, Fold.Leads[I], size_t(End - At)) : nullptr;
    Next[I] = Hit != nullptr ? static_cast<const uint8_t*>(Hit) : End;
  };
  for (int32_t I = 0; I < Fold.LeadCount; I++) Seek(Data + From, I);
  for (;;) {
    int32_t Best = -1;
    for (int32_t I = 0; I < Fold.LeadCount; I++)
      if (Next[I] < End && (Best < 0 || Next[I] < Next[Best])) Best = I;
    if (Best < 0) return -1;
    const uint8_t* At = Next[Best];
    if (MatchesFolded(At, Held - uint32_t(At - Data), Pattern, L, Fold)) return At - Data;
    Seek(At + 1, Best);
  }
}

// The search of one buffer of data as it was read: Fold is nullptr when the case counts.
struct TBufferSearch {
  const TSearchParams* Params;
  const uint8_t* Pattern;
  uint32_t SectorSize;
  const uint8_t* Data;
  const TFolding* Fold;
  uint32_t Held;  // bytes of the buffer that hold sectors

  int64_t Find(uint32_t From, uint32_t To) const {
    const uint32_t L = uint32_t(Params->PatternLength);
    if (From >= To) return -1;
    if (Params->FixedOffset != 0) {
      const uint32_t Offset = uint32_t(Params->SectorOffset);
      uint32_t At = From / SectorSize * SectorSize + Offset;
      if (At < From) At += SectorSize;
      for (; At < To; At += SectorSize) {
        if (Fold != nullptr ? MatchesFolded(Data + At, Held - At, Pattern, L, *Fold)
                            : std::memcmp(Data + At, Pattern, L) == 0)
          return At;
      }
      return -1;
    }
    if (Fold != nullptr) return FindFolded(Data, Held, From, To, Pattern, L, *Fold);
    const int32_t Hit = FindPatternInBuffer(Data + From, int32_t(To - From + L - 1), Pattern, int32_t(L));
    return Hit < 0 ? -1 : int64_t(From) + Hit;
  }
};

}  // namespace

TSearchParams SearchParams = {0, PatternBytes, 0, 0, 0, 0};

int32_t FindPatternInBuffer(const uint8_t* Buffer, int32_t Length, const uint8_t* Pattern, int32_t PatternLength) {
  if (PatternLength <= 0 || Length < PatternLength) return -1;
  const uint8_t* Start = Buffer;
  const uint8_t* Last = Buffer + (Length - PatternLength);  // the last candidate
  while (Start <= Last) {
    const void* First = std::memchr(Start, Pattern[0], size_t(Last - Start) + 1);
    if (First == nullptr) return -1;
    const uint8_t* At = static_cast<const uint8_t*>(First);
    if (std::memcmp(At + 1, Pattern + 1, size_t(PatternLength) - 1) == 0) return int32_t(At - Buffer);
    Start = At + 1;
  }
  return -1;
}

bool SearchParamsUsable(const TSearchParams& Params, uint32_t SectorSize) {
  const int32_t L = Params.PatternLength;
  if (Params.Pattern == nullptr || L <= 0 || L > kMaxPatternLength) return false;
  if (Params.Utf16Text != 0 && L < 2) return false;
  // An offset whose pattern would run past the sector's end reads nothing of that sector.
  if (Params.FixedOffset != 0 && (Params.SectorOffset < 0 || uint64_t(Params.SectorOffset) + uint32_t(L) > SectorSize))
    return false;
  return true;
}

TObjectPos PositionAfter(TObjectPos Cursor, uint32_t SectorSize) {
  if (Cursor.Offset + 1 >= SectorSize) return TObjectPos{Cursor.Number + 1, Cursor.Offset + 1 - SectorSize};
  return TObjectPos{Cursor.Number, Cursor.Offset + 1};
}

TSearchEnd SearchObjectBytes(TObjectRef& Ref, const TSearchParams& Params, TObjectPos First, TObjectPos& Hit) {
  TDisk* Disk = Ref.Disk;
  if (Disk == nullptr) return seNoMemory;
  const uint32_t S = Disk->Geometry.BytesPerSector;
  if (S == 0 || !SearchParamsUsable(Params, S)) return seNoMemory;
  const uint32_t Size = ObjectSizeInSectors(Ref, true);
  if (First.Number >= Size || First.Offset >= S) return seNoMemory;
  uint32_t N = uint32_t(Disk->Settings.Buffer) / S;
  if (N < 4) N = 4;
  if (uint64_t(N + 1) * S > 0x7FFFFFFF) N = 0x7FFFFFFF / S - 1;
  const bool Fold = Params.CaseSensitive == 0;
  const bool Utf16 = Params.Utf16Text != 0;
  const uint32_t L = uint32_t(Params.PatternLength);
  const uint32_t BufferBytes = (N + 1) * S;
  uint8_t* Raw = static_cast<uint8_t*>(AllocBlock(int32_t(BufferBytes)));
  TFolding* Folding = Fold ? new (std::nothrow) TFolding : nullptr;
  const bool HaveMemory = Raw != nullptr && (!Fold || Folding != nullptr);
  uint8_t Pattern[kMaxPatternLength];
  std::memcpy(Pattern, Params.Pattern, L);
  if (Fold) FoldBytes(Pattern, L, Utf16);
  if (Folding != nullptr) PrepareFolding(*Folding, Utf16, Pattern);
  TBufferSearch Search{&Params, Pattern, S, Raw, Folding, 0};

  TSearchEnd End = seNoMemory;
  // The buffer holds the sectors Base..Base+Held-1; Valid of its bytes were delivered.
  uint32_t Base = First.Number, Held = 0, Valid = 0;
  uint32_t From = First.Offset;
  while (HaveMemory) {
    // Fill behind what is held (the kept sector of the last chunk, or nothing at first).
    const uint32_t Want = Size - (Base + Held) < N ? Size - (Base + Held) : N;
    uint32_t Got = 0;
    if (Want > 0 && Valid == Held * S) {
      ReadObjectSectors(Ref, TObjectPos{Base + Held, 0}, Want * S, Raw + size_t(Held) * S, Got);
      if (Got > Want * S) Got = Want * S;
    }
    // What the reader did not deliver is no data of the object: zeros, never searched.
    std::memset(Raw + size_t(Held) * S + Got, 0, size_t(Want) * S - Got);
    Valid += Got;
    Held += Want;
    Search.Held = Held * S;
    const bool Last = Base + Held >= Size || Valid < Held * S;
    // The last sector stays for the next chunk, which searches it with what follows it.
    const uint32_t Stop = Last ? (Valid >= L ? Valid - L + 1 : 0) : (Held - 1) * S;
    const uint32_t Limit = Valid >= L ? Valid - L + 1 : 0;
    const int64_t Found = Search.Find(From, Stop < Limit ? Stop : Limit);
    if (Found >= 0) {
      Hit.Number = Base + uint32_t(Found / S);
      Hit.Offset = uint32_t(Found % S);
      End = seFound;
      break;
    }
    if (Last) {
      End = seCompleted;
      break;
    }
    // The last sector moves to the front.
    const size_t Keep = size_t(Held - 1) * S;
    std::memmove(Raw, Raw + Keep, S);
    Base += Held - 1;
    Valid -= uint32_t(Keep);
    Held = 1;
    From = From > Keep ? uint32_t(From - Keep) : 0;
    TFormatArgs Args;
    Args.AddLong(Base + 1);
    Args.AddLong(PercentOf(Base + 1, Size));
    Disk->Reports->Progress(Msg(MsgObjectSectorProgress), &Args);
    if (Disk->Reports->Break() != 0) {
      End = seBroken;
      break;
    }
  }
  Disk->Reports->Progress(nullptr, nullptr);
  delete Folding;
  if (Raw != nullptr) ReleaseBlock(Raw);
  return End;
}
