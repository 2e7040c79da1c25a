// Positions of an object: object positions (unit, byte), object-relative sector positions
// and absolute disk positions, all through the object's byte stream.
#pragma once

#include <cstdint>

#include "editor/object_ref.h"

void ObjectPosToSectorPos(const TObjectRef& Ref, uint32_t Unit, uint32_t Byte, TObjectPos& SectorPos);
void SectorPosToObjectPos(const TObjectRef& Ref, TObjectPos SectorPos, uint32_t& Unit, uint32_t& Byte);
// The absolute disk position of an object-relative sector position; Number NoPosition when
// it lies outside the object or in a hole.
void ObjectToDiskSector(TObjectRef& Ref, TObjectPos SectorPos, TObjectPos& DiskPos);
