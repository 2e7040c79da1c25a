/*
 * Formats one fixed-width text row for a volume candidate or an MFT fragment, with sizes converted
 * from sectors to bytes and "?" for unknown values. Both functions append column by column into
 * the caller's buffer, which must hold the row size constant for its kind, and cut off what
 * doesn't fit.
 */
#include "partitions/scan/ntfs_scan_rows.h"

#include <cstdio>
#include <cstring>

void FormatNtfsCandidateRow(const TNtfsCandidate& C, int32_t Index, uint32_t BytesPerSector, char* Text) {
  int n = std::snprintf(Text, NtfsCandidateRowSize, " %3lu: %5lu %5lu %5lu", (unsigned long)uint32_t(Index),
                        (unsigned long)(C.ClusterSectors * BytesPerSector),
                        (unsigned long)(C.RecordSectors * BytesPerSector),
                        (unsigned long)(C.IndexSectors * BytesPerSector));
  // snprintf returns the length it wanted, so n can pass the buffer's end; Room is then 0 and the
  // remaining columns are skipped.
  auto Room = [&]() { return n >= 0 && n < int(NtfsCandidateRowSize) ? NtfsCandidateRowSize - size_t(n) : 0; };
  if (Room() > 0)
    n += C.ClusterOffset != -1 ? std::snprintf(Text + n, Room(), " %3lu", (unsigned long)uint32_t(C.ClusterOffset))
                               : std::snprintf(Text + n, Room(), " %3s", "?");
  if (Room() > 0)
    n += C.StartSector != -1 ? std::snprintf(Text + n, Room(), " %10lu", (unsigned long)uint32_t(C.StartSector))
                             : std::snprintf(Text + n, Room(), " %10s", "?");
  if (Room() > 0) std::snprintf(Text + n, Room(), " %10lu", (unsigned long)C.SectorCount);
}

void FormatNtfsFragmentRow(const TMftFragment& F, uint32_t BytesPerSector, char* Text) {
  char* p = Text;
  const char* End = Text + NtfsFragmentRowSize;
  auto Add = [&](int Written) {
    // A cut-off piece moves p only onto its terminating zero: with 10 bytes left and 15 wanted, p
    // advances 9.
    if (Written > 0) p += Written < End - p ? Written : End - p - 1;
  };
  // Without a first number only the last relative position is shown: 5 records give 4, while 5
  // records from 100 give 100-104.
  if (F.FirstMft == -1) Add(std::snprintf(p, size_t(End - p), "     ?-? (%-5lu)", (unsigned long)(F.Count - 1)));
  else
    Add(std::snprintf(p, size_t(End - p), " %7lu-%-7lu", (unsigned long)uint32_t(F.FirstMft),
                      (unsigned long)(uint32_t(F.FirstMft) + F.Count - 1)));
  Add(std::snprintf(p, size_t(End - p), " %5lu %5lu %5lu", (unsigned long)(F.ClusterSectors * BytesPerSector),
                    (unsigned long)(F.RecordSectors * BytesPerSector),
                    (unsigned long)(F.IndexSectors * BytesPerSector)));
  if (F.ClusterOffset == -1) Add(std::snprintf(p, size_t(End - p), "   ?"));
  else Add(std::snprintf(p, size_t(End - p), " %3lu", (unsigned long)uint32_t(F.ClusterOffset)));
  const TVoteTable* V = F.StartVotes;
  if (V == nullptr || V->Count == 0) {
    Add(std::snprintf(p, size_t(End - p), " %10s(%lu)", "?", (unsigned long)F.IndexRunCount));
  } else {
    // The first vote is padded to 18 characters so that the next column lines up.
    char* Column = p;
    Add(std::snprintf(p, size_t(End - p), " %10lu(%lu)", (unsigned long)uint32_t(V->Entries[0].Value),
                      (unsigned long)uint32_t(V->Entries[0].Votes)));
    while (p < Column + 18 && p < End - 1) *p++ = ' ';
    if (V->Count > 1)
      Add(std::snprintf(p, size_t(End - p), " %10lu(%lu)", (unsigned long)uint32_t(V->Entries[1].Value),
                        (unsigned long)uint32_t(V->Entries[1].Votes)));
    else Add(std::snprintf(p, size_t(End - p), " %5s(%lu)", "?", (unsigned long)F.IndexRunCount));
  }
  *p = 0;
  // Both row beginnings start with a space, so the mark shifts no column.
  if (F.Selected && Text[0] == ' ') Text[0] = char(0xFB);
}
