// The commands of the object editor: its menu commands, the notifications its viewers and
// windows exchange, and the hand-over commands to the main window. Menu commands lie below
// 100h or in the 1100h-15FFh range; notifications from 2000h up, so none collides with the
// framework's own (ui/view_commands.h).
#pragma once

#include <cstdint>

// --- Menu commands ---

// Open.
constexpr uint32_t cmdExit = 0x01;
constexpr uint32_t cmdOpenDrive = 0x1F;
constexpr uint32_t cmdOpenImage = 0x63;
constexpr uint32_t cmdPartitions = 0x96;
constexpr uint32_t cmdScanNtfs = 0x97;
constexpr uint32_t cmdScanFat = 0x98;

// Windows.
constexpr uint32_t cmdFilesWindow = 0x78;
constexpr uint32_t cmdEditorWindow = 0x79;
constexpr uint32_t cmdToggleSplit = 0x1202;

// Tools.
constexpr uint32_t cmdRecover = 0x99;
constexpr uint32_t cmdCopySectors = 0x150D;
constexpr uint32_t cmdWriteObject = 0x150E;
constexpr uint32_t cmdWriteToSectors = 0x150F;
constexpr uint32_t cmdSearchString = 0x1502;
constexpr uint32_t cmdSearchAgain = 0x9D;
constexpr uint32_t cmdGatherAllocation = 0x9A;
constexpr uint32_t cmdSearchFatFolders = 0x9B;
constexpr uint32_t cmdUpdateNtfsTree = 0x9C;
constexpr uint32_t cmdNtfsCopyIn = 0xA0;
constexpr uint32_t cmdNtfsCreateFolder = 0xA1;
constexpr uint32_t cmdNtfsRepairIndex = 0xA2;
constexpr uint32_t cmdNtfsRemove = 0xA3;
constexpr uint32_t cmdFindBootSignature = 0x1503;
constexpr uint32_t cmdFindPartTable = 0x1504;
constexpr uint32_t cmdFindBootSector = 0x1505;
constexpr uint32_t cmdFindMftRecord = 0x1506;
constexpr uint32_t cmdFindIndexRecord = 0x1507;
constexpr uint32_t cmdFindFat16Table = 0x1508;
constexpr uint32_t cmdFindFat32Table = 0x1509;
constexpr uint32_t cmdFindFatDir = 0x150A;

// Editor.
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
constexpr uint32_t cmdGotoDirEntry = 0x82;
constexpr uint32_t cmdGotoFatEntry = 0x83;
constexpr uint32_t cmdGotoMapCluster = 0x85;
constexpr uint32_t cmdGotoFileData = 0x86;
constexpr uint32_t cmdGotoOffset = 0x87;

// View.
constexpr uint32_t cmdViewHex = 0x8C;
constexpr uint32_t cmdViewText = 0x8D;
constexpr uint32_t cmdViewPartTable = 0x8E;
constexpr uint32_t cmdViewBoot = 0x8F;
constexpr uint32_t cmdViewFatDir = 0x90;
constexpr uint32_t cmdViewFatTable = 0x91;
constexpr uint32_t cmdViewNtfsIndex = 0x92;
constexpr uint32_t cmdViewMftRecord = 0x93;
constexpr uint32_t cmdRawSectors = 0x94;
constexpr uint32_t cmdChooseEncoding = 0x1401;
constexpr uint32_t cmdTogglePane = 0x1204;
constexpr uint32_t cmdToggleStatusLine = 0x1205;

// Edit.
constexpr uint32_t cmdCopyBlock = 0x15;
constexpr uint32_t cmdPasteBlock = 0x16;
constexpr uint32_t cmdFillZeroBlock = 0x64;
constexpr uint32_t cmdSelectBlock = 0x65;
constexpr uint32_t cmdWriteChanges = 0x66;
constexpr uint32_t cmdRereadRecord = 0x67;
constexpr uint32_t cmdEditMode = 0x68;

// Help.
constexpr uint32_t cmdAbout = 0x1701;
constexpr uint32_t cmdHelp = 0x1702;

// --- Notifications ---

// A pane became (Info: the window) or stopped being (Info 0) the current pane.
constexpr uint32_t cmdPaneActivated = 0x1B;
// The bottom frame edge (the view caption) is to be redrawn.
constexpr uint32_t cmdViewCaptionChanged = 0x1400;
// Asked through Valid before a viewer leaves its record or its object; a refusal stops
// whatever asked.
constexpr uint32_t cmdLeaveObject = 0x2003;
// Queued after any change of a viewer's record, position, mode or contents (Info: the view).
constexpr uint32_t cmdViewChanged = 0x2000;
// The window's title is to be redrawn (Info: the view).
constexpr uint32_t cmdTitleChanged = 0x2001;
// The main window shows its pending reference (Info: the reference) in a new editor window:
constexpr uint32_t cmdOpenPending = 0x2010;       // made the current pane
constexpr uint32_t cmdOpenPendingMode1 = 0x2011;  // the files window stays current when it was
constexpr uint32_t cmdOpenPendingMode2 = 0x2012;  // a step inside one volume: made current
constexpr uint32_t cmdOpenPendingAttr = 0x2054;
// The object of the Info reference is to be recovered.
constexpr uint32_t cmdRecoverObject = 0x3005;
// The text encoding changed; windows lay their viewers out again.
constexpr uint32_t cmdEncodingChanged = 0x4000;
// Delivered at once to the owner on every cursor move of a viewer (Info: the view).
constexpr uint32_t cmdViewerMoved = 0x4024;
// Sectors of the Info disk were written: every viewer of that disk reads again.
constexpr uint32_t cmdDiskDataChanged = 0x4031;
// The clusters map is to show the Info cluster.
constexpr uint32_t cmdShowClusterInMap = 0x1100;
// The main window opens the volume whose boot sector is the Info disk sector (the boot views' Enter).
constexpr uint32_t cmdOpenFatVolumeAt = 0x2032;
constexpr uint32_t cmdOpenFatCopyAt = 0x2033;  // from the backup boot sector
constexpr uint32_t cmdOpenNtfsVolumeAt = 0x2034;
constexpr uint32_t cmdOpenNtfsCopyAt = 0x2035;
