// The views of the NTFS scan window, open to its tests: the candidate list, the MFT fragment
// list and the window itself (see ntfs_scan_dialog.h for how it is run).
#pragma once

#include <cstdint>

#include "partitions/partition_info.h"
#include "partitions/scan/ntfs_scan_device.h"
#include "ui/dialog.h"
#include "ui/list_view.h"

class TStaticText;

// The proposed volumes; Enter or a double click asks the window to open the focused one.
class TNtfsCandidateList : public TListView {
 public:
  TNtfsScanState* State = nullptr;

  bool Init(const TCellRect& Bounds, TNtfsScanState* Shown);
  void GetText(char* Text, int32_t Index, int32_t MaxLength, uint32_t& Colour) override;
  bool ItemDoubleClick(bool Flag) override;
  bool ItemEnter(bool Flag) override;

 private:
  bool Choose(bool Flag);
};

// The MFT fragments by start sector; minus, equals, Space and Ins flip the focused one's
// selection (Ins then moves on to the next row).
class TMftFragmentList : public TListView {
 public:
  TNtfsScanState* State = nullptr;

  bool Init(const TCellRect& Bounds, TNtfsScanState* Shown);
  void GetText(char* Text, int32_t Index, int32_t MaxLength, uint32_t& Colour) override;
  void HandleEvent(TEventRecord& Event) override;
  // The fragment shown at row Index, nil past the rows.
  TMftFragment* FragmentAt(int32_t Index);
};

class TNtfsScanDialog : public TDialog, public TNtfsScanWindow {
 public:
  static constexpr int32_t TextSize = 96;

  TPartitionInfo* Info = nullptr;
  TNtfsScanState* State = nullptr;
  uint32_t BytesPerSector = 0;
  int32_t Refreshes = 0;  // blocks since the progress texts were refreshed
  bool HasBuffer = false;
  uint32_t BufferSectors = 0;
  uint32_t BufferBytes = 0;
  int32_t RunState = 0;  // ssStopped, ssPaused, ssRunning
  TNtfsCandidateList* Candidates = nullptr;
  TMftFragmentList* Fragments = nullptr;
  TStaticText* CandidateLabel = nullptr;
  TStaticText* RangeLabel = nullptr;
  TStaticText* FragmentLabel = nullptr;
  TStaticText* IndxLabel = nullptr;
  TStaticText* ScannedLabel = nullptr;
  char CandidateText[TextSize] = {};
  char RangeText[TextSize] = {};
  char FragmentText[TextSize] = {};
  char IndxText[TextSize] = {};
  char ScannedText[TextSize] = {};

  bool Init(TPartitionInfo* Disk, TNtfsScanState* Scan);
  // The state goes first: the view may be freed later, and must not reach it then.
  void Dispose() override;
  ~TNtfsScanDialog() override;

  // False when the scan cannot run (it stays stopped).
  bool StartScan();
  void StopScan();
  // A running scan holds while a sub-dialog runs; Resume puts the state it had back.
  int32_t Pause();
  void Resume(int32_t Saved);

  void SetDataRecord(void* Record) override;
  uint16_t GetHintContext() override;
  void HandleEvent(TEventRecord& Event) override;
  void IdleStep();

  // A start sector to look at: focused as a candidate of its own unless one has it already.
  void AddStart(uint32_t Start);
  // The open check: false (with a message where there is something to say) when no volume can
  // be opened yet.
  bool CheckOpenVolume();

 private:
  // A state the window can show (a load that ran out of memory leaves none).
  bool HasTables() const;
  void ShowLists();
  void ShowScanRange();
  void ShowScannedCount();
  void ShowIndxCount();
  void ShowCandidateInfo();
  void RefreshScanWindow(bool Rebuild);
  void SelectCandidate();
  void FitSelection();
  void OpenVolume();
  void SaveLog();
  void LoadLog();
  void ChangeScanRange();
};
