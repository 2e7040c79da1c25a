// A build without the recovery's destination dialog: the destination is never given.
#include "app/panels/recovery_dest.h"

TDialog* BuildRecoveryDestDialog(const char*, const char*, bool) { return nullptr; }
