// diskprobe's commands over the editor's routines (search, find).
#pragma once

#include <string>
#include <vector>

struct TDisk;

bool IsEditorProbeCommand(const std::string& Command);
// diskprobe search IMAGE TEXT [--hex] [--case] [--unicode] [--offset N] [--from SECTOR]: one
// line "SECTOR<TAB>OFFSET" per hit, as Search and Search again step.
int SearchDisk(TDisk& Disk, const std::vector<char*>& Args);
// diskprobe find IMAGE KIND [FIRST LAST]: one sector number per line where the search stops.
int FindSectors(TDisk& Disk, const std::vector<char*>& Args);
// diskprobe copy IMAGE FIRST COUNT DEST (a host file) | copy IMAGE FIRST COUNT --to IMAGE2
// START: the sectors copied as Write object copies them.
int CopySectors(TDisk& Disk, const std::vector<char*>& Args);
