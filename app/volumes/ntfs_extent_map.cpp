#include "app/volumes/ntfs_extent_map.h"

#include "app/volumes/ntfs_volume.h"
#include "disk/disk.h"
#include "disk/engine_reports.h"
#include "fs/extent_map.h"
#include "fs/ntfs/ntfs_attr.h"
#include "fs/ntfs/ntfs_bytes.h"
#include "fs/ntfs/ntfs_file.h"
#include "fs/ntfs/ntfs_record.h"
#include "fs/ntfs/ntfs_runlist.h"
#include "platform/memblock.h"
#include "platform/text/format_args.h"
#include "platform/text/numtext.h"

namespace {

constexpr const char* ProgressFormat = " MFT record: %11ld %ld%%  Press <ESC> to cancel";
constexpr uint32_t RecordInUse = 0x0001;

// The runs of the non-resident attributes of one record (Size bytes) go to Map as Owner's.
void MapRecordRuns(TExtentMap& Map, const uint8_t* Record, uint32_t Size, int32_t Owner) {
  const uint8_t* Cursor = Record;
  uint32_t Bytes = Size;
  for (const uint8_t* a = FirstAttrRecord(Cursor, Bytes); Cursor != nullptr; a = NextAttrRecord(Cursor, Bytes)) {
    if (a == nullptr || a[8] == 0) continue;
    const uint32_t Length = NtLoad32(a + 4), RunsAt = NtLoad16(a + 0x20);
    if (RunsAt >= Length) continue;
    const uint8_t* Pair = a + RunsAt;
    int32_t Left = int32_t(Length - RunsAt);
    int64_t Vcn = int64_t(NtLoad64(a + 0x10));
    const int64_t LastVcn = int64_t(NtLoad64(a + 0x18));
    int32_t Lcn = 0, Run = 0;
    bool Sparse = false;
    while (Vcn <= LastVcn && DecodeRunPair(Pair, Left, Run, Lcn, Sparse) == 0 && Run > 0) {
      // A run the map cannot hold (past its 24-bit clusters) is left out.
      if (!Sparse && Lcn >= 0) Map.Insert(Lcn, Run, Owner);
      Vcn += Run;
    }
  }
}

}  // namespace

bool ScanMftRecords(TNtfsFs* Fs) {
  if (Fs == nullptr || Fs->Mft == nullptr) return true;
  int32_t Index = -1;
  if (GetAttrDesc(*Fs->Mft, atData, nullptr, 0, Index) == nullptr) return true;
  const uint32_t Size = Fs->BytesPerMftRecord;
  if (Size == 0) return true;
  const uint32_t BufferBytes = Fs->Disk != nullptr ? uint32_t(Fs->Disk->Settings.Buffer) : 65536;
  const uint32_t Batch = BufferBytes / Size > 0 ? BufferBytes / Size : 1;
  auto* Buffer = static_cast<uint8_t*>(AllocBlock(int32_t(Batch * Size)));
  if (Buffer == nullptr) return true;
  TExtentMap* Map = Fs->MftClusterMap;
  if (Map == nullptr) {
    Map = NewObject<TExtentMap>();
    if (Map == nullptr) {
      FreeBlock(Buffer);
      return true;
    }
    Fs->MftClusterMap = Map;
  } else {
    Map->Count = 0;
  }
  TEngineReports* Reports = Fs->Disk != nullptr ? Fs->Disk->Reports : nullptr;
  const int32_t Count = int32_t(Fs->MftRecordCount);
  for (int32_t n = 0; n < Count;) {
    const int32_t Want = Count - n < int32_t(Batch) ? Count - n : int32_t(Batch);
    const int32_t Read = ReadMftRecords(*Fs, n, Want, Buffer);
    for (int32_t i = 0; i < Read; i++) {
      const uint8_t* Record = Buffer + size_t(i) * Size;
      const int32_t Number = n + i;
      // Numbers from emNumberMask on cannot be told from record 0's mark.
      if ((NtLoad16(Record + 0x16) & RecordInUse) == 0 || Number >= emNumberMask) continue;
      MapRecordRuns(*Map, Record, Size, Number == 0 ? emNumberMask : Number);
    }
    // A record that does not read is passed over.
    n += Read > 0 ? Read : 1;
    if (Reports == nullptr) continue;
    TFormatArgs Args;
    Args.AddLong(uint32_t(n));
    Args.AddLong(PercentOf(uint32_t(n), uint32_t(Count)));
    Reports->Progress(ProgressFormat, &Args);
    // Esc asks whether to stop, and only Yes stops; a modal run that was ended stops at once.
    const int Break = Reports->Break();
    if (Break < 0 || (Break > 0 && Reports->Ask(qnBreakProcess, nullptr) == anYes)) break;
  }
  if (Reports != nullptr) Reports->Progress(nullptr, nullptr);
  FreeBlock(Buffer);
  return true;
}

void TNtfsVolume::BuildExtentMap() { ScanMftRecords(Fs); }
