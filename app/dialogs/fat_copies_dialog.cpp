// The test of a volume's FAT copies, sector by sector, and the "FAT Tables Use Settings" dialog
// that shows its figures and lets the user choose the copy to read.
#include <cstring>
#include <new>

#include "app/dialogs/fat_params.h"
#include "disk/disk.h"
#include "disk/sector_io.h"
#include "fs/fat/fat_plausible.h"
#include "platform/base_object.h"
#include "platform/text/format_args.h"
#include "platform/text/messages.h"
#include "platform/text/numtext.h"
#include "platform/text/format.h"
#include "ui/button.h"
#include "ui/choice_group.h"
#include "ui/dialog.h"
#include "ui/dialog_build.h"
#include "ui/message_box.h"
#include "ui/progress.h"
#include "ui/static_text.h"
#include "ui/view_commands.h"

namespace {

constexpr int MsgOk = 226;
constexpr int MsgTesting = 261;
constexpr int MsgTitle = 262;
constexpr int MsgTableSize = 263;
constexpr int MsgCopyLine = 264;
constexpr int MsgNoFat = 265;
constexpr int MsgCheckBad = 266;

// TestFatCopies sizes its ratings and item text by this, so a volume with three FATs has only its
// first two tested.
constexpr int32_t MaxCopies = 2;
constexpr int32_t SizeTextMax = 63;
constexpr int32_t CopyLineMax = 80;
// A run stays open while it is at least ten times as long as its bad sectors.
constexpr int32_t RunBadShare = 10;

}  // namespace

// Each sector gets a score from RateFatSector: negative counts as bad, positive with links as
// good, and the rest as neither. Alongside these totals the loop follows one open run of sectors
// at a time and keeps the longest seen in the Best fields. Buffer must hold one device sector.
// Ratings needs room for Copies entries, and their old contents are overwritten.
void RateFatCopies(TDisk& Disk, uint32_t FirstFatSector, uint32_t SectorsPerFat, int32_t Copies, bool IsFat32,
                   int32_t HighestCluster, uint8_t* Buffer, bool ShowsProgress, TFatCopyRating* Ratings) {
  const uint32_t D = Disk.Geometry.BytesPerSector;
  const uint64_t All = uint64_t(SectorsPerFat) * Copies;
  for (int32_t F = 0; F < Copies; F++) {
    TFatCopyRating& R = Ratings[F];
    R = TFatCopyRating{};
    bool Open = false;
    int32_t Start = 0, End = 0, RunBad = 0;
    for (uint32_t I = 0; I < SectorsPerFat; I++) {
      // The sum is made in 64 bits so that a position past the 32-bit sector range cannot wrap
      // round to a low sector.
      const uint64_t Sector = uint64_t(FirstFatSector) + uint64_t(F) * SectorsPerFat + I;
      // An unreadable sector is rated from what the buffer holds.
      if (Sector <= UINT32_MAX) ReadSectors(Disk, uint32_t(Sector), 0, Buffer, D);
      int32_t Links = 0, Foreign = 0;
      const int32_t Score = RateFatSector(IsFat32, Buffer, I, HighestCluster, D, Links, Foreign);
      if (Score < 0) {
        // RunBad does not yet include the current sector, so the first bad sector in a run never
        // closes it. With Start 100, End 119 and RunBad 2, 19 < 20 closes the run; with RunBad 1
        // it would go on.
        if (Open && End - Start < RunBadShare * RunBad) {
          Open = false;
          End = int32_t(I);
        }
        R.Bad++;
        RunBad++;
      } else if (Score > 0) {
        if (!Open) {
          // Only a sector with links opens a run. One that scores well without links merely
          // extends a run already open and is not counted in Good.
          if (Links > 0) {
            Open = true;
            Start = End = int32_t(I);
            RunBad = 0;
          }
        } else {
          End = int32_t(I);
        }
        if (Open && Links > 0) {
          R.Good++;
          // On equal length the earlier run stays. BestBad is taken at a good sector, so bad
          // sectors after the run's last good one do not count against it.
          if (End - Start > R.BestEnd - R.BestStart) {
            R.BestStart = Start;
            R.BestEnd = End;
            R.BestBad = RunBad;
          }
        }
      }
      if (ShowsProgress && All != 0) {
        TFormatArgs Args;
        // With 200 sectors per FAT and two copies, sector index 99 of the second copy gives 200 +
        // 99 + 1 = 300 of 400, or 75 percent.
        Args.AddLong(PercentOf64(uint64_t(F) * SectorsPerFat + I + 1, All));
        ShowProgress(Msg(MsgTesting), &Args);
      }
    }
  }
  if (ShowsProgress) ShowProgress(nullptr, nullptr);
}

int32_t ProposeFatCopy(const TFatCopyRating* Ratings, int32_t Copies, int32_t& Check) {
  int32_t Choice = 0;
  // Fewer bad sectors win, then more good ones; on a full tie the first copy stays.
  if (Copies > 1 &&
      (Ratings[1].Bad < Ratings[0].Bad || (Ratings[1].Bad == Ratings[0].Bad && Ratings[1].Good > Ratings[0].Good)))
    Choice = 1;
  const TFatCopyRating& R = Ratings[Choice];
  Check = R.Bad > 0 ? 1 : 0;
  // A copy with 50 good and 5 bad sectors is still proposed, since 50 > 50 is false; a sixth bad
  // one rejects it. The test for zero is needed for a copy with neither good nor bad sectors.
  // Check keeps the value of the rejected copy.
  if (int64_t(R.Bad) * 10 > R.Good || R.Good == 0) Choice = Copies;
  return Choice;
}

void TestFatCopies(TView* Owner, TDisk& Disk, uint32_t FirstFatSector, uint32_t SectorsPerFat, uint32_t FatCount,
                   bool IsFat32, int32_t HighestCluster, int32_t& Option, int32_t& Check) {
  (void)Owner;
  uint8_t* Buffer = new (std::nothrow) uint8_t[Disk.Geometry.BytesPerSector];
  if (Buffer == nullptr) return;
  const int32_t Copies = FatCount >= MaxCopies ? MaxCopies : 1;
  TFatCopyRating Ratings[MaxCopies] = {};
  RateFatCopies(Disk, FirstFatSector, SectorsPerFat, Copies, IsFat32, HighestCluster, Buffer, true, Ratings);
  delete[] Buffer;

  char SizeText[SizeTextMax + 1];
  TFormatArgs SizeArgs;
  SizeArgs.AddLong(SectorsPerFat);
  FormatText(SizeText, Msg(MsgTableSize), SizeArgs, SizeTextMax);
  // One line per copy and the "not use" item, as a multi-string.
  char Items[MaxCopies * (CopyLineMax + 1) + 64];
  size_t Used = 0;
  for (int32_t F = 0; F < Copies; F++) {
    const TFatCopyRating& R = Ratings[F];
    // Both ends belong to the run, so the length is at least 1 and can serve as a divisor. A run
    // 2..11 with one bad sector gives 9 of 10, or 90 percent.
    const uint32_t RunLength = uint32_t(R.BestEnd - R.BestStart + 1);
    TFormatArgs Args;
    Args.AddLong(uint32_t(F + 1));
    Args.AddLong(uint32_t(R.BestStart));
    Args.AddLong(uint32_t(R.BestEnd));
    Args.AddLong(PercentOf(RunLength - uint32_t(R.BestBad), RunLength));
    Args.AddLong(uint32_t(R.Good));
    Args.AddLong(uint32_t(R.Bad));
    Args.AddLong(uint32_t(SectorsPerFat - uint32_t(R.Good) - uint32_t(R.Bad)));
    FormatText(Items + Used, Msg(MsgCopyLine), Args, CopyLineMax);
    Used += std::strlen(Items + Used) + 1;
  }
  const char* NoFat = Msg(MsgNoFat);
  std::memcpy(Items + Used, NoFat, std::strlen(NoFat) + 1);
  Used += std::strlen(NoFat) + 1;
  // The second zero in a row ends the multi-string.
  Items[Used] = 0;

  int32_t ProposedCheck = 0;
  const int32_t Proposed = ProposeFatCopy(Ratings, Copies, ProposedCheck);
  TDialog* Dialog = NewObject<TDialog>(TCellRect{{0, 0}, {76, 10}}, Msg(MsgTitle));
  // Option and Check stay as they were, as after a failed buffer allocation; CheckPass then finds
  // fcDetectFat still set and takes the first copy.
  if (Dialog == nullptr) return;
  Dialog->WindowFlags = uint8_t(Dialog->WindowFlags & ~woClosable);
  InsertStaticText(Dialog, TCellRect{{3, 2}, {60, 3}}, SizeText);
  InsertChoiceGroup(Dialog, TCellRect{{3, 3}, {69, 3 + Copies + 1}}, false, Items);
  InsertChoiceGroup(Dialog, TCellRect{{3, 6}, {69, 7}}, true, Msg(MsgCheckBad));
  InsertButton(Dialog, TCellRect{{31, 8}, {42, 10}}, Msg(MsgOk), uint16_t(cmdOk), true);
  Dialog->FocusNext(false);
  // One entry for each choice group, in the order of their insertion.
  uint32_t Record[2] = {uint32_t(Proposed), uint32_t(ProposedCheck)};
  RunAndDisposeDialog(Dialog, Record);
  // The "not use" item follows the copies, so its index is 1 with one copy and 2 with two.
  Option = int32_t(Record[0]) >= Copies ? fcNoFat : int32_t(Record[0]);
  Check = int32_t(Record[1] & 1);
}
