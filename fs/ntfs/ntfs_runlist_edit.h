// Runlist editing for the write engine: appending a run, lengthening the last run and cutting
// the list at a VCN, always on the last extent of an attribute. Pairs are written with the
// narrowest fields their values need, each field directly behind the one before it.
#pragma once

#include <cstdint>

struct TAttrDesc;

// Record is the slot that holds an extent's record copy (a sized block); an edit may replace
// the copy by a larger one. Each gives 0, fseNotFound (a resident record, a name overlapping
// the runlist, a list that does not decode up to its last VCN) or fseNoMemory (the copy
// cannot grow). The record's length becomes a multiple of 8 that holds the list and its end
// marker.

// Adds a run of Length clusters at Lcn (-1: a run without clusters) behind the last one.
int32_t AppendRunPair(uint8_t*& Record, int32_t Lcn, int32_t Length);
// Lengthens the last run by Length clusters; a last run without clusters is refused.
int32_t ExtendLastRunPair(uint8_t*& Record, int32_t Length);
// Cuts the list so that Vcn is the first VCN it no longer maps; Kept becomes the pairs left.
int32_t TruncateRunPairs(uint8_t*& Record, int32_t Vcn, int32_t& Kept);

// The same on the last loaded extent of the attribute First, keeping its state (modified)
// and the run counts; false when the edit fails or no extent is loaded. TruncateAttrRuns
// takes a Vcn only inside the last extent.
bool AppendAttrRun(TAttrDesc* First, int32_t Lcn, int32_t Length);
bool ExtendAttrLastRun(TAttrDesc* First, int32_t Length);
bool TruncateAttrRuns(TAttrDesc* First, int32_t Vcn);
