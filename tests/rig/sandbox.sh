# The first process of the sandbox that ./dev makes: prepares its mounts, then runs the command it is given.
set -eu

# Worlds live in memory, in a folder that goes when the sandbox does.
mount -t tmpfs -o mode=755 velquin /mnt

# Every world has its router, and on it its resolver, at this address.
printf 'nameserver 192.168.77.1\noptions timeout:2 attempts:1\n' >/mnt/resolv.conf
mount --bind /mnt/resolv.conf /etc/resolv.conf
ip link set lo up

# Staying as the parent, this shell collects the orphans that Wine leaves.
"$@"
