#!/usr/bin/env python3
"""Levels of a recorded wave file, for the recording run.

  wave_levels.py level <file> <from> <to>
      The loudest 50 ms of the stretch (seconds from the start of the file), as the RMS of the
      samples over all channels, full scale 1.0. A stretch past the end of the file fails.
  wave_levels.py envelope <file> <from> <to>
      One line per 50 ms of the stretch: "<seconds> <RMS>".
  wave_levels.py bursts <file> <from> <to> <quiet> <loud>
      The separate sounds of the stretch: runs of 50 ms above <quiet>, with silence between, whose
      loudest 50 ms are above <loud>. One line each: "<start seconds> <loudest RMS>".

PCM of 8, 16, 24 or 32 bits and 32-bit float are read. A recording whose writer was stopped before
it closed the file has no sizes in its header: the data then runs to the end of the file.
"""
import math
import struct
import sys

WINDOW = 0.05


class Wave:
    def __init__(self, path):
        with open(path, "rb") as f:
            data = f.read()
        if len(data) < 12 or data[0:4] != b"RIFF" or data[8:12] != b"WAVE":
            raise ValueError(path + " is not a wave file")
        pos = 12
        fmt = None
        samples = None
        while pos + 8 <= len(data):
            chunk, size = data[pos:pos + 4], struct.unpack("<I", data[pos + 4:pos + 8])[0]
            body = pos + 8
            if chunk == b"fmt ":
                fmt = data[body:body + size]
            elif chunk == b"data":
                end = len(data) if size in (0, 0xFFFFFFFF) or body + size > len(data) else body + size
                samples = data[body:end]
                break
            pos = body + size + (size & 1)
        if fmt is None or samples is None or len(fmt) < 16:
            raise ValueError(path + " has no format or no data")
        tag, self.channels, self.rate, _, align, self.bits = struct.unpack("<HHIIHH", fmt[:16])
        if tag == 0xFFFE and len(fmt) >= 26:
            tag = struct.unpack("<H", fmt[24:26])[0]
        if self.channels < 1 or self.rate < 1 or align < 1:
            raise ValueError(path + " has a broken format")
        self.float = tag == 3
        if not self.float and tag != 1:
            raise ValueError(path + " holds neither PCM nor float samples")
        self.width = self.bits // 8
        self.align = align
        self.frames = len(samples) // align
        self.samples = samples

    def seconds(self):
        return self.frames / self.rate

    def value(self, offset):
        raw = self.samples[offset:offset + self.width]
        if self.float:
            return struct.unpack("<f", raw)[0]
        if self.width == 1:
            return (raw[0] - 128) / 128.0
        if self.width == 2:
            return struct.unpack("<h", raw)[0] / 32768.0
        if self.width == 3:
            return int.from_bytes(raw, "little", signed=True) / 8388608.0
        return struct.unpack("<i", raw)[0] / 2147483648.0

    def rms(self, first, last):
        total = 0.0
        count = 0
        for frame in range(first, last):
            for channel in range(self.channels):
                v = self.value(frame * self.align + channel * self.width)
                total += v * v
                count += 1
        return math.sqrt(total / count) if count else 0.0

    def envelope(self, start, end):
        if start < 0 or end <= start or end > self.seconds():
            raise ValueError("the stretch %.2f-%.2f s is not inside the %.2f s of the file" % (start, end, self.seconds()))
        step = int(WINDOW * self.rate)
        frame = int(start * self.rate)
        last = int(end * self.rate)
        out = []
        while frame + step <= last:
            out.append((frame / self.rate, self.rms(frame, frame + step)))
            frame += step
        return out


def main(argv):
    if not ((len(argv) == 5 and argv[1] in ("level", "envelope")) or (len(argv) == 7 and argv[1] == "bursts")):
        print(__doc__)
        return 2
    try:
        wave = Wave(argv[2])
        windows = wave.envelope(float(argv[3]), float(argv[4]))
    except (OSError, ValueError, struct.error) as error:
        print("error: %s" % error)
        return 1
    if argv[1] == "bursts":
        quiet, loud = float(argv[5]), float(argv[6])
        burst = None
        for seconds, level in windows + [(None, 0.0)]:
            if level > quiet:
                burst = [seconds, level] if burst is None else [burst[0], max(burst[1], level)]
                continue
            if burst is not None and burst[1] > loud:
                print("%.2f %.6f" % (burst[0], burst[1]))
            burst = None
    elif argv[1] == "level":
        print("%.6f" % max((level for _, level in windows), default=0.0))
    else:
        for seconds, level in windows:
            print("%.2f %.6f" % (seconds, level))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
