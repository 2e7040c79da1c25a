/*
 * Holds the chosen number base and applies it to message formats and value inputs.
 */
#include "editor/number_base.h"

#include "ui/value_input.h"

bool DecimalSectorNumbers = true;

void BaseFormat(char* Into, const char* Format) {
  int32_t I = 0;
  for (; Format[I] != 0 && I < BaseFormatMax; ++I) Into[I] = Format[I];
  Into[I] = 0;
  if (DecimalSectorNumbers) return;
  // "%ld" becomes "%lx", while "%d" without a size letter stays.
  for (int32_t J = 1; J < I; ++J) {
    if (Into[J] == 'd' && (Into[J - 1] == 'l' || Into[J - 1] == 'h' || Into[J - 1] == 'I')) Into[J] = 'x';
  }
}

const char* ValueFormatForBase(uint8_t Size) {
  const bool Dec = DecimalSectorNumbers;
  if (Size == 2) return Dec ? "%hu" : "%hx";
  if (Size == 8) return Dec ? "%Iu" : "%Ix";
  return Dec ? "%lu" : "%lx";
}

void ApplyBaseToInput(TValueInput& Input) {
  uint64_t Value = 0;
  Input.GetData(&Value);
  // Saved before the format changes, because the text was parsed with the old one.
  const bool Parsed = Input.ValueValid;
  Input.Format = ValueFormatForBase(Input.ValueSize);
  if (Parsed) Input.SetData(&Value);
  Input.Redraw();
}
