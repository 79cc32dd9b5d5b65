#!/usr/bin/env bash
# One packaging check (named by $1) on the build tree $BUILD_DIR: exit 0 passed, 77 skipped, else failed.
set -euo pipefail
# No pipelines whose reader may stop early (head, grep -q): under pipefail the writer's EPIPE would
# fail a check by chance. Outputs are taken into variables, then matched.
check=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }
need() { command -v "$1" >/dev/null || { echo "SKIP: $1 is not installed (scripts/bootstrap installs it)"; exit 77; }; }

# Installs both components with prefix /usr into $work/root, as the packages lay them out.
install_tree() {
  cmake --install "$BUILD_DIR" --prefix /usr >/dev/null 2>"$work/install.err" </dev/null || {
    cat "$work/install.err" >&2
    fail "cmake --install"
  }
}
export DESTDIR=$work/root
root=$work/root

case "$check" in
  install-tree)
    install_tree
    expected=(
      usr/bin/orbit-hop
      usr/bin/orbit-hop-cloud
      usr/share/applications/orbit-hop.desktop
      "usr/share/metainfo/$APPSTREAM_ID.metainfo.xml"
      usr/share/icons/hicolor/scalable/apps/orbit-hop.svg
      usr/lib/systemd/system/orbit-hop-cloud.service
      usr/share/orbit-hop-cloud/cloud.toml
      usr/share/doc/orbit-hop/README.md
      usr/share/doc/orbit-hop-cloud/operating.md
      usr/share/doc/orbit-hop-cloud/haproxy.cfg
    )
    for size in 16 32 48 64 128 256; do expected+=("usr/share/icons/hicolor/${size}x${size}/apps/orbit-hop.png"); done
    for f in "${expected[@]}"; do [ -s "$root/$f" ] || fail "$f is not installed"; done
    for f in usr/bin/orbit-hop usr/bin/orbit-hop-cloud; do [ -x "$root/$f" ] || fail "$f is not executable"; done
    # Each PNG is the size its folder names.
    for size in 16 32 48 64 128 256; do
      png="$root/usr/share/icons/hicolor/${size}x${size}/apps/orbit-hop.png"
      dims=$(od -An -tu1 -j16 -N8 "$png" | awk '{print $3*256+$4 "x" $7*256+$8}')
      [ "$dims" = "${size}x${size}" ] || fail "$png is $dims"
    done
    # Nothing lands outside the prefix.
    unexpected=$(cd "$root" && find . -type f | sed 's|^\./||' | grep -v -e '^usr/' || true)
    [ -z "$unexpected" ] || fail "installed outside /usr: $unexpected"
    # The installed programs run from there.
    [ "$("$root/usr/bin/orbit-hop-cloud" --version)" = "orbit-hop-cloud $VERSION" ] || fail "orbit-hop-cloud --version"
    [ "$("$root/usr/bin/orbit-hop" --version)" = "orbit-hop $VERSION" ] || fail "orbit-hop --version"
    ;;
  desktop-files)
    need desktop-file-validate
    need appstreamcli
    install_tree
    desktop-file-validate "$root/usr/share/applications/orbit-hop.desktop" || fail "desktop-file-validate"
    metainfo="$root/usr/share/metainfo/$APPSTREAM_ID.metainfo.xml"
    appstreamcli validate --no-net "$metainfo" || fail "appstreamcli validate"
    grep -q "<release version=\"$VERSION\"" "$metainfo" || fail "the metainfo's release is not $VERSION"
    grep -q '<launchable type="desktop-id">orbit-hop.desktop</launchable>' "$metainfo" || fail "no launchable"
    grep -qx 'Icon=orbit-hop' "$root/usr/share/applications/orbit-hop.desktop" || fail "the desktop entry's icon"
    ;;
  systemd-unit)
    need systemd-analyze
    install_tree
    unit="$root/usr/lib/systemd/system/orbit-hop-cloud.service"
    for line in Type=notify User=orbit-hop-cloud StateDirectory=orbit-hop-cloud ProtectSystem=strict PrivateTmp=yes \
      NoNewPrivileges=yes "ExecStart=/usr/bin/orbit-hop-cloud --config /etc/orbit-hop-cloud/cloud.toml"; do
      grep -qx "$line" "$unit" || fail "the unit has no line '$line'"
    done
    # verify looks for ExecStart's program on the real system: point it at the installed tree's copy.
    sed "s|^ExecStart=/usr/bin/|ExecStart=$root/usr/bin/|" "$unit" >"$work/orbit-hop-cloud.service"
    if ! systemd-analyze verify "$work/orbit-hop-cloud.service" >"$work/verify.out" 2>&1; then
      cat "$work/verify.out" >&2
      fail "systemd-analyze verify"
    fi
    # Any complaint about this unit counts, even one verify does not fail on.
    if grep -i 'orbit-hop-cloud.service' "$work/verify.out" | grep -v -i 'user.*orbit-hop-cloud' >&2; then
      fail "systemd-analyze verify warned"
    fi
    ;;
  debian-packages)
    need dpkg-deb
    need dpkg-shlibdeps
    need file
    (cd "$BUILD_DIR" && cpack -G DEB -B "$work/packages" >"$work/cpack.out" 2>&1) || {
      cat "$work/cpack.out" >&2
      fail "cpack -G DEB"
    }
    game=$(ls "$work"/packages/orbit-hop_"$VERSION"_*.deb)
    cloud=$(ls "$work"/packages/orbit-hop-cloud_"$VERSION"_*.deb)
    dpkg-deb -c "$game" >"$work/game.list"
    dpkg-deb -c "$cloud" >"$work/cloud.list"
    for f in ./usr/bin/orbit-hop ./usr/share/applications/orbit-hop.desktop "./usr/share/metainfo/$APPSTREAM_ID.metainfo.xml" \
      ./usr/share/icons/hicolor/scalable/apps/orbit-hop.svg ./usr/share/icons/hicolor/64x64/apps/orbit-hop.png; do
      grep -q " $f\$" "$work/game.list" || fail "orbit-hop has no $f"
    done
    for f in ./usr/bin/orbit-hop-cloud ./usr/lib/systemd/system/orbit-hop-cloud.service ./usr/share/orbit-hop-cloud/cloud.toml; do
      grep -q " $f\$" "$work/cloud.list" || fail "orbit-hop-cloud has no $f"
    done
    ! grep -q orbit-hop-cloud "$work/game.list" || fail "the game's package holds the service's files"
    ! grep -q -e ' ./usr/bin/orbit-hop$' -e applications "$work/cloud.list" || fail "the service's package holds the game's files"
    # Dependencies computed from the programs' libraries, and the maintainer scripts.
    game_depends=$(dpkg-deb -f "$game" Depends)
    cloud_depends=$(dpkg-deb -f "$cloud" Depends)
    [[ $game_depends == *libsdl2* ]] || fail "orbit-hop does not depend on SDL2: $game_depends"
    [[ $cloud_depends == *libsqlite3* ]] || fail "orbit-hop-cloud does not depend on SQLite"
    [[ $cloud_depends == *adduser* ]] || fail "orbit-hop-cloud does not depend on adduser"
    [[ $cloud_depends != *libsdl2* ]] || fail "orbit-hop-cloud depends on SDL2"
    game_description=$(dpkg-deb -f "$game" Description)
    cloud_description=$(dpkg-deb -f "$cloud" Description)
    [[ ${game_description%%$'\n'*} == *'arcade game'* ]] || fail "orbit-hop's summary"
    [[ ${cloud_description%%$'\n'*} == *'cloud data service'* ]] || fail "orbit-hop-cloud's summary"
    dpkg-deb -e "$cloud" "$work/control"
    grep -q 'adduser --system' "$work/control/postinst" || fail "postinst makes no system user"
    [ -x "$work/control/postinst" ] && [ -x "$work/control/prerm" ] || fail "maintainer scripts not executable"
    ;;
  *) fail "unknown check $check" ;;
esac
echo "PASS: $check"
