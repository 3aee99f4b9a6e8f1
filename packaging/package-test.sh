#!/usr/bin/env bash
# Installs the built .deb into a clean Debian 12 root made with debootstrap, starts the installed app
# there as an ordinary user under a virtual display, checks that its window appears and the
# interface draws, that the run wrote only to the user's XDG folders, and that removing the package
# leaves nothing of it behind. Prints the package's sizes and the start-to-window time.
# Usage: packaging/package-test.sh [BUILD_DIR]   (as root; takes minutes, downloads the dependencies)
set -euo pipefail
source_dir=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$source_dir/build}" && pwd)
if [ "$(id -u)" -ne 0 ]; then
    echo "package test skipped: debootstrap, chroot and mounts need root"
    exit 0
fi
deb=$(ls -t "$build"/folvane-docs_*.deb 2>/dev/null | head -n 1)
[ -n "$deb" ] || { echo "package test: no package in $build (make package first)"; exit 1; }

work="$build/package-test"
base="$work/debian12"      # the pristine root, made once and copied for every run
root="$work/root"
archives="$work/apt-archives"  # downloaded dependencies, kept between runs
mkdir -p "$work" "$archives"

# The same package mirror this machine installs from, unless one is named.
mirror=${FV_DEBIAN_MIRROR:-$( (grep -rhoE '^(URIs:|deb) +[^ ]+' /etc/apt/sources.list /etc/apt/sources.list.d/ 2>/dev/null || true) |
    awk '{print $2}' | grep -v security | head -n 1)}
if [ ! -d "$base" ]; then
    echo "--- making a Debian 12 root from $mirror"
    rm -rf --one-file-system "$base.partial"
    debootstrap --variant=minbase bookworm "$base.partial" "$mirror" >"$work/debootstrap.log" 2>&1 ||
        { tail -n 20 "$work/debootstrap.log"; exit 1; }
    mv "$base.partial" "$base"
fi

mounted=()
xvfb_pid=
cleanup() {
    [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null
    for ((i = ${#mounted[@]} - 1; i >= 0; i--)); do umount -l "${mounted[i]}" 2>/dev/null || true; done
}
trap cleanup EXIT
bind() {
    mkdir -p "$2"
    mount --bind "$1" "$2"
    mounted+=("$2")
}

# A fresh copy, never removed while anything is mounted inside it.
if findmnt -rn -o TARGET | grep -q "^$root/"; then
    echo "package test: something is still mounted under $root"
    exit 1
fi
rm -rf --one-file-system "$root"
cp -a "$base" "$root"
cp /etc/resolv.conf "$root/etc/resolv.conf"
# A throw-away root needs no syncing after every unpacked file; it saves minutes.
echo force-unsafe-io >"$root/etc/dpkg/dpkg.cfg.d/unsafe-io"
mount -t proc proc "$root/proc" && mounted+=("$root/proc")
bind /dev "$root/dev"
bind /sys "$root/sys"
bind "$archives" "$root/var/cache/apt/archives"
in_root() { chroot "$root" env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin LANG=C.UTF-8 DEBIAN_FRONTEND=noninteractive "$@"; }

# What the root holds, for the comparisons; the package manager's own books and caches change by design.
snapshot() {
    (cd "$root" && find . -xdev \( -path ./proc -o -path ./sys -o -path ./dev -o -path ./tmp -o -path ./run \
        -o -path ./var/cache -o -path ./var/log -o -path ./var/lib/apt -o -path ./var/lib/dpkg -o -path ./home \
        -o -path ./root \) -prune -o -print | sed 's|^\.||' | sort)
}

echo "--- installing $(basename "$deb")"
cp "$deb" "$root/tmp/folvane-docs.deb"
in_root apt-get update -qq
in_root apt-get install -y -qq /tmp/folvane-docs.deb >"$work/install.log" 2>&1 || { tail -n 30 "$work/install.log"; exit 1; }
in_root useradd --create-home --uid 1000 tester
mkdir -p "$root/run/user/1000" && chroot "$root" chown tester:tester /run/user/1000 && chmod 700 "$root/run/user/1000"
installed=$(snapshot)
in_root dpkg -L folvane-docs | sort >"$work/package-files"

version=$(in_root /usr/bin/folvane-docs --version)
server_version=$(in_root /usr/bin/folvane-docs-server --version)
expected="folvane-docs $(dpkg-deb -f "$deb" Version)"
[ "$version" = "$expected" ] || { echo "FAIL: folvane-docs --version said '$version', not '$expected'"; exit 1; }
[ "$server_version" = "folvane-docs-server ${expected#folvane-docs }" ] ||
    { echo "FAIL: folvane-docs-server --version said '$server_version'"; exit 1; }

echo "--- starting the installed app"
exec 3< <(Xvfb -displayfd 1 -screen 0 1400x900x24 -nolisten tcp 2>/dev/null)
xvfb_pid=$!
read -r -t 30 display <&3 || { echo "FAIL: no virtual display"; exit 1; }
export DISPLAY=":$display"
bind /tmp/.X11-unix "$root/tmp/.X11-unix"
marker="$root/tmp/started"
touch "$marker"
sleep 1  # so that a file written at once is newer than the marker
start=$(date +%s%N)
chroot --userspec=1000:1000 "$root" env -i PATH=/usr/bin:/bin HOME=/home/tester USER=tester LANG=C.UTF-8 \
    DISPLAY="$DISPLAY" XDG_RUNTIME_DIR=/run/user/1000 /usr/bin/folvane-docs >"$work/app.log" 2>&1 &
app=$!
window=
for _ in $(seq 600); do
    window=$(xdotool search --onlyvisible --name '^Folvane Docs$' 2>/dev/null | head -n 1) && [ -n "$window" ] && break
    kill -0 "$app" 2>/dev/null || { echo "FAIL: the app ended before showing a window"; cat "$work/app.log"; exit 1; }
    sleep 0.1
done
[ -n "$window" ] || { echo "FAIL: no window within a minute"; exit 1; }
window_ms=$((($(date +%s%N) - start) / 1000000))
# A blank web view is one flat colour; the drawn interface has text, icons and edges.
colours=0
for _ in $(seq 120); do
    import -window "$window" "$work/window.png" 2>/dev/null &&
        colours=$(identify -format '%k' "$work/window.png") && [ "$colours" -ge 64 ] && break
    sleep 0.5
done
drawn_ms=$((($(date +%s%N) - start) / 1000000))
if [ "$colours" -lt 64 ]; then
    echo "FAIL: the interface did not draw (the window shows $colours colours; see $work/window.png)"
    exit 1
fi
kill -TERM "$app"
wait "$app" || true

# The run wrote nothing outside the user's home and the runtime folder, and the installed files are as shipped.
written=$(cd "$root" && find . -xdev \( -path ./proc -o -path ./sys -o -path ./dev -o -path ./tmp -o -path ./run \
    -o -path ./home/tester \) -prune -o -newer "$marker" -print | sed 's|^\.||')
[ -z "$written" ] || { echo "FAIL: the app wrote outside the user's folders:"; echo "$written"; exit 1; }
in_root dpkg --verify folvane-docs || { echo "FAIL: installed files changed while the app ran"; exit 1; }
home_files=$(cd "$root/home/tester" && find . -newer "$marker" -type f | sed 's|^\./||' | sort)
outside_xdg=$(echo "$home_files" | grep -vE '^(\.config|\.local/share|\.cache)/' || true)
[ -z "$outside_xdg" ] || { echo "FAIL: the app wrote beside the XDG folders:"; echo "$outside_xdg"; exit 1; }
for kept in .config/folvane-docs/window-state.json .local/share/folvane-docs; do
    [ -e "$root/home/tester/$kept" ] || { echo "FAIL: ~/$kept was not written"; exit 1; }
done

echo "--- removing the package"
in_root apt-get purge -y -qq folvane-docs >>"$work/install.log" 2>&1
after=$(snapshot)
added=$(comm -13 <(echo "$installed") <(echo "$after"))
[ -z "$added" ] || { echo "FAIL: removing the package added files:"; echo "$added"; exit 1; }
# The icon theme's cache is rebuilt by a trigger whenever a package adds or takes icons.
others=$(comm -23 <(echo "$installed") <(echo "$after") | grep -vxFf "$work/package-files" |
    grep -v '/icon-theme\.cache$' || true)
[ -z "$others" ] || { echo "FAIL: removing the package took away what was not its own:"; echo "$others"; exit 1; }
while read -r path; do
    [ -e "$root$path" ] || continue
    # A folder that another package also owns or fills (/usr/share, the icon theme's) stays.
    if [ ! -d "$root$path" ] || { [ -z "$(ls -A "$root$path")" ] && ! in_root dpkg -S "$path" >/dev/null 2>&1; }; then
        echo "FAIL: $path is still there after removal"
        exit 1
    fi
done <"$work/package-files"

echo "package: $(basename "$deb"), $(stat -c %s "$deb") bytes; installed size $(dpkg-deb -f "$deb" Installed-Size) KiB"
echo "installed app: window after ${window_ms} ms, interface drawn after ${drawn_ms} ms"
echo "package test: 1 passed, 0 failed"
