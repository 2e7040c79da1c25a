// Fuzz target: the structure views' readers of records. The input is one record as a view
// holds it (a FILE record, an INDX block, an attribute list or FAT folder sectors): the MFT
// record view's attribute walk and every detail line of every kind at every attribute, the
// index view's node and entry walks and entry lines, the attribute-list readers, and the FAT
// folder view's decoding and field-by-field encoding of each 32-byte entry, and the FAT table
// view's entries of each width at record numbers taken from the input.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "editor/views/fat_dir_view.h"
#include "editor/views/fat_table_view.h"
#include "fs/fat/fat_dir_entry.h"
#include "editor/views/mft_record_view.h"
#include "editor/views/ntfs_index_view.h"
#include "editor/views/ntfs_view_text.h"
#include "platform/text/messages.h"

namespace {

constexpr size_t kMaxRecord = 65536;

void ExerciseMft(const uint8_t* R, int32_t Size) {
  static TMftLayout Layout;
  WalkMftAttributes(R, Size, Layout);
  char Text[NtfsLineTextSize];
  const int32_t Header = MftDetailCount(R, Size, mdHeader, 0);
  for (int32_t i = 0; i < Header; ++i) FormatMftDetail(R, Size, mdHeader, 0, i, Text, int32_t(sizeof Text));
  for (int32_t a = 0; a < Layout.Count; ++a) {
    if (Layout.State[a] != alAttribute) continue;
    const uint32_t At = Layout.Offset[a];
    MftDetailKindOf(R + At, uint32_t(Size) - At);
    // Every kind, not only the attribute's own: each must stay inside the record.
    for (int32_t Kind = mdStandardInfo; Kind <= mdHexDump; ++Kind) {
      const int32_t n = MftDetailCount(R, Size, Kind, At);
      for (int32_t i = 0; i < n && i < 4096; ++i) FormatMftDetail(R, Size, Kind, At, i, Text, int32_t(sizeof Text));
    }
  }
  PeekNtfsRecordSize(R, Size, 1024);
}

void ExerciseIndex(const uint8_t* R, int32_t Size) {
  static int32_t Offsets[4096];
  char Text[NtfsLineTextSize];
  for (bool Root : {false, true}) {
    const int32_t n = WalkIndexEntries(R, Size, IndexNodeEntries(R, Size, Root), Offsets, 4096);
    for (int32_t i = 0; i < n; ++i) {
      FormatIndexEntryLine(R + Offsets[i], uint32_t(Size - Offsets[i]), Text, int32_t(sizeof Text));
    }
  }
  const int32_t Entries = CountAttrListEntries(R, uint32_t(Size));
  for (int32_t i = 0; i <= Entries; ++i) {
    const uint8_t* Entry = FindAttrListEntry(R, uint32_t(Size), i);
    if (Entry != nullptr) FormatAttrListEntry(Entry, uint32_t(R + Size - Entry), Text, int32_t(sizeof Text));
  }
}

void ExerciseFatDir(const uint8_t* R, size_t Size) {
  for (size_t At = 0; At + 32 <= Size; At += 32) {
    uint8_t Entry[32], Line[FatDirLineDataSize];
    std::memcpy(Entry, R + At, 32);
    DecodeFatDirLine(Entry, Line);
    // Each field changed alone, to a value taken from the input.
    const TFieldDesc* Fields = FatDirFields(IsLongNameEntry(Entry));
    for (int32_t f = 0; Fields[f].Size != 0; ++f) {
      uint8_t Changed[FatDirLineDataSize];
      std::memcpy(Changed, Line, sizeof Changed);
      for (int32_t b = 0; b < Fields[f].Size; ++b) Changed[Fields[f].Offset + b] ^= R[(At + size_t(b)) % Size] | 1;
      uint8_t Copy[32];
      std::memcpy(Copy, Entry, 32);
      EncodeFatDirLine(Changed, Copy);
    }
  }
}

void ExerciseFatTable(const uint8_t* R, int32_t Size) {
  // The unit is the record, or one byte less as for a packed record that carries the first
  // byte of the next sector; the record number decides where packed entries start.
  const uint32_t Number = R[0] | uint32_t(R[Size - 1]) << 8;
  for (int32_t Unit : {Size, std::max(Size - 1, 1)}) {
    for (uint8_t Kind : {vkFat12Table, vkFat16Table, vkFat32Table}) {
      for (uint32_t Record : {0u, 1u, 2u, Number}) {
        const TFatTableRecord T = FatTableRecord(Kind, Record, Unit, Size);
        for (int32_t i = 0; i < T.Count; ++i) {
          const int32_t At = FatTableEntryOffset(Kind, Record, Unit, Size, i);
          if (At < 0 || At + (Kind == vkFat32Table ? 4 : 2) > Size) __builtin_trap();
          FatTableEntryValue(Kind, R, Record, Unit, Size, i);
        }
      }
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Bytes, size_t Size) {
  if (Size == 0) return 0;
  // Records are at most 64 KiB; larger seeds (whole FAT areas) count from their start.
  Size = std::min(Size, kMaxRecord);
  Messages = MessagesEnglish;
  // An exact-size copy, so that a read past the record is caught by the sanitizers.
  std::vector<uint8_t> Record(Bytes, Bytes + Size);
  ExerciseMft(Record.data(), int32_t(Size));
  ExerciseIndex(Record.data(), int32_t(Size));
  ExerciseFatDir(Record.data(), Size);
  ExerciseFatTable(Record.data(), int32_t(Size));
  return 0;
}
