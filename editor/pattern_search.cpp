#include "editor/pattern_search.h"

#include <cstring>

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

// The first candidate From..To-1 of Data (each with the whole pattern inside the delivered
// bytes) whose parity is Parity (-1: any).
int64_t FindFrom(const uint8_t* Data, uint32_t From, uint32_t To, const uint8_t* Pattern, uint32_t L, int Parity) {
  while (From < To) {
    const int32_t Hit = FindPatternInBuffer(Data + From, int32_t(To - From + L - 1), Pattern, int32_t(L));
    if (Hit < 0) return -1;
    const uint32_t At = From + uint32_t(Hit);
    if (Parity < 0 || int(At & 1) == Parity) return At;
    From = At + 1;
  }
  return -1;
}

// The search of one buffer over the copies the mode needs: Even holds the data (folded from
// byte 0 when the case does not count), Odd the data folded as 16-bit units from byte 1 (16-bit
// text without case only), since folded units line up with the pattern only at their parity.
struct TBufferSearch {
  const TSearchParams* Params;
  const uint8_t* Pattern;
  uint32_t SectorSize;
  const uint8_t* Even;
  const uint8_t* Odd;

  int64_t Find(uint32_t From, uint32_t To) const {
    const uint32_t L = uint32_t(Params->PatternLength);
    if (From >= To) return -1;
    if (Params->FixedOffset != 0) {
      const uint32_t Offset = uint32_t(Params->SectorOffset);
      uint32_t At = From / SectorSize * SectorSize + Offset;
      if (At < From) At += SectorSize;
      for (; At < To; At += SectorSize) {
        const uint8_t* Data = (At & 1) != 0 && Odd != nullptr ? Odd : Even;
        if (std::memcmp(Data + At, Pattern, L) == 0) return At;
      }
      return -1;
    }
    if (Odd == nullptr) return FindFrom(Even, From, To, Pattern, L, -1);
    const int64_t EvenHit = FindFrom(Even, From, To, Pattern, L, 0);
    const int64_t OddHit = FindFrom(Odd, From, EvenHit < 0 ? To : uint32_t(EvenHit), Pattern, L, 1);
    return OddHit >= 0 ? OddHit : EvenHit;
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
  uint8_t* Even = Fold ? static_cast<uint8_t*>(AllocBlock(int32_t(BufferBytes))) : Raw;
  uint8_t* Odd = Fold && Utf16 ? static_cast<uint8_t*>(AllocBlock(int32_t(BufferBytes))) : nullptr;
  const bool HaveMemory = Raw != nullptr && Even != nullptr && (!(Fold && Utf16) || Odd != nullptr);
  uint8_t Pattern[kMaxPatternLength];
  std::memcpy(Pattern, Params.Pattern, L);
  if (Fold) FoldBytes(Pattern, L, Utf16);
  TBufferSearch Search{&Params, Pattern, S, Even, Odd};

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
    const uint32_t Start = Held * S;
    Valid += Got;
    Held += Want;
    if (Fold) {
      std::memcpy(Even + Start, Raw + Start, size_t(Want) * S);
      FoldBytes(Even + Start, Want * S, Utf16);
      if (Odd != nullptr) {
        // The odd copy's units begin at odd bytes: one byte before the new data is refolded.
        const uint32_t OddStart = Start > 0 ? Start - 1 : 1;
        std::memcpy(Odd + OddStart, Raw + OddStart, size_t(Held) * S - OddStart);
        FoldBytes(Odd + OddStart, Held * S - OddStart, true);
      }
    }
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
    // The last sector moves to the front, in every copy.
    const size_t Keep = size_t(Held - 1) * S;
    std::memmove(Raw, Raw + Keep, S);
    if (Even != Raw) std::memmove(Even, Even + Keep, S);
    if (Odd != nullptr) std::memmove(Odd, Odd + Keep, S);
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
  if (Odd != nullptr) ReleaseBlock(Odd);
  if (Even != nullptr && Even != Raw) ReleaseBlock(Even);
  if (Raw != nullptr) ReleaseBlock(Raw);
  return End;
}
