#include "partitions/partition_links.h"

namespace {

TPartitionLinks NoLinks;
TPartitionLinks* Installed = nullptr;

}  // namespace

TPartitionLinks& PartitionLinks() { return Installed != nullptr ? *Installed : NoLinks; }

TPartitionLinks* SetPartitionLinks(TPartitionLinks* Links) {
  TPartitionLinks* Previous = Installed;
  Installed = Links;
  return Previous;
}
