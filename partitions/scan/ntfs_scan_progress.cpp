/*
 * Turns the scan's counters into progress messages: each function fills a TFormatArgs and hands it
 * with its message text to Reports.Progress. The start and folder checks share Report, which shows
 * a percentage, while the fragment messages pass plain counts.
 */
#include "partitions/scan/ntfs_scan_progress.h"

#include "platform/text/format_args.h"
#include "platform/text/messages.h"

namespace {

constexpr int MsgCheckingStart = 400;
constexpr int MsgReadingFragment = 401;
constexpr int MsgFragmentNotFound = 402;
constexpr int MsgCheckingFolders = 403;

void Report(TEngineReports& Reports, int Message, int32_t Index, uint32_t Done, uint32_t Count) {
  TFormatArgs Args;
  Args.AddLong(uint32_t(Index));
  // Multiplied in 64 bits so large counts don't overflow; 3 of 8 gives 37, and a Count of 0 shows
  // 100.
  Args.AddLong(Count != 0 ? uint32_t(uint64_t(Done) * 100 / Count) : 100);
  Reports.Progress(Msg(Message), &Args);
}

}  // namespace

void ReportStartCheck(TEngineReports& Reports, int32_t Index, uint32_t Done, uint32_t Count) {
  Report(Reports, MsgCheckingStart, Index, Done, Count);
}

void ReportFolderCheck(TEngineReports& Reports, int32_t Index, uint32_t Done, uint32_t Count) {
  Report(Reports, MsgCheckingFolders, Index, Done, Count);
}

void ReportFragmentRead(TEngineReports& Reports, int32_t Fragments, uint32_t Records) {
  TFormatArgs Args;
  Args.AddLong(uint32_t(Fragments));
  Args.AddLong(Records);
  Reports.Progress(Msg(MsgReadingFragment), &Args);
}

void ReportFragmentNotFound(TEngineReports& Reports, uint64_t Left) {
  TFormatArgs Args;
  // The argument holds 32 bits, so larger distances show as the maximum.
  Args.AddLong(Left > 0xFFFFFFFFu ? 0xFFFFFFFFu : uint32_t(Left));
  Reports.Progress(Msg(MsgFragmentNotFound), &Args);
}
