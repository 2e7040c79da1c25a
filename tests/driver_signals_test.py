#!/usr/bin/env python3
"""The test drivers end on SIGTERM, SIGINT and SIGHUP wherever they are (killed by the signal, or
exiting with 128 + its number): each probe blocked in a write to a full pipe, the viewer on a
terminal, which it leaves as it found it:

    driver_signals_test.py DISKPROBE FSPROBE PARTPROBE VIEWERHOST
"""
import fcntl
import os
import pty
import select
import shutil
import signal
import struct
import subprocess
import sys
import tempfile
import termios
import time

SIGNALS = (signal.SIGTERM, signal.SIGINT, signal.SIGHUP)
F_SETPIPE_SZ = 1031
LEAVE_ALTERNATE_SCREEN = b"\x1b[?1049l"


def build_fat(path):
    """A FAT12 volume whose one file, BIG.BIN, reads 1 MiB from cluster 2 on."""
    bps, clusters, fats, spf, root_entries = 512, 4000, 2, 12, 16
    data_start = 1 + fats * spf + root_entries * 32 // bps
    image = bytearray((data_start + clusters) * bps)
    struct.pack_into("<3s8sHBHBHHBHHHII", image, 0, b"\xeb\x3c\x90", b"MSWIN4.1", bps, 1, 1, fats,
                     root_entries, len(image) // bps, 0xF8, spf, 63, 255, 0, 0)
    image[510:512] = b"\x55\xaa"
    for copy in range(fats):
        image[(1 + copy * spf) * bps:(1 + copy * spf) * bps + 6] = b"\xf8\xff\xff\xff\x0f\x00"
    root = (1 + fats * spf) * bps
    image[root:root + 32] = b"BIG     BIN" + struct.pack("<B14xHI", 0x20, 2, 1 << 20)
    with open(path, "wb") as f:
        f.write(image)


def build_disk(path):
    """A disk of 50 logical partitions: more lines than a small pipe holds."""
    with open(path, "wb") as f:
        f.truncate(256 << 20)
    table = "label: dos\nstart=2048, type=5\n" + "size=2048, type=83\n" * 50
    subprocess.run(["sfdisk", "-q", path], input=table.encode(), check=True)


def blocked_writer(args, sig):
    """Starts args with standard output into a pipe of one page that nobody reads, lets it fill
    the pipe, sends sig: what is wrong, or None."""
    read_end, write_end = os.pipe()
    fcntl.fcntl(write_end, F_SETPIPE_SZ, 4096)
    child = subprocess.Popen(args, stdout=write_end, stderr=subprocess.DEVNULL)
    os.close(write_end)
    try:
        time.sleep(1)
        if child.poll() is not None:
            return "ended before the signal (exit %d)" % child.returncode
        child.send_signal(sig)
        try:
            child.wait(timeout=10)
        except subprocess.TimeoutExpired:
            child.kill()
            child.wait()
            return "still running 10 s after the signal"
        if child.returncode not in (-sig, 128 + sig):
            return "exit %d, not the signal's" % child.returncode
        return None
    finally:
        os.close(read_end)


def read_until(fd, want, seconds):
    got = b""
    end = time.monotonic() + seconds
    while want not in got and time.monotonic() < end:
        ready, _, _ = select.select([fd], [], [], 0.1)
        if ready:
            try:
                piece = os.read(fd, 65536)
            except OSError:  # the terminal's other side closed
                break
            if not piece:
                break
            got += piece
    return got


def viewer_on_terminal(args, sig):
    """Starts the viewer on a terminal, sends sig once it has drawn: what is wrong, or None."""
    pid, master = pty.fork()
    if pid == 0:
        os.execv(args[0], args)
    try:
        fcntl.ioctl(master, termios.TIOCSWINSZ, struct.pack("HHHH", 25, 80, 0, 0))
        drawn = read_until(master, b"Sector", 20)
        if b"Sector" not in drawn:
            return "no screen: %r" % drawn[-200:]
        time.sleep(0.3)  # idle, waiting for a key
        os.kill(pid, sig)
        rest = read_until(master, LEAVE_ALTERNATE_SCREEN, 10)
        end = time.monotonic() + 10
        while time.monotonic() < end:
            done, status = os.waitpid(pid, os.WNOHANG)
            if done:
                break
            time.sleep(0.05)
        else:
            return "still running 10 s after the signal"
        pid = 0
        if os.waitstatus_to_exitcode(status) not in (-sig, 128 + sig):
            return "status %#x, not the signal's" % status
        if LEAVE_ALTERNATE_SCREEN not in rest:
            return "the terminal was not restored: %r" % rest[-200:]
        if termios.tcgetattr(master)[3] & (termios.ICANON | termios.ECHO) != termios.ICANON | termios.ECHO:
            return "the terminal was left raw"
        return None
    finally:
        if pid:
            os.kill(pid, signal.SIGKILL)
            os.waitpid(pid, 0)
        os.close(master)


def main(argv):
    if len(argv) != 5:
        print(__doc__.strip(), file=sys.stderr)
        return 2
    diskprobe, fsprobe, partprobe, viewerhost = argv[1:]
    if shutil.which("sfdisk") is None:
        print("sfdisk is not installed")
        return 77
    failures = []
    with tempfile.TemporaryDirectory() as scratch:
        fat, disk = os.path.join(scratch, "fat.img"), os.path.join(scratch, "disk.img")
        build_fat(fat)
        build_disk(disk)
        cases = [
            ("diskprobe read", blocked_writer, [diskprobe, "read", disk, "0", "4096"]),
            ("fsprobe cat", blocked_writer, [fsprobe, "cat", fat, "0", "BIG.BIN"]),
            ("partprobe", blocked_writer, [partprobe, disk]),
            ("viewerhost", viewer_on_terminal, [viewerhost, disk]),
        ]
        for name, how, args in cases:
            for sig in SIGNALS:
                wrong = how(args, sig)
                if wrong:
                    failures.append("%s, %s: %s" % (name, signal.Signals(sig).name, wrong))
    for text in failures:
        print(text, file=sys.stderr)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
