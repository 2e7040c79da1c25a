// Multi-strings: lists of NUL-terminated items ended by an empty item ("One\0Two\0\0"), as
// choice groups and combo boxes take their items.
#pragma once

#include <cstdint>

// Items before the empty one; 0 for nullptr.
int32_t CountMultiString(const char* Text);
// Item N counted from 0; nullptr when the list is nullptr or has no item N.
const char* GetMultiStringItem(const char* Text, int32_t N);
