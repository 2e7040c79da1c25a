// The output names of a recovery over arbitrary names from a disk, and the counter line of a
// rename batch over arbitrary bytes: the input up to its first NUL is a name, the rest a
// batch's tail. A name judged safe never leads out of its folder, a numbered name is always
// 8 digits with a clean extension, and nothing reads past what it was given.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "app/recovery/recovery_names.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  const uint8_t* Nul = static_cast<const uint8_t*>(std::memchr(Data, 0, Size));
  const size_t NameLength = Nul == nullptr ? Size : size_t(Nul - Data);
  const std::string Name(reinterpret_cast<const char*>(Data), NameLength < 259 ? NameLength : 259);
  if (IsSafeOutputName(Name.c_str())) {
    if (Name.find_first_of("\\/:") != std::string::npos || Name.find_first_not_of(". ") == std::string::npos)
      std::abort();
  }
  if (IsBatchSafeName(Name.c_str()) && Name.find_first_of("%&|<>^\"\r\n") != std::string::npos) std::abort();
  char Numbered[NumberedNameMax + 1];
  MakeNumberedName(int32_t(Size), Name.c_str(), Numbered);
  const size_t n = std::strlen(Numbered);
  if (n < 8 || n > size_t(NumberedNameMax) || !IsSafeOutputName(Numbered)) std::abort();
  char Part[64];
  MakePartName(Name.c_str(), 7, Part, 63);
  char Hex[2 * 259 + 1];
  HexName(Name.c_str(), Hex, 2 * 259);
  if (Nul != nullptr) {
    const size_t Rest = Size - NameLength - 1;
    std::string Tail(reinterpret_cast<const char*>(Nul + 1), Rest < 600 ? Rest : 600);
    int32_t Last = -1;
    if (ScanBatchCounter(Tail.data(), uint32_t(Tail.size()), Last) && (Last < 0 || Last > 99999999)) std::abort();
  }
  return 0;
}
