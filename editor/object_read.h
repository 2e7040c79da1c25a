// The two readers through which all object data is read.
#pragma once

#include <cstdint>

#include "editor/object_ref.h"

// Count bytes of the object's byte stream from an object-relative sector position into
// Buffer; Transferred gets the bytes moved. 0 or an fse code. A nil Buffer only works out
// how many bytes are there (sector ranges).
int32_t ReadObjectSectors(TObjectRef& Ref, TObjectPos SectorPos, uint32_t Count, uint8_t* Buffer,
                          uint32_t& Transferred);
// One unit for the editor into Buffer (Size bytes); First and End bound the bytes of the
// unit that belong to the object's value.
int32_t ReadObjectUnit(TObjectRef& Ref, uint32_t Unit, uint8_t* Buffer, uint32_t Size, uint32_t& First, uint32_t& End);
