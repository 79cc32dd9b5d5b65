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
      usr/lib/sysusers.d/orbit-hop-cloud.conf
      usr/lib/tmpfiles.d/orbit-hop-cloud.conf
      usr/share/man/man6/orbit-hop.6
      usr/share/man/man8/orbit-hop-cloud.8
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
      NoNewPrivileges=yes "ExecStart=/usr/bin/orbit-hop-cloud --config /etc/orbit-hop-cloud/cloud.toml" \
      Restart=on-failure RestartPreventExitStatus=2 'ExecReload=/bin/kill -HUP $MAINPID'; do
      grep -qx "$line" "$unit" || fail "the unit has no line '$line'"
    done
    # verify looks for ExecStart's program on the real system: point it at the installed tree's copy.
    sed "s|^ExecStart=/usr/bin/|ExecStart=$root/usr/bin/|" "$unit" >"$work/orbit-hop-cloud.service"
    if ! systemd-analyze verify "$work/orbit-hop-cloud.service" >"$work/verify.out" 2>&1; then
      cat "$work/verify.out" >&2
      fail "systemd-analyze verify"
    fi
    # Any complaint about this unit counts, even one verify does not fail on.
    complaints=$(grep -i 'orbit-hop-cloud.service' "$work/verify.out" || true)
    complaints=$(grep -v -i 'user.*orbit-hop-cloud' <<<"$complaints" || true)
    [ -z "$complaints" ] || fail "systemd-analyze verify warned: $complaints"
    # The sandbox: systemd's own rating of what the service could still reach, at most 1.5 of 10.
    systemd-analyze security --offline=yes "$work/orbit-hop-cloud.service" >"$work/security.out" 2>&1 || true
    exposure=$(sed -n 's/.*Overall exposure level for orbit-hop-cloud.service: \([0-9.]*\).*/\1/p' "$work/security.out")
    [ -n "$exposure" ] || { cat "$work/security.out" >&2; fail "systemd-analyze security gave no rating"; }
    echo "systemd-analyze security: $exposure"
    awk -v e="$exposure" 'BEGIN { exit !(e <= 1.5) }' || fail "the unit's exposure is $exposure, above 1.5"
    ;;
  debian-packages)
    need dpkg-buildpackage
    need dh
    need lintian
    need dpkg-deb
    # A copy of the sources, so that the build's leftovers (obj-*, debian/tmp, ../*.deb) stay in $work.
    mkdir "$work/src"
    if git -C "$SOURCE_DIR" rev-parse --is-inside-work-tree >/dev/null 2>&1; then
      (cd "$SOURCE_DIR" && git ls-files -z -co --exclude-standard) >"$work/files"
      (cd "$SOURCE_DIR" && xargs -0 cp -p --parents -t "$work/src" <"$work/files")
    else
      tar -C "$SOURCE_DIR" --exclude=./build --exclude='./obj-*' -cf - . | tar -C "$work/src" -xf -
    fi
    (cd "$work/src" && DEB_BUILD_OPTIONS="parallel=${ORBIT_JOBS:-$(nproc)}" dpkg-buildpackage -b -us -uc) \
      >"$work/build.out" 2>&1 || {
      tail -n 50 "$work/build.out" >&2
      fail "dpkg-buildpackage -b"
    }
    game=$(ls "$work"/orbit-hop_"$VERSION"_*.deb)
    cloud=$(ls "$work"/orbit-hop-cloud_"$VERSION"_*.deb)
    changes=$(ls "$work"/orbit-hop_"$VERSION"_*.changes)
    # lintian on every package the build made: no error and no warning.
    lintian --pedantic --display-info "$changes" >"$work/lintian.out" 2>&1 || true
    cat "$work/lintian.out"
    ! grep -q -E '^[EW]: ' "$work/lintian.out" || fail "lintian found errors or warnings"
    dpkg-deb -c "$game" >"$work/game.list"
    dpkg-deb -c "$cloud" >"$work/cloud.list"
    for f in ./usr/games/orbit-hop ./usr/share/applications/orbit-hop.desktop "./usr/share/metainfo/$APPSTREAM_ID.metainfo.xml" \
      ./usr/share/icons/hicolor/scalable/apps/orbit-hop.svg ./usr/share/icons/hicolor/64x64/apps/orbit-hop.png \
      ./usr/share/man/man6/orbit-hop.6.gz ./usr/share/doc/orbit-hop/copyright ./usr/share/doc/orbit-hop/changelog.gz; do
      grep -q " $f\$" "$work/game.list" || fail "orbit-hop has no $f"
    done
    for f in ./usr/bin/orbit-hop-cloud ./lib/systemd/system/orbit-hop-cloud.service ./usr/share/orbit-hop-cloud/cloud.toml \
      ./usr/lib/sysusers.d/orbit-hop-cloud.conf ./usr/lib/tmpfiles.d/orbit-hop-cloud.conf \
      ./usr/share/man/man8/orbit-hop-cloud.8.gz ./usr/share/doc/orbit-hop-cloud/copyright; do
      grep -q " $f\$" "$work/cloud.list" || fail "orbit-hop-cloud has no $f"
    done
    ! grep -q orbit-hop-cloud "$work/game.list" || fail "the game's package holds the service's files"
    ! grep -q -e ' ./usr/games/' -e applications "$work/cloud.list" || fail "the service's package holds the game's files"
    [ "$(dpkg-deb -f "$game" Section)" = games ] || fail "orbit-hop is not in section games"
    # Dependencies computed from the programs' libraries, and the tools of the maintainer scripts.
    game_depends=$(dpkg-deb -f "$game" Depends)
    cloud_depends=$(dpkg-deb -f "$cloud" Depends)
    [[ $game_depends == *libsdl2* ]] || fail "orbit-hop does not depend on SDL2: $game_depends"
    [[ $cloud_depends == *libsqlite3* ]] || fail "orbit-hop-cloud does not depend on SQLite"
    [[ $cloud_depends == *systemd-standalone-sysusers* ]] || fail "orbit-hop-cloud does not depend on a sysusers"
    [[ $cloud_depends != *libsdl2* ]] || fail "orbit-hop-cloud depends on SDL2"
    game_description=$(dpkg-deb -f "$game" Description)
    cloud_description=$(dpkg-deb -f "$cloud" Description)
    [[ ${game_description%%$'\n'*} == *'arcade game'* ]] || fail "orbit-hop's summary"
    [[ ${cloud_description%%$'\n'*} == *'cloud data service'* ]] || fail "orbit-hop-cloud's summary"
    # The programs were built with dpkg-buildflags' hardening: every compiler call fortified and with
    # the stack protector, the programs position-independent and linked with BIND_NOW.
    grep -E '(c\+\+|cc) .* -c ' "$work/build.out" >"$work/compiles" || fail "no compiler call in the build's log"
    ! grep -v -e '-D_FORTIFY_SOURCE=2' "$work/compiles" >/dev/null || fail "a compiler call without _FORTIFY_SOURCE"
    ! grep -v -e '-fstack-protector-strong' "$work/compiles" >/dev/null || fail "a compiler call without the stack protector"
    dpkg-deb -x "$cloud" "$work/cloud-root"
    dpkg-deb -x "$game" "$work/game-root"
    for program in "$work/cloud-root/usr/bin/orbit-hop-cloud" "$work/game-root/usr/games/orbit-hop"; do
      readelf -d "$program" >"$work/dynamic"
      grep -q -E 'FLAGS_1.*NOW.*PIE' "$work/dynamic" || fail "$program is not a PIE linked with BIND_NOW"
    done
    # The maintainer scripts: the user and state folder from sysusers.d and tmpfiles.d, the unit
    # enabled also offline (deb-systemd-helper) and started through policy-rc.d (deb-systemd-invoke).
    dpkg-deb -e "$cloud" "$work/control"
    for word in 'systemd-sysusers' 'systemd-tmpfiles' 'deb-systemd-helper enable' 'deb-systemd-invoke'; do
      grep -q -- "$word" "$work/control/postinst" || fail "postinst does not run $word"
    done
    [ -x "$work/control/postinst" ] && [ -x "$work/control/prerm" ] || fail "maintainer scripts not executable"
    ;;
  haproxy-config)
    need haproxy
    config="$SOURCE_DIR/docs/haproxy.cfg"
    # As shipped, alone, and after a global section of Debian's shape (user, chroot, ca-base), which
    # the file must leave to the operator's haproxy.cfg.
    ! grep -q '^global' "$config" || fail "docs/haproxy.cfg has a global section of its own"
    haproxy -c -f "$config" >"$work/alone.out" 2>&1 || { cat "$work/alone.out" >&2; fail "haproxy -c on docs/haproxy.cfg"; }
    mkdir -p "$work/chroot"
    printf 'global\n    log /dev/log local0\n    chroot %s\n    user %s\n    group %s\n    ca-base /etc/ssl/certs\n' \
      "$work/chroot" "$(id -un)" "$(id -gn)" >"$work/global.cfg"
    haproxy -c -f "$work/global.cfg" -f "$config" >"$work/beside.out" 2>&1 || {
      cat "$work/beside.out" >&2
      fail "haproxy -c on docs/haproxy.cfg beside a Debian global section"
    }
    for word in 'option redispatch' 'retries ' '# server cloud1 .* send-proxy-v2' 'proxy_protocol = true'; do
      grep -q -- "$word" "$config" || fail "docs/haproxy.cfg has no '$word'"
    done
    ;;
  *) fail "unknown check $check" ;;
esac
echo "PASS: $check"
