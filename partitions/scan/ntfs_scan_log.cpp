/*
 * Turns a scan state into lines of text and back. WriteNtfsScanLog puts out the fragments, the
 * sampling position, the INDX and vote lists, the counters and the candidates, with TListWriter
 * breaking long lists over several lines. LoadNtfsScanLog starts from a fresh state, finds the
 * section and hands each line to ReadLine, which picks the field by its key; TListReader pulls a
 * list's further lines from the same reader into the same buffer. CheckLoadedState comes last,
 * because only then are all fields of a fragment known.
 */
#include "partitions/scan/ntfs_scan_log.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include "partitions/scan/ntfs_record_checks.h"

namespace {

const char SectionName[] = "[ntfsscan]";
// Limits the folder and index run counts taken from a log before they size an allocation.
constexpr uint32_t FolderCap = 4096;

// Lists: items appended to a line; a full line (16 items, 8 for the index table) ends in two
// backslashes and the items go on in the next.
class TListWriter {
 public:
  // Count must be the number of Item() calls that follow: it is written into the head, and it
  // tells Item() whether another line is needed.
  TListWriter(TLogWriter& Writer, const char* Head, uint32_t Count, uint32_t ItemsPerLine)
      : Out(Writer), Left(Count), PerLine(ItemsPerLine) {
    Length = std::snprintf(Line, sizeof Line, "%s%lu;", Head, (unsigned long)Count);
  }
  // With 40 items and 16 to a line, breaks follow the 16th and 32nd and the last line holds 8. The
  // longest vote item, two ten-digit numbers and a flag digit with their separators, is 24
  // characters, so 16 of them take 384 of the line's 512 bytes and leave room for the head.
  bool Item(const char* Text) {
    Length += std::snprintf(Line + Length, sizeof Line - size_t(Length), "%s,", Text);
    Left--;
    // Left is tested as well, so a list that ends exactly on a full line gets its closing quote
    // from Close() and no empty continuation.
    if (++OnLine == PerLine && Left > 0) {
      std::snprintf(Line + Length, sizeof Line - size_t(Length), "\\\\");
      if (!Out.WriteLine(Line)) return false;
      // A continuation line starts directly with its first item, without key or count.
      Length = 0;
      Line[0] = 0;
      OnLine = 0;
    }
    return true;
  }
  // Also needed for an empty list, whose single line is then the key, a count of 0 and the quote.
  bool Close() {
    std::snprintf(Line + Length, sizeof Line - size_t(Length), "\"");
    return Out.WriteLine(Line);
  }

 private:
  TLogWriter& Out;
  uint32_t Left;
  uint32_t PerLine;
  uint32_t OnLine = 0;
  int Length = 0;
  char Line[NtfsLogLineSize];
};

unsigned long U(uint32_t v) { return (unsigned long)v; }
// Goes through uint32_t so that -1 is written as 4294967295 whatever the width of long; the reader
// accepts no minus sign and casts the number back to -1.
unsigned long U(int32_t v) { return (unsigned long)uint32_t(v); }

// Every line repeats the fragment's index, which is how the reader brings the lines together
// again. The first line that fails ends the fragment.
bool WriteFragment(TLogWriter& W, const TMftFragment& F, int32_t i) {
  char Line[NtfsLogLineSize], Head[64], Item[64];
  const long n = long(i);
  std::snprintf(Line, sizeof Line, "MFT_frag%ld=\"sec:%lu; start:%lu; len:%lu\"", n, U(F.StartSector), U(F.FirstMft),
                U(F.Count));
  if (!W.WriteLine(Line)) return false;
  std::snprintf(Line, sizeof Line, "MFT_frag%ld_vol=\"FILE:%lu; CLUS:%lu; INDX:%lu; coffs:%lu\"", n, U(F.RecordSectors),
                U(F.ClusterSectors), U(F.IndexSectors), U(F.ClusterOffset));
  if (!W.WriteLine(Line)) return false;
  // A fragment without a vote table is written as an empty list; on loading, a count of 0 makes no
  // table.
  const int32_t Votes = F.StartVotes != nullptr ? F.StartVotes->Count : 0;
  std::snprintf(Head, sizeof Head, "MFT_frag%ld_volstarts=\"", n);
  TListWriter V(W, Head, uint32_t(Votes), 16);
  for (int32_t k = 0; k < Votes; k++) {
    std::snprintf(Item, sizeof Item, "%lu:%lu", U(F.StartVotes->Entries[k].Value), U(F.StartVotes->Entries[k].Votes));
    if (!V.Item(Item)) return false;
  }
  if (!V.Close()) return false;
  const struct {
    const char* Key;
    uint32_t Value;
  } Counters[] = {{"passed", F.Passed}, {"maxclus", F.HighestCluster}, {"maxmftnums", F.MftRecords}};
  for (const auto& C : Counters) {
    std::snprintf(Line, sizeof Line, "MFT_frag%ld_%s=%lu", n, C.Key, U(C.Value));
    if (!W.WriteLine(Line)) return false;
  }
  std::snprintf(Head, sizeof Head, "MFT_frag%ld_indxs=\"", n);
  TListWriter Folders(W, Head, F.FolderCount, 16);
  for (uint32_t k = 0; k < F.FolderCount; k++) {
    std::snprintf(Item, sizeof Item, "%lu", U(F.FolderNumbers[k]));
    if (!Folders.Item(Item)) return false;
  }
  if (!Folders.Close()) return false;
  std::snprintf(Head, sizeof Head, "MFT_frag%ld_indxsclus=\"", n);
  TListWriter Runs(W, Head, F.IndexRunCount, 16);
  for (uint32_t k = 0; k < F.IndexRunCount; k++) {
    std::snprintf(Item, sizeof Item, "%lu:%lu", U(uint32_t(F.IndexRuns[k].Sequence)), U(F.IndexRuns[k].FirstLcn));
    if (!Runs.Item(Item)) return false;
  }
  if (!Runs.Close()) return false;
  // One bit for each flag: a selected, log-only fragment gives 1 + 4 = 5.
  std::snprintf(Line, sizeof Line, "MFT_frag%ld_flags=%lu", n,
                U(uint32_t(F.Selected ? 1 : 0) | uint32_t(F.RunsFollowed ? 2 : 0) | uint32_t(F.LogOnly ? 4 : 0)));
  return W.WriteLine(Line);
}

}  // namespace

// Needs the fragment and INDX tables and writes nothing without them. A write that fails later
// leaves the lines already put out.
bool WriteNtfsScanLog(const TNtfsScanState& S, TLogWriter& W) {
  if (S.Fragments == nullptr || S.Indx == nullptr) return false;
  char Line[NtfsLogLineSize], Item[64];
  if (!W.WriteLine(SectionName)) return false;
  std::snprintf(Line, sizeof Line, "MFT_frags_number=%ld", long(S.Fragments->Count));
  if (!W.WriteLine(Line)) return false;
  // Fragments go out in storage order. The Order array is not saved; CheckLoadedState builds it
  // again from the start sectors.
  for (int32_t i = 0; i < S.Fragments->Count; i++)
    if (!WriteFragment(W, S.Fragments->Items[i], i)) return false;
  std::snprintf(Line, sizeof Line, "scan_range=\"%lu-%lu\"", U(S.RangeFirst), U(S.RangeLast));
  if (!W.WriteLine(Line)) return false;
  // The position within the sampling passes, from which a loaded scan goes on.
  std::snprintf(Line, sizeof Line, "scan_state=\"block:%lu;inc:%lu;first:%lu;shift:%lu;sec:%lu;set:%lu\"", U(S.Block),
                U(S.Step), U(S.PassFirst), U(S.Shift), U(S.NextSector), U(uint32_t(S.RangeChanged ? 1 : 0)));
  if (!W.WriteLine(Line)) return false;
  TListWriter Indx(W, "INDX_recs=\"", uint32_t(S.IndxCount), 8);
  for (int32_t k = 0; k < S.IndxCount; k++) {
    std::snprintf(Item, sizeof Item, "%lu:%lu:%lu", U(S.Indx[k].Folder), U(uint32_t(S.Indx[k].Sequence)),
                  U(S.Indx[k].Sector));
    if (!Indx.Item(Item)) return false;
  }
  if (!Indx.Close()) return false;
  std::snprintf(Line, sizeof Line, "INDX_recs_times=%lu", U(S.IndxMet));
  if (!W.WriteLine(Line)) return false;
  TListWriter Starts(W, "startsectors=\"", uint32_t(S.StartVotes.Count), 16);
  for (int32_t k = 0; k < S.StartVotes.Count; k++) {
    const TVoteEntry& E = S.StartVotes.Entries[k];
    std::snprintf(Item, sizeof Item, "%lu:%lu:%lu", U(E.Value), U(E.Votes),
                  U(uint32_t(E.Flag ? 1 : 0) | uint32_t(E.SecondFlag ? 2 : 0)));
    if (!Starts.Item(Item)) return false;
  }
  if (!Starts.Close()) return false;
  // The entry at index NtfsVoteCapacity lies behind the regular votes and is saved under its own
  // key. The volumes_number line is not read back: the candidate count grows from the volume
  // lines.
  const struct {
    const char* Key;
    uint32_t Value;
  } Counters[] = {{"startsectorsother", uint32_t(S.StartVotes.Entries[NtfsVoteCapacity].Votes)},
                  {"maxmftnumallow", S.MaxMft},
                  {"maxsector", S.LastSector},
                  {"totalsectors", S.Total},
                  {"scannedsectors", S.Scanned},
                  {"volumes_number", uint32_t(S.CandidateCount)}};
  for (const auto& C : Counters) {
    std::snprintf(Line, sizeof Line, "%s=%lu", C.Key, U(C.Value));
    if (!W.WriteLine(Line)) return false;
  }
  for (int32_t i = 0; i < S.CandidateCount; i++) {
    const TNtfsCandidate& C = S.Candidates[i];
    std::snprintf(Line, sizeof Line, "volume%ld=\"FILE:%lu; CLUS:%lu; INDX:%lu; coffs:%lu; start:%lu; size:%lu\"",
                  long(i), U(C.RecordSectors), U(C.ClusterSectors), U(C.IndexSectors), U(C.ClusterOffset),
                  U(C.StartSector), U(C.SectorCount));
    if (!W.WriteLine(Line)) return false;
  }
  // No selection, -1, is written as 4294967295 and cast back by ReadLine.
  std::snprintf(Line, sizeof Line, "volumeselected=%lu", U(S.Selected));
  return W.WriteLine(Line);
}

namespace {

// Reading: a layout of literal text, '?' for any one character, and '#' for a decimal number
// that must fit 32 bits. The number of values read.
int ScanValues(const char*& p, const char* Layout, uint32_t* Values, int Room) {
  int n = 0;
  for (const char* f = Layout; *f != 0; f++) {
    if (*f == '#') {
      // A number needs at least one digit, without sign or blank, and a free place in Values.
      if (*p < '0' || *p > '9' || n == Room) return n;
      uint64_t v = 0;
      while (*p >= '0' && *p <= '9') {
        v = v * 10 + uint64_t(*p++ - '0');
        // Tested after each digit, so v stays far below the 64-bit limit however long the run of
        // digits is.
        if (v > UINT32_MAX) return n;
      }
      Values[n++] = uint32_t(v);
    } else if (*f == '?') {
      // The wildcard must not step over the end of the text.
      if (*p == 0) return n;
      p++;
    } else {
      if (*p != *f) return n;
      p++;
    }
  }
  return n;
}

// Rest is set only on a match, so a chain of calls can share one pointer.
bool StartsWith(const char* Text, const char* Prefix, const char*& Rest) {
  const size_t n = std::strlen(Prefix);
  if (std::strncmp(Text, Prefix, n) != 0) return false;
  Rest = Text + n;
  return true;
}

// The items of a list whose head (up to the count and its ';') has been read from p.
class TListReader {
 public:
  // Works in the caller's own line buffer. Once a continuation has been read, the buffer holds
  // that line and older pointers into it no longer point at the key. The buffer must have the size
  // ReadLine fills, NtfsLogLineSize + 1.
  TListReader(TLogReader& Reader, char* Buffer, const char* At) : In(Reader), Line(Buffer), p(At) {}
  // The next item by Layout into Values (Count values); false when the list ends.
  bool Next(const char* Layout, uint32_t* Values, int Count) {
    // Two backslashes where an item should start mean that the list goes on in the next line. The
    // closing quote is no digit, so there ScanValues fails and the list ends.
    if (p[0] == '\\' && p[1] == '\\') {
      if (!In.ReadLine(Line)) return false;
      p = Line;
    }
    // Scans with a copy, so p stays at the item if it does not fit the layout.
    const char* q = p;
    if (ScanValues(q, Layout, Values, Count) != Count) return false;
    // Skips anything between the last wanted value and the comma; an item without a comma counts
    // as cut off and is dropped.
    const char* Comma = std::strchr(q, ',');
    if (Comma == nullptr) return false;
    p = Comma + 1;
    return true;
  }

 private:
  TLogReader& In;
  char* Line;
  const char* p;
};

// Makes the table reach Index, filling gaps with blank fragments: index 3 in an empty table adds
// four. Those that no line gives a record size and a length are dropped by CheckLoadedState. An
// index past the table is refused before anything is added.
bool GrowFragments(TFragmentTable& T, uint32_t Index) {
  if (Index >= uint32_t(NtfsMaxFragments)) return false;
  while (uint32_t(T.Count) <= Index) {
    T.Items[T.Count] = TMftFragment{};
    T.Count++;
  }
  return true;
}

// Returns the existing table with its votes, or makes an empty one; nullptr when memory runs out,
// which the caller must check before using it.
TVoteTable* EnsureVotes(TMftFragment& F) {
  if (F.StartVotes == nullptr) {
    F.StartVotes = new (std::nothrow) TVoteTable;
    if (F.StartVotes != nullptr) InitVoteTable(*F.StartVotes, NtfsVoteCapacity);
  }
  return F.StartVotes;
}

void ReadFragmentLine(TNtfsScanState& S, TLogReader& In, char* Line, const char* Key) {
  uint32_t Index = 0;
  // Moves Key past the index, so that the tests below see only the rest of the key.
  if (ScanValues(Key, "#", &Index, 1) != 1 || !GrowFragments(*S.Fragments, Index)) return;
  TMftFragment& F = S.Fragments->Items[Index];
  uint32_t v[6] = {};
  const char* p = nullptr;
  // The equals sign belongs to each key: without it, _vol would also match _volstarts and _indxs
  // would match _indxsclus.
  if (StartsWith(Key, "=", p)) {
    // A group of values is stored only when all of it was read, so a damaged line does not leave
    // half a record.
    if (ScanValues(p, "\"sec:#; start:#; len:#", v, 3) == 3) {
      F.StartSector = v[0];
      F.FirstMft = int32_t(v[1]);
      F.Count = v[2];
    }
  } else if (StartsWith(Key, "_vol=", p)) {
    if (ScanValues(p, "\"FILE:#; CLUS:#; INDX:#; coffs:#", v, 4) == 4) {
      F.RecordSectors = v[0];
      F.ClusterSectors = v[1];
      F.IndexSectors = v[2];
      F.ClusterOffset = int32_t(v[3]);
    }
  } else if (StartsWith(Key, "_volstarts=", p)) {
    if (ScanValues(p, "\"#;", v, 1) != 1 || v[0] == 0 || EnsureVotes(F) == nullptr) return;
    TVoteTable& T = *F.StartVotes;
    // A repeated line replaces the earlier votes instead of adding to them.
    T.Count = 0;
    const uint32_t Count = v[0] < uint32_t(NtfsVoteCapacity) ? v[0] : uint32_t(NtfsVoteCapacity);
    TListReader L(In, Line, p);
    // Ends at the cut count or at the first bad item, whichever comes first, so Count covers only
    // entries that were really read.
    while (uint32_t(T.Count) < Count && L.Next("#?#", v, 2))
      T.Entries[T.Count++] = {int32_t(v[0]), int32_t(v[1]), 0, 0};
  } else if (StartsWith(Key, "_passed=", p)) {
    if (ScanValues(p, "#", v, 1) == 1) F.Passed = v[0];
  } else if (StartsWith(Key, "_maxclus=", p)) {
    if (ScanValues(p, "#", v, 1) == 1) F.HighestCluster = v[0];
  } else if (StartsWith(Key, "_maxmftnums=", p)) {
    if (ScanValues(p, "#", v, 1) == 1) F.MftRecords = v[0];
  } else if (StartsWith(Key, "_indxs=", p)) {
    if (ScanValues(p, "\"#;", v, 1) != 1) return;
    const uint32_t Count = v[0] < FolderCap ? v[0] : FolderCap;
    // Frees the list of an earlier line with the same key; pointer and count are reset before any
    // return below, so they agree even when the allocation fails.
    std::free(F.FolderNumbers);
    F.FolderNumbers = nullptr;
    F.FolderCount = 0;
    if (Count == 0) return;
    F.FolderNumbers = static_cast<int32_t*>(std::malloc(Count * sizeof(int32_t)));
    if (F.FolderNumbers == nullptr) return;
    TListReader L(In, Line, p);
    while (F.FolderCount < Count && L.Next("#", v, 1)) F.FolderNumbers[F.FolderCount++] = int32_t(v[0]);
  } else if (StartsWith(Key, "_indxsclus=", p)) {
    if (ScanValues(p, "\"#;", v, 1) != 1) return;
    const uint32_t Count = v[0] < FolderCap ? v[0] : FolderCap;
    std::free(F.IndexRuns);
    F.IndexRuns = nullptr;
    F.IndexRunCount = 0;
    if (Count == 0) return;
    F.IndexRuns = static_cast<TFolderRun*>(std::malloc(Count * sizeof(TFolderRun)));
    if (F.IndexRuns == nullptr) return;
    TListReader L(In, Line, p);
    // A sequence has 16 bits; a larger number ends the list instead of being cut to another
    // folder's value.
    while (F.IndexRunCount < Count && L.Next("#?#", v, 2) && v[0] <= 0xFFFF)
      F.IndexRuns[F.IndexRunCount++] = {uint16_t(v[0]), int32_t(v[1])};
    // A fragment with index runs gets a vote table even if its own vote list was empty.
    if (F.IndexRunCount > 0) EnsureVotes(F);
  } else if (StartsWith(Key, "_flags=", p)) {
    if (ScanValues(p, "#", v, 1) != 1) return;
    // Undoes the packing of WriteFragment: 5 sets Selected and LogOnly and clears RunsFollowed.
    F.Selected = v[0] & 1;
    F.RunsFollowed = (v[0] >> 1) & 1;
    F.LogOnly = (v[0] >> 2) & 1;
  }
}

// Lines with an unknown key are ignored. That also covers the remaining lines of a list that was
// given up early, as they begin with a number.
void ReadLine(TNtfsScanState& S, TLogReader& In, char* Line) {
  const char* p = nullptr;
  uint32_t v[6] = {};
  if (StartsWith(Line, "MFT_frag", p)) {
    ReadFragmentLine(S, In, Line, p);
  } else if (StartsWith(Line, "scan_range=", p)) {
    if (ScanValues(p, "\"#?#", v, 2) == 2) {
      S.RangeFirst = v[0];
      S.RangeLast = v[1];
    }
  } else if (StartsWith(Line, "scan_state=", p)) {
    // All six values or none: a position mixed from the log and the fresh state would not describe
    // one grid.
    if (ScanValues(p, "\"block:#;inc:#;first:#;shift:#;sec:#;set:#", v, 6) == 6) {
      S.Block = v[0];
      S.Step = v[1];
      S.PassFirst = v[2];
      S.Shift = v[3];
      S.NextSector = v[4];
      S.RangeChanged = v[5] != 0;
    }
  } else if (StartsWith(Line, "INDX_recs=", p)) {
    if (ScanValues(p, "\"#;", v, 1) != 1) return;
    const uint32_t Count = v[0] < uint32_t(NtfsIndxTableSize) ? v[0] : uint32_t(NtfsIndxTableSize);
    S.IndxCount = 0;
    TListReader L(In, Line, p);
    // Items are taken in file order, and a sequence over 16 bits ends the list.
    while (uint32_t(S.IndxCount) < Count && L.Next("#?#?#", v, 3) && v[1] <= 0xFFFF)
      S.Indx[S.IndxCount++] = {int32_t(v[0]), uint16_t(v[1]), int32_t(v[2])};
  } else if (StartsWith(Line, "INDX_recs_times=", p)) {
    if (ScanValues(p, "#", v, 1) == 1) S.IndxMet = int32_t(v[0]);
  } else if (StartsWith(Line, "startsectors=", p)) {
    if (ScanValues(p, "\"#;", v, 1) != 1) return;
    const uint32_t Count = v[0] < uint32_t(NtfsVoteCapacity) ? v[0] : uint32_t(NtfsVoteCapacity);
    S.StartVotes.Capacity = NtfsVoteCapacity;
    S.StartVotes.Count = 0;
    TListReader L(In, Line, p);
    // Stored as written, not through AddVotes: equal votes keep their order, so that a log
    // saved again is the same file.
    while (uint32_t(S.StartVotes.Count) < Count && L.Next("#?#?#", v, 3))
      S.StartVotes.Entries[S.StartVotes.Count++] = {int32_t(v[0]), int32_t(v[1]), uint8_t(v[2] & 1),
                                                    uint8_t((v[2] >> 1) & 1)};
  } else if (StartsWith(Line, "startsectorsother=", p)) {
    // Reaches the extra entry behind the regular votes, which the list above cannot fill because
    // its count is cut to NtfsVoteCapacity.
    if (ScanValues(p, "#", v, 1) == 1) S.StartVotes.Entries[NtfsVoteCapacity].Votes = int32_t(v[0]);
  } else if (StartsWith(Line, "maxmftnumallow=", p)) {
    if (ScanValues(p, "#", v, 1) == 1) S.MaxMft = v[0];
  } else if (StartsWith(Line, "maxsector=", p)) {
    if (ScanValues(p, "#", v, 1) == 1) S.LastSector = v[0];
  } else if (StartsWith(Line, "totalsectors=", p)) {
    if (ScanValues(p, "#", v, 1) == 1) S.Total = v[0];
  } else if (StartsWith(Line, "scannedsectors=", p)) {
    if (ScanValues(p, "#", v, 1) == 1) S.Scanned = v[0];
  } else if (StartsWith(Line, "volumeselected=", p)) {
    if (ScanValues(p, "#", v, 1) == 1) S.Selected = int32_t(v[0]);
  } else if (StartsWith(Line, "volume", p) && *p >= '0' && *p <= '9') {
    // The digit test in the condition keeps volumes_number out of here. An index past the table is
    // refused before the count grows.
    uint32_t Index = 0;
    if (ScanValues(p, "#", &Index, 1) != 1 || Index >= uint32_t(NtfsMaxCandidates)) return;
    while (uint32_t(S.CandidateCount) <= Index) S.Candidates[S.CandidateCount++] = TNtfsCandidate{};
    // p stands behind the index now. If the values do not fit, the candidate stays blank but is
    // still counted.
    if (ScanValues(p, "=\"FILE:#; CLUS:#; INDX:#; coffs:#; start:#; size:#", v, 6) == 6)
      S.Candidates[Index] = {v[0], v[1], v[2], int32_t(v[3]), int32_t(v[4]), v[5]};
  }
}

// A size of 0 passes only where it may be unknown. The upper limit is the largest record in
// sectors, 65536 / 512 = 128 for 512-byte sectors.
bool IsSaneSize(uint32_t Sectors, uint32_t Bps, bool Optional) {
  if (Sectors == 0) return Optional;
  return Sectors <= NtfsScanRecordMax / Bps;
}

// What the scan relies on and a log may not hold: sizes it steps and reads by, folder lists of
// one length, numbers and sectors of this device, a sampling grid it can walk.
void CheckLoadedState(TNtfsScanState& S, TDisk& Disk) {
  const uint32_t Bps = Disk.Geometry.BytesPerSector;
  const uint32_t Total = Disk.Geometry.TotalSectors;
  // The disk decides here, not the log: a maxsector line read earlier is overwritten.
  S.LastSector = Total - 1;
  if (S.MaxMft == 0 || S.MaxMft > Total) S.MaxMft = Total;
  TFragmentTable& T = *S.Fragments;
  // Sane fragments move down over dropped ones. Kept never passes i, so no unread fragment is
  // overwritten. The copy takes the pointers along, and slots from the new Count on may still hold
  // them, so nothing may be freed through those slots.
  int32_t Kept = 0;
  for (int32_t i = 0; i < T.Count; i++) {
    TMftFragment& F = T.Items[i];
    // Accepts 0 for unknown, powers of two up to 128, and 256. For 24, 24 & 23 is 16, so it is
    // refused; 8 & 7 is 0.
    const bool Cluster = F.ClusterSectors == 0 || F.ClusterSectors == 256 ||
                         (F.ClusterSectors <= 128 && (F.ClusterSectors & (F.ClusterSectors - 1)) == 0);
    const bool Sane = IsSaneSize(F.RecordSectors, Bps, false) && Cluster && IsSaneSize(F.IndexSectors, Bps, true) &&
                      F.Count > 0 && F.StartSector < Total && FragmentEnd(F) <= Total;
    if (!Sane) {
      FreeFragment(F);
      continue;
    }
    // The two lists are used in parallel, so both are cut to the shorter one: three folders and
    // one run leave one pair.
    const uint32_t Folders = F.FolderCount < F.IndexRunCount ? F.FolderCount : F.IndexRunCount;
    F.FolderCount = F.IndexRunCount = Folders;
    if (Folders == 0) {
      std::free(F.FolderNumbers);
      std::free(F.IndexRuns);
      F.FolderNumbers = nullptr;
      F.IndexRuns = nullptr;
    }
    // -1 means unknown and stays. Any other offset must lie inside a cluster; the cast turns other
    // negative values into huge ones, which fail the test.
    if (F.ClusterOffset != -1 && (F.ClusterSectors == 0 || uint32_t(F.ClusterOffset) >= F.ClusterSectors))
      F.ClusterOffset = -1;
    T.Items[Kept++] = F;
  }
  T.Count = Kept;
  // Insertion sort of indices by start sector; the fragments themselves stay in place. Starts 300,
  // 100, 200 give the order 1, 2, 0, and equal starts keep their storage order.
  for (int32_t i = 0; i < T.Count; i++) {
    int32_t p = i;
    while (p > 0 && T.Items[T.Order[p - 1]].StartSector > T.Items[i].StartSector) {
      T.Order[p] = T.Order[p - 1];
      p--;
    }
    T.Order[p] = i;
  }
  // Checked after all lines are in, since the selection can only be judged against the final
  // candidate count.
  if (S.Selected >= S.CandidateCount || S.Selected < -1) S.Selected = -1;
  // The sampling position: a grid the steps can walk, inside the device.
  if (S.RangeLast > S.LastSector) S.RangeLast = S.LastSector;
  // The end is cut first, so the start is compared with the final end: 5000-9000 on a disk of 4096
  // sectors becomes 4095-4095.
  if (S.RangeFirst > S.RangeLast) S.RangeFirst = S.RangeLast;
  const uint32_t Buffer = NtfsScanRecordMax / Bps;
  // A block of 0 would not advance and one above Buffer would not fit; both fall back to the usual
  // block size, itself limited to Buffer.
  if (S.Block == 0 || S.Block > Buffer) S.Block = Buffer < NtfsScanBlockBytes / Bps ? Buffer : NtfsScanBlockBytes / Bps;
  // Step must be a power of two and Shift either 0 or half of it. A step of 3 fails because 3 & 2
  // is 2; a step of 0 fails as well.
  const bool Grid = S.Step != 0 && (S.Step & (S.Step - 1)) == 0 && (S.Shift == 0 || S.Shift == S.Step / 2);
  if (!Grid) {
    // The loaded grid is dropped before SetNtfsScanRange sets up a new one for the range already
    // cut to the device.
    S.RangeChanged = 0;
    S.Step = 0;
    SetNtfsScanRange(S, S.RangeFirst, S.RangeLast);
  }
}

}  // namespace

// State must be one that can be freed, as its old content goes first, even if the preparation then
// fails. A log without the section still returns true, with a fresh state.
bool LoadNtfsScanLog(TNtfsScanState& State, TDisk& Disk, TLogReader& Reader) {
  FreeNtfsScanState(State);
  if (!PrepareNtfsScan(State, Disk)) return false;
  char Line[NtfsLogLineSize + 1];
  bool Found = false;
  while (!Found && Reader.ReadLine(Line)) Found = std::strcmp(Line, SectionName) == 0;
  // The section ends at the next line that starts with a bracket. List continuations are consumed
  // inside ReadLine, so this loop normally sees only lines with a key.
  if (Found) {
    while (Reader.ReadLine(Line) && Line[0] != '[') ReadLine(State, Reader, Line);
  }
  CheckLoadedState(State, Disk);
  return true;
}
