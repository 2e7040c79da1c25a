// FILE and INDX records: the update-sequence check, and the walk over a FILE record's
// attribute records with the sanity checks every walk relies on. Records come from any disk:
// nothing here reads outside the bytes it is given.
#pragma once

#include <cstdint>

constexpr uint32_t NtfsFileSignature = 0x454C4946;  // "FILE"
constexpr uint32_t NtfsIndxSignature = 0x58444E49;  // "INDX"

// Checks the update sequence of a record of Size bytes whose sectors are Stride bytes (0:
// Size / sectors of the sequence) and puts the saved words back. False when the signature
// differs, the sequence does not fit the record, or a sector is torn; the sectors before the
// failing one are restored then.
bool CheckAndApplyFixups(uint32_t Stride, uint8_t* Buffer, uint32_t Signature, uint32_t Size);
// The same test without changing the buffer; Size is cut to the sectors the sequence covers.
bool CheckFixups(uint32_t Stride, const uint8_t* Buffer, uint32_t Signature, uint32_t& Size);

// Whether the attribute record at Attr, with Bytes bytes available there, is sound enough
// to be read.
bool IsValidAttrRecord(const uint8_t* Attr, uint32_t Bytes);
// The walk over a FILE record's attribute records: Cursor starts at the record and Bytes at
// its size. A nil result with Cursor still set is a damaged attribute record that the next
// call steps over; Cursor nil ends the walk.
const uint8_t* FirstAttrRecord(const uint8_t*& Cursor, uint32_t& Bytes);
const uint8_t* NextAttrRecord(const uint8_t*& Cursor, uint32_t& Bytes);

// UTF-16 names as stored (little-endian units at any address): -1, 0 or 1, unit by unit,
// the shorter name first on a tie.
int32_t CompareUtf16Names(const void* A, const void* B, uint32_t LengthA, uint32_t LengthB);
// A UTF-16 name against an 8-bit text (nil counts as empty).
int32_t CompareUtf16WithAscii(const void* Name, uint32_t Length, const char* Text);

// An attribute record of Type whose name equals Name (Length units; nil or 0: unnamed).
bool IsAttrOfType(const uint8_t* Attr, uint32_t Type, const void* Name, uint32_t Length);
bool IsStdInfoAttr(const uint8_t* Attr);
bool IsAttrListAttr(const uint8_t* Attr);
bool IsFileNameAttr(const uint8_t* Attr);
bool IsDataAttr(const uint8_t* Attr);
bool IsIndexRootI30(const uint8_t* Attr);
bool IsIndexAllocI30(const uint8_t* Attr);
