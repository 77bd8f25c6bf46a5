#!/usr/bin/env bash
# What the measuring scripts read of a running game program, sourced by them: the log it holds,
# its tick counter and its resident size.

# The log the game holds open: <pid>.
held_log() {
  local fd target
  for fd in /proc/"$1"/fd/*; do
    target="$(readlink "$fd" 2>/dev/null)" || continue
    case "$target" in */game-*.log) echo "$target"; return 0 ;; esac
  done
  return 1
}
# The address of the game's tick counter (g_uCurrentTick) in its memory: <pid> <program>. Reading
# it needs the same login and the program's symbols.
tick_address() {
  python3 - "$1" "$2" <<'PY'
import subprocess, sys
pid, exe = sys.argv[1], sys.argv[2]
symbol = next(l.split()[0] for l in subprocess.run(["nm", exe], capture_output=True, text=True).stdout.splitlines()
              if l.endswith(" g_uCurrentTick"))
for line in open(f"/proc/{pid}/maps"):
    fields = line.split()
    if len(fields) >= 6 and fields[5] == exe and int(fields[2], 16) == 0:
        print(int(fields[0].split("-")[0], 16) + int(symbol, 16))
        break
PY
}
ticks() {  # <pid> <address>
  python3 -c "import sys; m = open('/proc/' + sys.argv[1] + '/mem', 'rb'); m.seek(int(sys.argv[2])); print(int.from_bytes(m.read(4), 'little'))" "$1" "$2"
}
# The resident MB: <pid>.
rss() { awk '/VmRSS/ { print int($2 / 1024) }' /proc/"$1"/status; }
# The longest time, in ms, the tick counter stood still (the longest tick, or the longest frame
# of ticks caught up after it) over <seconds>: <pid> <address> <seconds>. Read every 5 ms.
longest_tick() {
  python3 - "$1" "$2" "$3" <<'PY'
import sys, time
pid, address, seconds = sys.argv[1], int(sys.argv[2]), float(sys.argv[3])
memory = open(f"/proc/{pid}/mem", "rb", buffering=0)
def read():
    memory.seek(address)
    return int.from_bytes(memory.read(4), "little")
last, since, longest = read(), time.monotonic(), 0.0
end = since + seconds
while time.monotonic() < end:
    time.sleep(0.005)
    try:
        now = read()
    except OSError:
        break
    at = time.monotonic()
    if now != last:
        longest = max(longest, at - since)
        last, since = now, at
longest = max(longest, time.monotonic() - since)
print(f"{longest * 1000:.0f}")
PY
}
