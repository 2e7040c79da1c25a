/*
 * Checks records before their fields are used, in two stages. The fixup functions share
 * UpdateSequence and come first, because until the saved words are back the last word of a sector
 * holds the check value instead of its data. The attribute walk then moves Cursor and Bytes
 * together, so that Bytes is what remains at Cursor, and Offered decides whether the caller gets
 * the record. The type tests do no bounds checks of their own: they need a record that passed
 * IsValidAttrRecord, or null.
 */
#include "fs/ntfs/ntfs_record.h"

#include "fs/ntfs/ntfs_bytes.h"

namespace {

// The update sequence of a record: offset, count and the stride it implies. False when the
// sequence cannot be that of a sound record: fewer than two words, an odd offset or one
// inside the header, saved words running past Size, or a stride that does not split Size.
bool UpdateSequence(const uint8_t* Buffer, uint32_t Signature, uint32_t Size, uint32_t& Stride, uint32_t& Offset,
                    uint32_t& Count) {
  if (Size < 8 || NtLoad32(Buffer) != Signature) return false;
  Offset = NtLoad16(Buffer + 4);
  Count = NtLoad16(Buffer + 6);
  // Count includes the check value, so it stands for Count - 1 sectors; below 2 the division that
  // follows would be by zero.
  if (Count < 2 || (Offset & 1) != 0 || Offset < 0x28 || Offset + 2 * Count > Size) return false;
  if (Stride == 0) Stride = Size / (Count - 1);
  // A shorter sector has no room for its last word, and Stride - 2 would wrap.
  return Stride >= 2;
}

}  // namespace

bool CheckAndApplyFixups(uint32_t Stride, uint8_t* Buffer, uint32_t Signature, uint32_t Size) {
  uint32_t Offset = 0, Count = 0;
  if (!UpdateSequence(Buffer, Signature, Size, Stride, Offset, Count)) return false;
  const uint32_t Sectors = Count - 1;
  // Also catches a derived stride that was rounded down: 1024 bytes with Count 4 give 341, and 341
  // x 3 is 1023.
  if (uint64_t{Stride} * Sectors != Size) return false;
  const uint32_t Check = NtLoad16(Buffer + Offset);
  for (uint32_t i = 0; i < Sectors; i++) {
    uint8_t* End = Buffer + i * Stride + Stride - 2;
    if (NtLoad16(End) != Check) return false;
    End[0] = Buffer[Offset + 2 + 2 * i];
    End[1] = Buffer[Offset + 3 + 2 * i];
  }
  return true;
}

bool CheckFixups(uint32_t Stride, const uint8_t* Buffer, uint32_t Signature, uint32_t& Size) {
  uint32_t Offset = 0, Count = 0;
  if (!UpdateSequence(Buffer, Signature, Size, Stride, Offset, Count)) return false;
  const uint64_t Covered = uint64_t{Stride} * (Count - 1);
  // The sequence itself must lie in the covered part, since that is all the caller keeps as Size.
  if (Covered > Size || Offset + 2 * Count > Covered) return false;
  const uint32_t Check = NtLoad16(Buffer + Offset);
  for (uint32_t i = 0; i < Count - 1; i++)
    if (NtLoad16(Buffer + i * Stride + Stride - 2) != Check) return false;
  Size = uint32_t(Covered);
  return true;
}

bool IsValidAttrRecord(const uint8_t* Attr, uint32_t Bytes) {
  if (Bytes <= 0x17 || NtLoad32(Attr) == 0xFFFFFFFF) return false;
  const uint32_t Length = NtLoad32(Attr + 4);
  if (Length <= 0x17 || Length > Bytes) return false;
  const bool NonResident = Attr[8] != 0;
  if (NonResident && Length < 0x40) return false;
  const uint32_t NameLength = Attr[9], NameOffset = NtLoad16(Attr + 0x0A);
  // Subtracting after the offset test cannot wrap, whereas a sum could: a value length of
  // 0xFFFFFFF0 at offset 0x18 would add up to 8 and seem to fit.
  if (NameLength > 0 && (NameOffset >= Length || 2 * NameLength > Length - NameOffset)) return false;
  if (!NonResident) {
    const uint32_t ValueLength = NtLoad32(Attr + 0x10), ValueOffset = NtLoad16(Attr + 0x14);
    return ValueLength == 0 || (ValueOffset < Length && ValueLength <= Length - ValueOffset);
  }
  if (NtLoad16(Attr + 0x22) != 0 && Length < 0x48) return false;
  // The runlist offset is tested only when these fields say that there is something to map, so an
  // empty attribute passes with any offset.
  const bool HasRuns = NtLoad64(Attr + 0x18) != -1 && (NtLoad64(Attr + 0x28) != 0 || NtLoad64(Attr + 0x30) != 0);
  return !HasRuns || NtLoad16(Attr + 0x20) < Length;
}

namespace {

// The attribute record at Cursor is returned by a walk when it passes these tests.
const uint8_t* Offered(const uint8_t* Cursor, uint32_t Bytes, bool WholeWords) {
  // The type word is read before Bytes is tested; both callers leave at least four bytes at
  // Cursor.
  if (NtLoad32(Cursor) == 0xFFFFFFFF || Bytes <= 0x17) return nullptr;
  const uint32_t Length = NtLoad32(Cursor + 4);
  // A first record whose length is no multiple of 4 is refused. A later one is still returned, and
  // the following NextAttrRecord ends the walk.
  if ((WholeWords && Length % 4 != 0) || Length <= 7 || Length > Bytes) return nullptr;
  return IsValidAttrRecord(Cursor, Bytes) ? Cursor : nullptr;
}

}  // namespace

const uint8_t* FirstAttrRecord(const uint8_t*& Cursor, uint32_t& Bytes) {
  // A record too short for the offset field gets Offset = Bytes, which the next test rejects.
  // Bytes < 4 comes first there so that Bytes - 4 cannot wrap.
  const uint32_t Offset = Bytes >= 0x18 ? NtLoad16(Cursor + 0x14) : Bytes;
  if (Bytes < 4 || Offset >= Bytes - 4) {
    Cursor = nullptr;
    return nullptr;
  }
  Cursor += Offset;
  Bytes -= Offset;
  return Offered(Cursor, Bytes, true);
}

const uint8_t* NextAttrRecord(const uint8_t*& Cursor, uint32_t& Bytes) {
  if (Cursor == nullptr) return nullptr;
  const uint32_t Length = Bytes >= 8 ? NtLoad32(Cursor + 4) : 0;
  if (Bytes < 8 || NtLoad32(Cursor) == 0xFFFFFFFF || Length % 4 != 0 || Length <= 7 || Length > Bytes - 4) {
    Cursor = nullptr;
    return nullptr;
  }
  Cursor += Length;
  Bytes -= Length;
  // At the end marker this gives null with Cursor still set; the call after that clears Cursor.
  // Loops must therefore test Cursor and not the result.
  return Offered(Cursor, Bytes, false);
}

int32_t CompareUtf16Names(const void* A, const void* B, uint32_t LengthA, uint32_t LengthB) {
  const auto* a = static_cast<const uint8_t*>(A);
  const auto* b = static_cast<const uint8_t*>(B);
  const uint32_t Common = LengthA < LengthB ? LengthA : LengthB;
  for (uint32_t i = 0; i < Common; i++) {
    const uint32_t x = NtLoad16(a + 2 * i), y = NtLoad16(b + 2 * i);
    if (x != y) return x < y ? -1 : 1;
  }
  return LengthA == LengthB ? 0 : LengthA < LengthB ? -1 : 1;
}

int32_t CompareUtf16WithAscii(const void* Name, uint32_t Length, const char* Text) {
  const auto* n = static_cast<const uint8_t*>(Name);
  const bool Empty = Text == nullptr || Text[0] == 0;
  if (Length == 0) return Empty ? 0 : -1;
  if (Text == nullptr) return 1;
  // A NUL in Text ends the loop in either case, equal if Name has one too and else with Name
  // greater, so nothing past the text's end is read.
  for (uint32_t i = 0; i < Length; i++) {
    const uint32_t u = NtLoad16(n + 2 * i), c = uint8_t(Text[i]);
    if (u == 0 && c == 0) return 0;
    if (c == 0 || c < u) return 1;
    if (u < c) return -1;
  }
  return 0;
}

// Null is accepted, so the result of a walk can be passed on untested.
bool IsAttrOfType(const uint8_t* Attr, uint32_t Type, const void* Name, uint32_t Length) {
  if (Attr == nullptr || NtLoad32(Attr) != Type) return false;
  const uint32_t Own = Attr[9];
  if (Name == nullptr || Length == 0) return Own == 0;
  return CompareUtf16Names(Attr + NtLoad16(Attr + 0x0A), Name, Own, Length) == 0;
}

namespace {

const uint8_t I30[8] = {'$', 0, 'I', 0, '3', 0, '0', 0};

bool IsResidentWithValue(const uint8_t* Attr, uint32_t Least) { return Attr[8] == 0 && NtLoad32(Attr + 0x10) >= Least; }

}  // namespace

bool IsStdInfoAttr(const uint8_t* Attr) { return IsAttrOfType(Attr, 0x10, nullptr, 0) && Attr[8] == 0; }
bool IsAttrListAttr(const uint8_t* Attr) { return IsAttrOfType(Attr, 0x20, nullptr, 0); }
// The name's characters start at 0x42 of the value, so 0x44 asks for at least one.
bool IsFileNameAttr(const uint8_t* Attr) {
  return IsAttrOfType(Attr, 0x30, nullptr, 0) && IsResidentWithValue(Attr, 0x44);
}
bool IsDataAttr(const uint8_t* Attr) { return IsAttrOfType(Attr, 0x80, nullptr, 0); }
bool IsIndexRootI30(const uint8_t* Attr) { return IsAttrOfType(Attr, 0x90, I30, 4) && IsResidentWithValue(Attr, 0x30); }
bool IsIndexAllocI30(const uint8_t* Attr) { return IsAttrOfType(Attr, 0xA0, I30, 4); }
