// The geometry rules, the size and name texts and the error texts.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "disk/disk.h"
#include "disk/disk_errors.h"
#include "disk/size_text.h"

namespace {

// Cylinders are the total divided by heads x sectors, rounded down: 20000000 / (255 x 63) gives
// 1244, and 720 sectors on 16 x 63 give 0. The sectors left over stay in the total, so WantTotal
// can exceed the product of the other three.
TEST(SetDiskGeometry, LaddersAndHints) {
  struct {
    uint32_t Total, Cylinders, Heads, Sectors;
    // Keep asks for the given heads and sectors instead of the ladder's: 100000 sectors on 4 x 32
    // make 781 cylinders, while the unusable 256 x 32 falls back to 16 x 63 and 99.
    bool Keep;
    uint32_t WantCylinders, WantHeads, WantSectors, WantTotal;
  } kCases[] = {
      // A BIOS geometry without a size gives the size.
      {0, 1023, 255, 63, false, 1023, 255, 63, 16434495},
      // Heads 16, 32, 64, 128, 240, 255: each product with 1024 x 63 still within the total.
      {20000000, 0, 0, 0, false, 1244, 255, 63, 20000000},
      {2880, 0, 16, 63, false, 2, 16, 63, 2880},
      {720, 0, 16, 63, false, 0, 16, 63, 720},
      // Each step of the ladder, just at and just below its threshold.
      {16 * 64512 - 1, 0, 0, 0, false, 1023, 16, 63, 16 * 64512 - 1},
      {16 * 64512, 0, 0, 0, false, 512, 32, 63, 16 * 64512},
      {128 * 64512, 0, 0, 0, false, 546, 240, 63, 128 * 64512},
      {240 * 64512 - 1, 0, 0, 0, false, 1023, 240, 63, 240 * 64512 - 1},
      {240 * 64512, 0, 0, 0, false, 963, 255, 63, 240 * 64512},
      {0xFFFFFFFF, 0, 0, 0, false, 267349, 255, 63, 0xFFFFFFFF},
      // Kept heads and sectors when usable; the product of the hints raises the total.
      {100000, 0, 4, 32, true, 781, 4, 32, 100000},
      {100, 10, 4, 32, true, 10, 4, 32, 1280},
      {100000, 0, 256, 32, true, 99, 16, 63, 100000},  // 256 heads are not usable
      {100000, 0, 4, 0, true, 99, 16, 63, 100000},
      // No size and hints no BIOS has: the ladder over their product.
      {0, 2000, 16, 63, false, 1000, 32, 63, 2016000},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(std::to_string(c.Total) + " " + std::to_string(c.Cylinders) + "/" + std::to_string(c.Heads) + "/" +
                 std::to_string(c.Sectors));
    // Zeroed for each row, so a field the call leaves unset cannot pass with the previous row's
    // value.
    TDiskGeometry G = {};
    SetDiskGeometry(c.Total, c.Cylinders, c.Heads, c.Sectors, 512, G, c.Keep);
    EXPECT_EQ(G.Cylinders, c.WantCylinders);
    EXPECT_EQ(G.Heads, c.WantHeads);
    EXPECT_EQ(G.SectorsPerTrack, c.WantSectors);
    EXPECT_EQ(G.TotalSectors, c.WantTotal);
  }
}

// The rows 2, 256, 2048 and 4096 come back unchanged. The others split at 2352: a larger size
// becomes 2352, even the power of two 8192, and the rest become 512, including 0 and 2352 itself.
TEST(SetDiskGeometry, SectorSizes) {
  const struct {
    uint16_t Given, Want;
  } kCases[] = {{0, 512}, {4096, 4096}, {2352, 512},  {3000, 2352}, {520, 512},   {1, 512},
                {2, 2},   {256, 256},   {2048, 2048}, {2353, 2352}, {8192, 2352}, {65535, 2352}};
  for (const auto& c : kCases) {
    TDiskGeometry G = {};
    SetDiskGeometry(1000, 0, 0, 0, c.Given, G, false);
    EXPECT_EQ(G.BytesPerSector, c.Want) << c.Given;
  }
}

// The width picks the form as well as the decimals. 2880 x 512 bytes are 1440 KiB or 1.40625 MiB,
// shown as 1.41M at width 5, with a blank at 6 and with the full unit from 8 on.
TEST(FormatSize, UnitsDecimalsAndWidths) {
  const struct {
    uint64_t Count;
    uint32_t Unit;
    int32_t Width;
    const char* Want;
  } kCases[] = {
      {2880, 512, 9, "1.41 MiB"},
      {2880, 512, 5, "1.41M"},
      {2880, 512, 6, "1.41 M"},
      {2880, 512, 8, "1.41 MiB"},
      {131072, 512, 9, "64.00 MiB"},
      {233, 2048, 9, "466.0 kiB"},
      {0, 512, 9, "0.00 kiB"},
      // The decimal limits at width 9 (99995, 999950) and up to 8 (9950, 99950), v being the
      // size in thousandths of a KiB: bytes x 1000 div 1024.
      {1, 102394, 9, "99.99 kiB"},   // v = 99994
      {1, 102395, 9, "100.0 kiB"},   // v = 99995
      {1, 1023948, 9, "999.9 kiB"},  // v = 999949
      {1, 1023949, 9, "1000 kiB"},   // v = 999950
      {1, 10188, 8, "9.95 kiB"},     // v = 9949
      {1, 10189, 8, "10.0 kiB"},     // v = 9950
      {1, 102348, 8, "99.9 kiB"},    // v = 99949
      {1, 102349, 8, "100 kiB"},     // v = 99950
      // k below 1023500 thousandths, then M; M likewise, then G; nothing above G.
      {1, 1048063, 9, "1023 kiB"},  // v = 1023499
      {1, 1048064, 9, "1.00 MiB"},  // v = 1023500
      {1024, 1048063, 9, "1023 MiB"},
      {1024, 1048064, 9, "1.00 GiB"},
      {uint64_t(1) << 40, 1024, 9, "1048576 GiB"},
  };
  for (const auto& c : kCases) {
    // The longest expected text, 1048576 GiB, has 11 characters and so overruns its width of 9;
    // with the NUL it takes 12 of these 16 bytes.
    char Text[16];
    char* End = FormatSize(Text, c.Count, c.Unit, c.Width);
    EXPECT_STREQ(Text, c.Want) << c.Count << " x " << c.Unit << " width " << c.Width;
    // The returned pointer must stand on the terminating NUL, where further text could be
    // appended.
    EXPECT_EQ(End, Text + std::strlen(Text));
  }
}

// All named types are joined into one string, so a lost name, an extra one and a changed one each
// fail the single comparison at the end.
TEST(PartTypeFsName, EveryType) {
  std::string Named;
  // The counter is an int because a uint8_t would wrap from 255 to 0 and the loop would not end.
  for (int Type = 0; Type < 256; ++Type) {
    const char* Name = PartTypeFsName(uint8_t(Type));
    // A null pointer means the type has no name, which holds for most of the 256 values.
    if (Name == nullptr) continue;
    char Hex[8];
    std::snprintf(Hex, sizeof Hex, "%02X=", Type);
    Named += std::string(Hex) + Name + " ";
  }
  EXPECT_EQ(Named,
            "01=FAT12 04=FAT16 05=DOSEXT 06=FAT16 07=NTFS 0B=FAT32 0C=FAT32x 0E=FAT16x 0F=EXTx 11=FAT12 "
            "14=FAT16 16=FAT16 17=NTFS 1B=FAT32 1C=FAT32x 86=FAT16 87=NTFS C1=FAT12 C4=FAT16 C7=NTFS "
            "E1=FAT12 E4=FAT16 ");
}

// The rows sit on both sides of each range's end: ATA positions 0 to 7, BIOS numbers 0 to 255 with
// hard disks from 0x80, and DOS drives 0 to 25. Beyond them, and for an image, the text is the
// unknown one.
TEST(DiskDeviceName, Interfaces) {
  const struct {
    int32_t Interface, Number;
    const char* Want;
  } kCases[] = {
      {diAta, 0, "Primary Master"},     {diAta, 1, "Primary Slave"},      {diAta, 2, "Secondary Master"},
      {diAta, 3, "Secondary Slave"},    {diAta, 4, "Tertiary Master"},    {diAta, 5, "Tertiary Slave"},
      {diAta, 6, "Quaternary Master"},  {diAta, 7, "Quaternary Slave"},   {diAta, 8, "Unknown Dev."},
      {diAta, -1, "Unknown Dev."},      {diBios, 0, "Floppy disk 0x00"},  {diBios, 0x7F, "Floppy disk 0x7F"},
      {diBios, 0x80, "Hard disk 0x80"}, {diBios, 0xFF, "Hard disk 0xFF"}, {diBios, 256, "Unknown Dev."},
      {diDos, 0, "Logical disk A:"},    {diDos, 25, "Logical disk Z:"},   {diDos, 26, "Unknown Dev."},
      {diImage, 0, "Unknown Dev."},
  };
  for (const auto& c : kCases) {
    // The call gets no length, so the buffer must have the size the header sets for device names.
    char Text[kDeviceNameSize];
    DiskDeviceName(c.Interface, c.Number, Text);
    EXPECT_STREQ(Text, c.Want) << c.Interface << " " << c.Number;
  }
}

// Codes from 0x400 carry a DOS error in the low byte: 0x413 is 0x400 + 19, the write-protect
// error. Gaps inside that range get the DOS text for unknown errors, while gaps elsewhere, such as
// 0x12 or 0x105, get the general one.
TEST(DiskErrorText, TableDosAndFlags) {
  const struct {
    uint32_t Code;
    const char* Want;
  } kCases[] = {
      {0x00, "no error on last operation"},
      {0x10, "bad CRC: invalid CRC when data checked."},
      {0x80, "time out. drive did not respond"},
      {0xAA, "drive not ready"},
      {0x100, "Invalid sector number"},
      {0x104, "Data not match"},
      {0x413, "Attempted write on write-protected disk"},
      {0x405, "File access denied"},
      {0x425, "Unknown DOS error"},  // 37
      {0x427, "DPMI DOS call failed"},
      {0x428, "Unknown DOS error"},  // above 39
      {0x4FF, "Unknown DOS error"},
      {0x7F00, "Internal (programm) error"},
      {0x200, "DPMI error"},
      {0x12, "unknown disk error"},
      {0x7E, "unknown disk error"},
      {0x105, "unknown disk error"},
  };
  for (const auto& c : kCases) EXPECT_STREQ(DiskErrorText(TDiskError(c.Code)), c.Want) << std::hex << c.Code;
}

}  // namespace
