# router.sh FOLDER: a small router with a telnet shell, the real OpenVPN and dnsmasq, and an iptables that only keeps a list.
# It runs in mount and process namespaces of its own, because the commands under test kill by name.
set -eu
cd "$1"
mount --bind tmp /tmp
mount -t tmpfs run /run
mount -t devpts -o newinstance,ptmxmode=666 devpts /dev/pts
mount --bind /dev/pts/ptmx /dev/ptmx

mkdir bin
busybox --install -s bin
ln -s /usr/sbin/openvpn /usr/sbin/dnsmasq bin
printf '#!/bin/sh\necho iptables v1.8\necho "$@" >>/tmp/iptables\n' >bin/iptables
cat >login <<'END'
#!/bin/sh
while :; do
    printf 'router login: '
    read -r user
    stty -echo
    printf 'Password: '
    read -r password
    stty echo
    [ "$user:$password" = 'admin:s3cret $pw' ] && PS1='# ' exec sh
    printf '\nLogin incorrect\n'
done
END
chmod +x login bin/iptables

# A name that breaks every command in which it stands unquoted.
settings="/tmp/it's;\$(true).conf"
printf 'no-resolv\nuser=root\nserver=192.168.77.1\n' >"$settings"
export PATH="$PWD/bin"
dnsmasq --conf-file="$settings"
telnetd -F -l "$PWD/login"
