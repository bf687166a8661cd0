#!/bin/sh
# The test machine's first process. The kernel command line says what to
# load and mount (mc.* words, set by machine.py); the job is /io/job.sh on
# the host's io share. Its exit status goes back as /io/status, then the
# machine powers itself off. Whatever goes wrong here, the machine still
# powers off: the host sees no status and reports the console log.
export PATH=/bin
mount -t proc proc /proc
mount -t sysfs sys /sys
mount -t devtmpfs dev /dev

modules=$(cat /etc/default-modules)
wait_disks=0
shares=
host_root=0
for word in $(cat /proc/cmdline); do
  case "$word" in
    mc.modules=*) modules=$(echo "${word#mc.modules=}" | tr , ' ') ;;
    mc.disks=*) wait_disks=${word#mc.disks=} ;;
    mc.shares=*) shares=$(echo "${word#mc.shares=}" | tr , ' ') ;;
    mc.host_root=1) host_root=1 ;;
  esac
done

# Each module with what it needs, in the order asked; lib/modules/NAME.deps
# lists the files to load, dependencies first.
for module in $modules; do
  while read -r file args; do
    name=${file##*/}; name=${name%.ko}
    grep -q "^$(echo "$name" | tr - _) " /proc/modules && continue
    insmod "/lib/modules/$file" $args 2>/dev/console
  done <"/lib/modules/$module.deps"
done

p9='trans=virtio,version=9p2000.L,msize=512000'
mkdir -p /io
mount -t 9p -o "$p9" io /io

# Disks are probed in the background after their driver loads: the job
# starts when as many as the machine was given are there (30 s at most).
tries=0
while [ "$(ls /sys/block | grep -cv '^\(loop\|ram\)')" -lt "$wait_disks" ] && [ $tries -lt 300 ]; do
  sleep 0.1; tries=$((tries + 1))
done

for share in $shares; do
  tag=${share%:*}; mode=${share#*:}
  mkdir -p "/mnt/$tag"
  mount -t 9p -o "$p9,$mode" "$tag" "/mnt/$tag"
done

if [ "$host_root" = 1 ]; then
  mkdir -p /mnt/host
  mount -t 9p -o "$p9,ro,cache=loose" hostroot /mnt/host
  for fs in proc sys dev; do mount --bind "/$fs" "/mnt/host/$fs"; done
  mount -t tmpfs tmp /mnt/host/tmp
  mount -t tmpfs run /mnt/host/run
  mkdir /mnt/host/tmp/io
  mount --bind /io /mnt/host/tmp/io
fi

cd /io
sh /io/job.sh </dev/null >/io/stdout 2>/io/stderr
echo $? >/io/status.part
mv /io/status.part /io/status
cd /
sync
poweroff -f
