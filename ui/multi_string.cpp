/*
 * Walks a multi-string by stepping over each item and its NUL, so a list without its closing empty
 * item would be read past its end.
 */
#include "ui/multi_string.h"

#include <cstring>

int32_t CountMultiString(const char* Text) {
  int32_t Count = 0;
  if (Text == nullptr) return 0;
  for (const char* Item = Text; *Item != 0; Item += std::strlen(Item) + 1) ++Count;
  return Count;
}

const char* GetMultiStringItem(const char* Text, int32_t N) {
  if (Text == nullptr || N < 0) return nullptr;
  const char* Item = Text;
  for (; *Item != 0 && N > 0; --N) Item += std::strlen(Item) + 1;
  return *Item != 0 ? Item : nullptr;
}
