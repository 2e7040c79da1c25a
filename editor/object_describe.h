// The one-line description of an object: the editor window's title.
#pragma once

#include <cstdint>

#include "editor/object_ref.h"

// At most Max characters and a NUL into Text; returns the address of the NUL.
char* DescribeObject(const TObjectRef& Ref, char* Text, int32_t Max);
