#pragma once

namespace host {

// The CD-ROM extension driver (int 2Fh AH=15h) over the machine's CD drives: each gets the
// first DOS letter from D: on that no DOS drive has, in their order. Served: 1500h (drives and
// first letter), 150Bh drive check (BX = ADADh; AX not 0 for a CD letter), 1505h read volume
// descriptor, 1508h absolute read, 1510h device request with IOCTL input 08h (volume size),
// 0Ah (disc information) and 0Bh (track information). Device errors go into the request's
// status word (bit 15 and the error code); a letter that is no CD drive gets CF with 15.
void InstallCdDriver();

// The CD drive of DOS drive Drive (0 = A:), -1 when it is none.
int CdDriveOfLetter(int drive);

}  // namespace host
