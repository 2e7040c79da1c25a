// The commands of the main window and its panes: the main menu's items, the reports the panes
// and viewers send to the main window, and the hint contexts of the status line. Menu commands
// stay below 100h where the framework's own small numbers leave room; the rest use their ranges.
#pragma once

#include <cstdint>

// Open
constexpr uint32_t cmdExit = 0x01;
constexpr uint32_t cmdOpenDrive = 0x1F;
constexpr uint32_t cmdOpenImage = 0x63;
constexpr uint32_t cmdPartitions = 0x96;
constexpr uint32_t cmdScanNtfs = 0x97;
constexpr uint32_t cmdScanFat = 0x98;
// Windows
constexpr uint32_t cmdFilesWindow = 0x78;
constexpr uint32_t cmdEditorWindow = 0x79;
constexpr uint32_t cmdToggleSplit = 0x1202;
// Tools
constexpr uint32_t cmdRecover = 0x99;
constexpr uint32_t cmdCopySectors = 0x150D;
constexpr uint32_t cmdWriteToSectors = 0x150F;
constexpr uint32_t cmdGatherAllocation = 0x9A;
constexpr uint32_t cmdSearchFatFolders = 0x9B;
constexpr uint32_t cmdUpdateNtfsTree = 0x9C;
constexpr uint32_t cmdNtfsCopyIn = 0xA0;
constexpr uint32_t cmdNtfsCreateFolder = 0xA1;
constexpr uint32_t cmdNtfsRepairIndex = 0xA2;
constexpr uint32_t cmdNtfsRemove = 0xA3;
// Editor
constexpr uint32_t cmdPhysicalSectors = 0x6B;
constexpr uint32_t cmdPartitionTable = 0x6C;
constexpr uint32_t cmdBootSector = 0x6D;
constexpr uint32_t cmdBootSectorCopy = 0x6E;
constexpr uint32_t cmdRootFolder = 0x6F;
constexpr uint32_t cmdFatOrMft = 0x70;
constexpr uint32_t cmdFatCopyOrMftMirror = 0x71;
constexpr uint32_t cmdGotoMftRecord = 0x72;
constexpr uint32_t cmdGotoCluster = 0x73;
constexpr uint32_t cmdGotoVolumeSector = 0x74;
constexpr uint32_t cmdClustersMap = 0x77;
// Help
constexpr uint32_t cmdAbout = 0x1701;
constexpr uint32_t cmdHelp = 0x1702;

// The editor's goto commands that a volume enables (the "Goto" submenu of the editor window).
constexpr uint32_t cmdGotoFirst = 0x82;
constexpr uint32_t cmdGotoLast = 0x86;

// Reports to the main window.
constexpr uint32_t cmdPaneActivated = 0x1B;      // a pane became the current one
constexpr uint32_t cmdShowClusterInMap = 0x1100;  // Info: the cluster
constexpr uint32_t cmdViewChanged = 0x2000;
constexpr uint32_t cmdOpenPending = 0x2010;       // +0, +1, +2: ShowObject in that mode
constexpr uint32_t cmdOpenPendingLast = 0x2012;
// Asked of the panes (Valid) before anything leaves the object they show.
constexpr uint32_t cmdLeaveObject = 0x2013;
constexpr uint32_t cmdOpenFatVolumeAt = 0x2032;   // Info: the boot sector; 2033h its copy
constexpr uint32_t cmdOpenFatCopyAt = 0x2033;
constexpr uint32_t cmdOpenNtfsVolumeAt = 0x2034;  // 2035h its copy
constexpr uint32_t cmdOpenNtfsCopyAt = 0x2035;
constexpr uint32_t cmdOpenListedVolume = 0x2036;
constexpr uint32_t cmdOpenMftNumber = 0x2051;
constexpr uint32_t cmdOpenPendingAttr = 0x2054;
constexpr uint32_t cmdRecoverObject = 0x3005;
constexpr uint32_t cmdRecoverSelection = 0x3008;
constexpr uint32_t cmdCopyInReady = 0x3009;
constexpr uint32_t cmdCopyInRun = 0x300A;
constexpr uint32_t cmdCreateFolderReady = 0x300B;
constexpr uint32_t cmdCreateFolderRun = 0x300C;
constexpr uint32_t cmdRepairIndexReady = 0x300D;
constexpr uint32_t cmdRepairIndexRun = 0x300E;
constexpr uint32_t cmdEncodingChanged = 0x4000;
constexpr uint32_t cmdDiskDataChanged = 0x4031;  // Info: the disk

// Hint contexts of the main window (GetHelpCtx) and the code of a status message on the line.
constexpr uint16_t hcNoDisk = 411;
constexpr uint16_t hcBootSector = 412;
constexpr uint16_t hcPartitions = 413;
constexpr uint16_t hcFilesPanel = 414;
constexpr int32_t StatusCodeMessage = 0xFF;
