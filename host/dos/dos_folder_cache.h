#pragma once

#include <cstdint>
#include <string>

#include "host/dos/dos_folder.h"

namespace host {

// The views of the host folders DOS looks into, each listed once and kept until the folder
// changes: a lookup in a folder of many thousand names costs a hash lookup, not a listing.
//
// Changes are seen through an inotify watch on each kept folder, which reports every name made,
// removed or renamed there, by this DOS or from outside, and the view follows them name by name.
// Where no watch can be had, a view is trusted only while the folder's inode, change time and
// write time stay as they were and those times lie clearly before the listing, so that a change
// within the clock's granularity cannot hide; otherwise the folder is listed again.

// The view of HostFolder, or nullptr with the errno in Error. The pointer holds until the
// next call of these routines.
TFolderView* FolderView(const std::string& hostFolder, int& error);

// The view of HostFolder when it is kept with a watch, so that it holds every name the folder
// holds; nullptr otherwise. It never lists the folder.
TFolderView* FollowedFolderView(const std::string& hostFolder);

// This DOS made, removed or renamed an entry of HostFolder.
void NoteFolderChange(const std::string& hostFolder);

// Forgets every view (InstallDos).
void ResetFolderViews();

// For tests: how many times a folder was listed, and whether watches are used (without them,
// only the times and the inode guard a view).
uint64_t FolderListings();
void UseFolderWatches(bool use);

}  // namespace host
