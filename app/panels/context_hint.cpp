/*
 * Builds a hint by appending up to three message texts to the caller's buffer: the back prefix,
 * the context's own text from a table, and the recovery suffix. Append keeps the running length
 * and the closing NUL, so the pieces can follow each other without further checks.
 */
#include "app/panels/context_hint.h"

#include <cstring>

#include "platform/text/messages.h"

namespace {

constexpr int MsgBack = 345;
constexpr int MsgRecovery = 374;

struct THintText {
  uint16_t Context;
  int16_t Message;
};

// The files panels, the object views and the main window's own states.
constexpr THintText HintTexts[] = {
    {0x111, 346}, {0x112, 347}, {0x121, 349}, {0x122, 349}, {0x131, 350}, {0x132, 350}, {0x134, 350}, {0x133, 352},
    {0x135, 352}, {0x141, 353}, {0x142, 354}, {0x150, 355}, {0x151, 356}, {0x152, 357}, {0x153, 358}, {0x154, 359},
    {0x155, 360}, {0x156, 361}, {0x161, 346}, {0x162, 347}, {0x163, 348}, {0x164, 362}, {0x180, 378}, {0x190, 363},
    {0x191, 364}, {0x192, 365}, {0x193, 366}, {0x194, 367}, {0x195, 368}, {0x196, 369}, {0x197, 370}, {0x198, 371},
    {0x199, 372}, {0x19A, 373}, {0x19B, 33},  {0x19C, 36},  {0x19D, 35},  {0x19E, 34},
};

const char* ContextText(uint16_t Context) {
  for (const THintText& Hint : HintTexts)
    if (Hint.Context == Context) return Msg(Hint.Message);
  return "";
}

void Append(char* Buffer, int32_t Capacity, int32_t& Length, const char* Text) {
  // One byte stays reserved for the NUL: capacity 20 with 13 characters written leaves room for 6.
  // In a full buffer Room is 0 and later pieces add nothing.
  const size_t Room = size_t(Capacity - 1 - Length);
  const size_t Size = strnlen(Text, Room);
  std::memcpy(Buffer + Length, Text, Size);
  Length += int32_t(Size);
  Buffer[Length] = 0;
}

}  // namespace

int32_t GetContextHint(uint16_t Context, char* Buffer, int32_t Capacity) {
  // Checked before the first write, since a capacity of 0 has no room even for the NUL.
  if (Buffer == nullptr || Capacity <= 0) return 0;
  int32_t Length = 0;
  Buffer[0] = 0;
  if ((Context & HintBackBit) != 0) Append(Buffer, Capacity, Length, Msg(MsgBack));
  Append(Buffer, Capacity, Length, ContextText(uint16_t(Context & HintTextMask)));
  if ((Context & HintRecoveryBit) != 0) Append(Buffer, Capacity, Length, Msg(MsgRecovery));
  return Length;
}
