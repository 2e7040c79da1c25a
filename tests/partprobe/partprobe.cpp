// partprobe: the partition engine's items of a disk image, so that scripts can compare the
// engine with the reference tools.
//
//   partprobe [HOST OPTIONS] IMAGE [--level N]
//   partprobe [HOST OPTIONS] IMAGE activate START | remove START | save FILE | restore FILE
//
// One line per item in tree order, tab-separated: KIND START LENGTH TYPE DEPTH TEXT. KIND is
// the item kind's name (Disk, Primary, Extended, Logical, TableHolder, Unallocated, Surplus,
// Found, CdTrack), START and LENGTH are sectors, TYPE the entry's type byte in hex (- for items
// that come from no table), DEPTH the tree depth and TEXT the item's row text as the
// Partitions list shows it with the tables shown (UTF-8 through the screen's glyph table,
// trailing blanks cut). The image is opened as the program opens it: sector 0 decides whether
// it carries a table; the search runs at level N (0-2), else at the level the scan chooses.
// The virtual PC starts headless; errors go to standard error as one line, exit status 1
// (2 for a bad command line).
//
// The editing commands change the image through the routines of the Partitions dialog, with
// every question answered Yes (the MBR's geometry taken, no save offered, the preset kind of a
// new partition): activate makes the found volume at START (a deep search finds it) a
// partition, remove deletes the entry of the partition at START, save writes the tables to
// FILE, restore writes the tables saved in FILE back to the image. Nothing is printed; a
// refusal or an error is the line on standard error.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "app/screen_reports.h"
#include "disk/disk.h"
#include "host/console/glyphs.h"
#include "host/console/headless.h"
#include "host/cpu/exit.h"
#include "host/machine.h"
#include "partitions/mbr_geometry.h"
#include "partitions/partition_edit.h"
#include "partitions/partition_info.h"
#include "partitions/partition_row_text.h"
#include "partitions/partition_rows.h"
#include "partitions/partition_scan.h"
#include "partitions/saved_tables.h"
#include "platform/dos/dos_errors.h"
#include "platform/dos/dos_files.h"
#include "platform/dos/realmode.h"
#include "platform/screen/screen.h"
#include "platform/text/messages.h"
#include "tests/probe_support.h"

namespace {

int Fail(const std::string& Text, int Status = 1) {
  std::fprintf(stderr, "partprobe: %s\n", Text.c_str());
  return Status;
}

const char* KindName(int32_t Kind) {
  static const char* const Names[] = {"Disk",        "Primary", "Extended", "Logical", "TableHolder",
                                      "Unallocated", "Surplus", "Found",    "CdTrack"};
  return Kind >= 0 && Kind < int32_t(sizeof Names / sizeof Names[0]) ? Names[Kind] : "?";
}

std::string Printable(const char* Text) {
  std::string Out;
  size_t Length = std::strlen(Text);
  while (Length > 0 && Text[Length - 1] == ' ') Length--;
  for (size_t i = 0; i < Length; i++) host::AppendGlyph(Out, uint8_t(Text[i]));
  return Out;
}

int Print(TPartitionInfo& Info) {
  // Every item gets a row, listed or not at this level, so that the tree prefix is the one of
  // the whole list.
  std::vector<TPartitionRow> Rows;
  for (int32_t p = 0; p < Info.ItemCount; p++) {
    const int32_t Index = Info.Order[p];
    Rows.push_back({rtItem, RowIndent(Info, Info.Items[Index]), uint8_t(Index)});
  }
  for (int32_t r = 0; r < int32_t(Rows.size()); r++) {
    const TPartitionItem& X = Info.Items[Rows[size_t(r)].Item];
    char Text[kPartitionRowColumns + 1];
    FormatPartitionRow(Info, Rows.data(), int32_t(Rows.size()), r, Text);
    char Type[8] = "-";
    if (X.TableItem != -1) std::snprintf(Type, sizeof Type, "%02x", unsigned(X.Type));
    std::printf("%s\t%lu\t%lu\t%s\t%ld\t%s\n", KindName(X.Kind), (unsigned long)X.Start, (unsigned long)X.SectorCount,
                Type, (long)X.Level, Printable(Text).c_str());
  }
  return std::fflush(stdout) == 0 ? 0 : Fail("cannot write the items");
}

// The answers of the editing commands: Yes to every question, and every notice (a refusal or
// an error) kept for standard error.
class TEditReports : public TTextReports {
 public:
  std::string Notice;
  std::string FileName;

  TEditReports() {
    for (TAnswer& Answer : Answers)
      if (Answer == anNo) Answer = anYes;
    Answers[qnLargerDiskSize] = anNo;    // the image's own size stands
    Answers[qnSaveBeforeChange] = anNo;  // the second choice: no save first
    Answers[qnConfirmOverwrite] = anYes;
  }
  void Asked(TQuestion Question, const char* Text) override {
    if (Question != qnTableEditNotice || !Notice.empty()) return;
    for (const char* p = Text; *p != 0; p++)
      if (*p != '\003') Notice += *p == '\r' ? ' ' : *p;
  }
};

enum TEditCommand { ecNone, ecActivate, ecRemove, ecSave, ecRestore };

TEditCommand EditCommandOf(const char* Name) {
  if (std::strcmp(Name, "activate") == 0) return ecActivate;
  if (std::strcmp(Name, "remove") == 0) return ecRemove;
  if (std::strcmp(Name, "save") == 0) return ecSave;
  if (std::strcmp(Name, "restore") == 0) return ecRestore;
  return ecNone;
}

// The partition entry starting at Start: a primary or logical one before the extended one.
int32_t FindEntryAt(const TPartitionInfo& Info, uint32_t Start) {
  int32_t Found = -1;
  for (int32_t i = 0; i < Info.ItemCount; i++) {
    const TPartitionItem& X = Info.Items[i];
    if (X.Start != Start || X.TableItem < 0) continue;
    if (X.Kind == pkPrimary || X.Kind == pkLogical) return i;
    if (X.Kind == pkExtended) Found = i;
  }
  return Found;
}

int RunEdit(TPartitionInfo& Info, TEditReports& Reports, TEditCommand Command, const char* Operand) {
  uint32_t Start = 0;
  if ((Command == ecActivate || Command == ecRemove) && !ParseNumber(Operand, Start))
    return Fail(std::string("not a sector number: ") + Operand, 2);
  Reports.FileName = DosPath(Operand);
  Reports.FileAnswer = Reports.FileName.c_str();
  bool Done = false;
  int32_t Item = -1;
  switch (Command) {
    case ecActivate:
      Info.RequestedLevel = slDeepSearch;
      RefreshPartitionRows(Info);
      Item = FindItemAtSector(Info, Start);
      if (Item < 0 || Info.Items[Item].Kind != pkFound)
        return Fail("no found volume starts at " + std::string(Operand));
      Done = AddFoundPartition(Info, Item);
      break;
    case ecRemove:
      Item = FindEntryAt(Info, Start);
      if (Item < 0) return Fail("no partition entry starts at " + std::string(Operand));
      Done = RemovePartition(Info, Item);
      break;
    case ecSave: Done = SaveTablesToFile(Info); break;
    case ecRestore:
      if (!OpenSavedTables(Info)) return Fail(std::string(Operand) + ": not a saved partition configuration");
      Done = ApplySavedTables(Info);
      break;
    case ecNone: break;
  }
  if (!Reports.Notice.empty()) return Fail(Reports.Notice);
  return Done ? 0 : Fail("nothing was changed");
}

int Run(const std::vector<char*>& Args) {
  const char* Usage =
      "usage: partprobe [HOST OPTIONS] IMAGE [--level N | activate START | remove START | save FILE | restore FILE]";
  uint32_t Level = 0;
  const bool WithLevel = Args.size() == 4 && std::strcmp(Args[2], "--level") == 0;
  const TEditCommand Command = Args.size() == 4 && !WithLevel ? EditCommandOf(Args[2]) : ecNone;
  if (Args.size() != 2 && !WithLevel && Command == ecNone) return Fail(Usage, 2);
  if (WithLevel && (!ParseNumber(Args[3], Level) || Level > uint32_t(slDeepSearch)))
    return Fail("--level takes 0, 1 or 2", 2);
  TEditReports EditReports;

  InitRealModeUnit();
  StartVideo();
  Messages = MessagesEnglish;
  TDeviceSpec Spec;
  if (!DescribeImageFile(Spec, DosPath(Args[1]).c_str()))
    return Fail(std::string(Args[1]) + ": " + DosErrorText(LastDosError));
  TDisk* Disk = OpenDisk(Spec, TDiskSettings{}, Command != ecNone ? EditReports : ScreenReports());
  if (Disk == nullptr) return Fail("not enough memory for the disk");
  TPartitionInfo* Info = nullptr;
  if (Disk->Geometry.TotalSectors == 0) {
    CloseDisk(Disk, Info);
    return Fail(std::string(Args[1]) + ": the image holds no sector");
  }
  Info = AllocPartitionInfo(*Disk, Spec.PartitionState);
  if (Info == nullptr) {
    CloseDisk(Disk, Info);
    return Fail("not enough memory for the partition list");
  }
  DetectMbrGeometry(*Info);
  // Tables are written with the geometry the program works with after the question of start-up.
  if (Command != ecNone) CheckGeometryAgainstMbr(*Info);
  EnsurePartitionScan(*Info);
  if (Command != ecNone) {
    const int Code = RunEdit(*Info, EditReports, Command, Args[3]);
    CloseDisk(Disk, Info);
    return Code;
  }
  if (WithLevel) Info->RequestedLevel = int32_t(Level);
  Info->ShowTables = 1;
  RefreshPartitionRows(*Info);
  const int Code = Print(*Info);
  CloseDisk(Disk, Info);
  return Code;
}

}  // namespace

int main(int argc, char** argv) {
  // No script drives the probe, so the runner goes once the machine stands.
  std::vector<char*> HostArgs = ProbeHostArgs(argc, argv);
  std::vector<char*> Args;
  std::string Error;
  if (!host::StartMachine(int(HostArgs.size()), HostArgs.data(), Args, Error)) return Fail(Error);
  // Nothing here waits at an interrupt point for a termination request, and nothing needs
  // finishing: TERM, INT and HUP end the driver wherever it is.
  host::EndOnRequestSignals();
  host::StopHeadless();
  return host::EndMachine(Run(Args));
}
