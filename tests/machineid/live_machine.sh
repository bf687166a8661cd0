#!/usr/bin/env bash
# The identifier sources on the machine that runs the tests, read by the
# program and compared with what the system shows by other means: the
# disk's serial and model in sysfs and lsblk, the adapters in `ip link`,
# the processor signature in /proc/cpuinfo. A source the machine lacks is
# reported with the program's reason. Then the machine code must be the
# same over 1000 runs (RUNS, the third argument), pinned to each
# processor, and with and without root.
set -uo pipefail
machinecode=$1
decode=$2
runs=${3:-1000}
# This machine can be restored from a snapshot while it runs, and its disk
# serial then changes: codes made before and after differ for that reason
# alone. Where the serials changed during a failing run, it is run again,
# once.
disk_serials() { cat /sys/block/*/serial 2>/dev/null; }
serials_at_start=$(disk_serials)
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
note() { echo "  $*"; }

json=$("$machinecode" --json)
field() {  # field KEY NAME: a source's field from the JSON
  printf '%s\n' "$json" | grep "\"key\": \"$1\"" | sed -n "s/.*\"$2\": \"\([^\"]*\)\".*/\1/p"
}
top() { printf '%s\n' "$json" | sed -n "s/^  \"$1\": \"\([^\"]*\)\".*/\1/p"; }
trim() { local s=$1; s=${s#"${s%%[![:space:]]*}"}; printf '%s' "${s%"${s##*[![:space:]]}"}"; }
for key in S M U A P; do
  value=$(field "$key" value)
  if [[ -n "$value" ]]; then note "$key = '$value'"; else note "$key is empty: $(field "$key" empty_because)"; fi
done

# The disk: the one that holds "/", seen through sysfs directly.
root_source=$(findmnt -n -o SOURCE / 2>/dev/null || true)
disk=""
if [[ "$root_source" == /dev/* ]]; then
  name=$(basename "$root_source")
  parent=$(lsblk -no PKNAME "$root_source" 2>/dev/null | head -n1)
  disk=${parent:-$name}
fi
if [[ -z "$disk" || ! -e /sys/block/$disk/device ]]; then
  note "no physical root disk seen by the system ($root_source); drive sources not compared"
else
  case "$disk" in
    vd*)
      [[ "$(field U value)" == "$(cat /sys/block/$disk/serial)" ]] ||
        fail "U '$(field U value)' is not $disk's serial '$(cat /sys/block/$disk/serial)'"
      [[ -z "$(field S value)$(field M value)" ]] || fail "a virtio disk gave S or M"
      ;;
    nvme*)
      [[ "$(trim "$(field S value)")" == "$(trim "$(cat /sys/block/$disk/device/serial)")" ]] ||
        fail "S differs from $disk's serial"
      [[ "$(trim "$(field M value)")" == "$(trim "$(cat /sys/block/$disk/device/model)")" ]] ||
        fail "M differs from $disk's model"
      ;;
    sd*)
      serial=$(lsblk -dno SERIAL "/dev/$disk" 2>/dev/null)
      if [[ -n "$serial" ]]; then
        [[ "$(trim "$(field S value)")" == "$(trim "$serial")" ||
           "$(trim "$(field U value)")" == "$(trim "$serial")" ]] ||
          fail "neither S nor U is $disk's serial '$serial'"
      else
        note "lsblk shows no serial for $disk; not compared"
      fi
      ;;
    *) note "root disk $disk of a kind without a serial to compare" ;;
  esac
fi

# The adapter: an address that `ip link` shows for a device-backed interface.
adapter=$(field A value)
physical=()
for dir in /sys/class/net/*; do
  [[ -e "$dir/device" && "$(cat "$dir/type")" == 1 ]] || continue
  mac=$(ip -o link show "$(basename "$dir")" | sed -n 's/.*link\/ether \([0-9a-f:]*\).*/\1/p')
  [[ -n "$mac" ]] && physical+=("$(printf '%s' "$mac" | tr -d ':' | tr 'a-f' 'A-F')")
done
if [[ ${#physical[@]} -eq 0 ]]; then
  [[ -z "$adapter" ]] || fail "A '$adapter' without any device-backed adapter"
  note "no device-backed network adapter on this machine"
elif [[ -n "$adapter" && " ${physical[*]} " != *" $adapter "* ]]; then
  fail "A '$adapter' is none of the device-backed adapters ${physical[*]}"
fi

# The processor: EAX's signature and EBX's CLFLUSH size from /proc/cpuinfo.
# EBX's top byte (the initial APIC ID) is not stable everywhere: not compared.
processor=$(field P value)
if grep -q '^cpu family' /proc/cpuinfo; then
  family=$(sed -n 's/^cpu family[[:space:]]*: //p' /proc/cpuinfo | head -n1)
  model=$(sed -n 's/^model[[:space:]]*: //p' /proc/cpuinfo | head -n1)
  stepping=$(sed -n 's/^stepping[[:space:]]*: //p' /proc/cpuinfo | head -n1)
  base_family=$family ext_family=0
  ((family >= 15)) && base_family=15 ext_family=$((family - 15))
  eax=$(( ext_family << 20 | (model >> 4) << 16 | base_family << 8 | (model & 15) << 4 | stepping ))
  expected=$(printf '%08X' "$eax")
  [[ "${processor:0:8}" == ?"${expected:1}" ]] || fail "EAX ${processor:0:8} is not cpuinfo's $expected"
  clflush=$(sed -n 's/^clflush size[[:space:]]*: //p' /proc/cpuinfo | head -n1)
  if [[ -n "$clflush" ]]; then
    [[ "${processor:12:2}" == "$(printf '%02X' $((clflush / 8)))" ]] ||
      fail "EBX ${processor:8:8} does not give cpuinfo's clflush size $clflush"
  fi
else
  [[ -z "$processor" ]] || fail "P '$processor' on a processor without CPUID"
  note "no x86 processor: P is empty by design"
fi

# The code carries the identifier the explanation says is used.
code=$("$machinecode" --yes --name "live test" </dev/null)
identifier=$(top identifier)
[[ "$("$decode" "$code" | sed -n 's/^identifier: //p')" == "$identifier" ]] ||
  fail "the code does not decode to the identifier '$identifier'"

# The same code on every run: RUNS runs, each pinned to the next of the
# processors this test may use (taskset or a cpuset may leave it a few),
# give one code. A run on each processor at a time, since a sanitizer's
# build takes a fifth of a second to start.
allowed=$(sed -n 's/^Cpus_allowed_list:[[:space:]]*//p' /proc/self/status)
processors=()
for part in ${allowed//,/ }; do
  processors+=($(seq "${part%-*}" "${part#*-}"))
done
runs_on() {  # runs_on INDEX: the runs whose number gives that processor
  local run
  for ((run = $1 + 1; run <= runs; run += ${#processors[@]})); do
    taskset -c "${processors[$1]}" "$machinecode" --yes --name "live test" </dev/null
  done
}
distinct=$(for ((index = 0; index < ${#processors[@]}; index++)); do
             runs_on "$index" &
           done | sort -u)
[[ "$distinct" == "$code" ]] || fail "$runs runs gave $(wc -l <<<"$distinct") codes: $distinct"
note "$runs runs on processors $allowed: one code"
if [[ $(id -u) -eq 0 ]] && command -v setpriv >/dev/null; then
  copy=$(mktemp -d)
  cp "$machinecode" "$copy/"
  chmod 755 "$copy" "$copy/$(basename "$machinecode")"
  unprivileged=$(setpriv --reuid=65534 --regid=65534 --clear-groups \
                 "$copy/$(basename "$machinecode")" --yes --name "live test" </dev/null 2>&1)
  rc=$?
  rm -rf "$copy"
  if [[ $rc -eq 5 ]]; then
    note "without root the program asks for rights: $unprivileged"
  elif [[ "$unprivileged" != "$code" ]]; then
    fail "without root the code is '$unprivileged', not $code"
  fi
else
  note "not root: the root/non-root comparison is skipped"
fi

# The stability check: the identifier the code is made from must hold here.
stability=$("$machinecode" --check-stability 2>&1)
rc=$?
if [[ $rc -ne 0 || "$(tail -n1 <<<"$stability")" != "verdict: stable: "* ]]; then
  fail "--check-stability (exit $rc) does not call the identifier stable:"$'\n'"$stability"
else
  note "$(tail -n1 <<<"$stability")"
fi
# With --special the secondary rests on P, whose EBX may move on a virtual
# machine: reported, not judged.
"$machinecode" --check-stability 10 --special --json >/dev/null
rc=$?
case $rc in
  0) note "--check-stability --special: the secondary identifier holds too" ;;
  8) note "--check-stability --special: the secondary identifier moves here (see its report)" ;;
  *) fail "--check-stability --special exited $rc" ;;
esac

# Confined to processor 1 by a cpuset, as in a container: processor 0 is
# out of reach, so a code resting on P is refused and the others unchanged.
# A group of the cgroup v1 cpuset hierarchy, or of the unified one.
group="" join=""
if [[ $(id -u) -eq 0 && $(nproc --all) -ge 2 ]]; then
  if [[ -w /sys/fs/cgroup/cpuset/cpuset.cpus ]]; then
    group=/sys/fs/cgroup/cpuset/machinecode-live-$$ join=tasks
    mkdir "$group" && echo 1 >"$group/cpuset.cpus" &&
      cat /sys/fs/cgroup/cpuset/cpuset.mems >"$group/cpuset.mems" || group=""
  elif grep -qw cpuset /sys/fs/cgroup/cgroup.controllers 2>/dev/null; then
    group=/sys/fs/cgroup/machinecode-live-$$ join=cgroup.procs
    { grep -qw cpuset /sys/fs/cgroup/cgroup.subtree_control ||
        echo +cpuset >/sys/fs/cgroup/cgroup.subtree_control; } &&
      mkdir "$group" && echo 1 >"$group/cpuset.cpus" || group=""
  fi
fi
if [[ -n "$group" ]]; then
  confined() { sh -c 'echo $$ >"$1" && shift && exec "$@"' sh "$group/$join" "$@" </dev/null; }
  confined_code=$(confined "$machinecode" --yes --name "live test")
  confined_rc=$?
  refusal=$(confined "$machinecode" --yes --special --name "live test" 2>&1)
  special_rc=$?
  rmdir "$group"
  if [[ "$identifier" == "$(top primary)" && "$(top primary_rule)" != fallback* ]]; then
    [[ $confined_rc -eq 0 && "$confined_code" == "$code" ]] ||
      fail "confined to processor 1 the code is '$confined_code' (exit $confined_rc), not $code"
  fi
  if [[ -n "$processor" ]]; then
    [[ $special_rc -eq 7 && "$refusal" == *"processors 1 only"* ]] ||
      fail "confined to processor 1, --special gave exit $special_rc: $refusal"
  fi
else
  note "no writable cpuset hierarchy or one processor: the confined run is skipped"
fi

if [[ $failures -gt 0 && "$(disk_serials)" != "$serials_at_start" &&
      -z "${LIVE_MACHINE_RUN_AGAIN:-}" ]]; then
  echo "the disk serial changed during the run (the machine restored from a snapshot): again"
  LIVE_MACHINE_RUN_AGAIN=1 exec bash "${BASH_SOURCE[0]}" "$@"
fi
[[ $failures -eq 0 ]] && echo "live machine: all checks passed"
exit $((failures > 0))
