// Confirming a FAT volume's parameters before it is opened: the "Open FAT volume" dialog over a
// TFatGeometry, the checks that repair or refuse its values one by one, and the test of the FAT
// copies that lets the user choose which copy to read.
#pragma once

#include <cstdint>

#include "app/dialogs/params_question.h"
#include "fs/fat/fat_boot.h"

struct TDisk;
struct TFatFs;
class TDialog;
class TFormatArgs;
class TView;

// The dialog's FAT copy option "detect": resolved before the volume is opened.
constexpr int32_t fcDetectFat = 3;

// What the checks ask of the user; the program's own answers come from the dialogs below, a
// test gives scripted ones.
// Report and AskProblem (AskFatParamsProblem) as TParamsQuestions gives them.
class TFatParamsUi : public TParamsQuestions {
 public:
  // The "Open FAT volume" dialog over G; false unless the user chose Ok.
  virtual bool EditValues(TFatGeometry& G) = 0;
  // TestFatCopies: sets Option and Check.
  virtual void TestCopies(TDisk& Disk, uint32_t FirstFatSector, uint32_t SectorsPerFat, uint32_t FatCount, bool IsFat32,
                          int32_t HighestCluster, int32_t& Option, int32_t& Check) = 0;
};

// The program's answers: the "Open FAT volume" dialog and its message boxes. Init makes the
// dialog (false when it cannot be made); the dialog goes with the object.
class TScreenFatParamsUi : public TFatParamsUi {
 public:
  TScreenFatParamsUi() = default;
  TScreenFatParamsUi(const TScreenFatParamsUi&) = delete;
  TScreenFatParamsUi& operator=(const TScreenFatParamsUi&) = delete;
  ~TScreenFatParamsUi() override;
  bool Init();
  bool EditValues(TFatGeometry& G) override;
  void Report(int Message, const TFormatArgs* Args) override;
  int32_t AskProblem(int Message, bool CanContinue, int ChoicesMessage, bool OfferDetection) override;
  void TestCopies(TDisk& Disk, uint32_t FirstFatSector, uint32_t SectorsPerFat, uint32_t FatCount, bool IsFat32,
                  int32_t HighestCluster, int32_t& Option, int32_t& Check) override;

 private:
  TDialog* Dialog = nullptr;
};

// The checks of the edited values, dialog pass after dialog pass. True with G ready to open;
// false for no volume: OfferDetection is cleared on Cancel or a start outside the device and
// left set when the user chose automatic detection.
bool CheckFatParams(TDisk& Disk, TFatGeometry& G, bool& OfferDetection, TFatParamsUi& Ui);

// The checks under Ui and the volume they allow: the new file system, or nullptr (see
// CheckFatParams). Geometry is not changed; values the user or the checks changed no longer
// count as the boot sector's own.
TFatFs* ConfirmFatParams(TDisk& Disk, const TFatGeometry& Geometry, bool& OfferDetection, TFatParamsUi& Ui);
// ConfirmFatParams with the "Open FAT volume" dialog and the program's message boxes.
TFatFs* EditFatParams(TDisk& Disk, const TFatGeometry& Geometry, bool& OfferDetection);

// A problem box: 1 automatic detection chosen, 0 go on, -1 back to the dialog. Choices is a
// message number (0: none).
int32_t AskFatParamsProblem(const char* Text, bool CanContinue, int ChoicesMessage, bool OfferDetection);

// The figures of one FAT copy's test.
struct TFatCopyRating {
  int32_t Good;
  int32_t Bad;
  int32_t BestStart;
  int32_t BestEnd;
  int32_t BestBad;
};

// Rates SectorsPerFat sectors of each of Copies (1 or 2) copies from device sector
// FirstFatSector on. Progress (0..100) goes to the progress window when ShowProgress is set.
void RateFatCopies(TDisk& Disk, uint32_t FirstFatSector, uint32_t SectorsPerFat, int32_t Copies, bool IsFat32,
                   int32_t HighestCluster, uint8_t* Buffer, bool ShowsProgress, TFatCopyRating* Ratings);
// The proposed choice: a copy's index, or Copies for "not use FAT tables"; Check is set when the
// proposed copy has bad sectors.
int32_t ProposeFatCopy(const TFatCopyRating* Ratings, int32_t Copies, int32_t& Check);

// The "FAT Tables Use Settings" dialog over the copies' figures: Option the chosen copy (0 or 1)
// or fcNoFat, Check the check box. Without a sector buffer both are left alone.
void TestFatCopies(TView* Owner, TDisk& Disk, uint32_t FirstFatSector, uint32_t SectorsPerFat, uint32_t FatCount,
                   bool IsFat32, int32_t HighestCluster, int32_t& Option, int32_t& Check);
