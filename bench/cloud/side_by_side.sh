#!/usr/bin/env bash
# The front end of two builds side by side in one run, on the same cores: requests per second, server
# CPU per request and latency of /healthz, the cached top 12 and updates from 64 keep-alive connections
# (wrk), then resident memory through a mixed attack beside normal load and after it. Prints one table.
#
#   bench/cloud/side_by_side.sh NEW_BINARY OLD_BINARY [USERS]
#
# Environment: SERVER_CPUS (default 8-11) the cores both servers are pinned to, one after the other;
# CLIENT_CPUS (default 0-3) wrk's; SECONDS_EACH (default 10) the length of each wrk run; ATTACK_SECONDS
# (default 60; 0 leaves the attack out); KINDS (default "healthz top12 update") the runs. Needs wrk, sqlite3, taskset and openssl (Debian's packages of those names).
set -euo pipefail

new_bin=$(realpath "$1")
old_bin=$(realpath "$2")
users=${3:-1000000}
server_cpus=${SERVER_CPUS:-8-11}
client_cpus=${CLIENT_CPUS:-0-3}
each=${SECONDS_EACH:-10}
attack_seconds=${ATTACK_SECONDS:-60}
kinds=${KINDS:-healthz top12 update}
for tool in wrk sqlite3 taskset openssl; do
  command -v "$tool" >/dev/null || { echo "side_by_side: $tool is not installed" >&2; exit 3; }
done

work=$(mktemp -d /tmp/orbit-side-by-side.XXXXXX)
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

"$new_bin" --init-dev "$work/dev" >/dev/null
app_id=$(sed -n 's/^AppID = "\(.*\)"/\1/p' "$work/dev/cloud.toml")
app_key=$(sed -n 's/^AppKey = "\(.*\)"/\1/p' "$work/dev/cloud.toml")

# The schema as the new build makes it, then the users in one statement; each build gets its own copy.
seed_start=$(date +%s.%N)
ORBIT_HOP_CLOUD_database="$work/seed.sqlite" ORBIT_HOP_CLOUD_port=0 ORBIT_HOP_CLOUD_metrics_listen=127.0.0.1:0 \
  "$new_bin" --config "$work/dev/cloud.toml" >"$work/seed.out" 2>&1 &
seed_pid=$!
for _ in $(seq 100); do grep -q "listening on" "$work/seed.out" && break; sleep 0.1; done
kill "$seed_pid"; wait "$seed_pid" || true
{
sqlite3 "$work/seed.sqlite" <<SQL
PRAGMA journal_mode=WAL;
PRAGMA synchronous=OFF;
WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i + 1 < $users)
INSERT INTO users (id, username, password_hash, email, score, diamond, created_ms, updated_ms)
SELECT printf('%024x', i), 'device-' || i, 'x', 'Player ' || i, abs(random()) % 5000000, 3, 0, 0 FROM n;
PRAGMA wal_checkpoint(TRUNCATE);
SQL
} >/dev/null
seed_seconds=$(echo "$(date +%s.%N) - $seed_start" | bc)

# name binary -> starts the server pinned to SERVER_CPUS; sets port_<name> and pid_<name>.
start() {
  local name=$1 bin=$2
  cp "$work/seed.sqlite" "$work/$name.sqlite"
  ORBIT_HOP_CLOUD_database="$work/$name.sqlite" ORBIT_HOP_CLOUD_port=0 \
    ORBIT_HOP_CLOUD_metrics_listen=127.0.0.1:0 ORBIT_HOP_CLOUD_request_log=errors \
    ORBIT_HOP_CLOUD_idle_timeout_ms=120000 ORBIT_HOP_CLOUD_threads=96 \
    taskset -c "$server_cpus" "$bin" --config "$work/dev/cloud.toml" >"$work/$name.out" 2>"$work/$name.err" &
  local pid=$!
  pids+=("$pid")
  for _ in $(seq 600); do grep -q "listening on" "$work/$name.out" && break; sleep 0.1; done
  local url
  url=$(sed -n 's/^listening on //p' "$work/$name.out")
  [ -n "$url" ] || { echo "side_by_side: $name did not start" >&2; cat "$work/$name.err" >&2; exit 1; }
  printf -v "port_$name" '%s' "$(echo "$url" | sed 's#https://[^:]*:\([0-9]*\)/.*#\1#')"
  printf -v "pid_$name" '%s' "$pid"
}

signed_key() {
  local t
  t=$(date +%s%3N)
  echo "$(printf '%sUZ%sUZ%s' "$app_id" "$app_key" "$t" | sha1sum | cut -c1-40).$t"
}

# wrk's "263.00us", "1.51ms", "2.00s" -> microseconds.
to_us() {
  awk '{ v = $1 + 0; if ($1 ~ /us$/) m = 1; else if ($1 ~ /ms$/) m = 1000; else if ($1 ~ /s$/) m = 1000000; else m = 1;
         printf "%.0f", v * m }'
}

cpu_ticks() { awk '{print $14 + $15}' "/proc/$1/stat"; }
rss_mib() { awk '/^VmRSS:/ {printf "%.1f", $2 / 1024}' "/proc/$1/status"; }

cat >"$work/update.lua" <<LUA
local users = $users
wrk.method = "POST"
request = function()
  local id = string.format("%024x", math.random(0, users - 1))
  local body = '{"score":"' .. math.random(0, 5000000) .. '"}'
  local headers = {}  -- wrk.format takes these instead of wrk.headers (the -H ones), not beside them
  for name, value in pairs(wrk.headers) do headers[name] = value end
  headers["X-HTTP-Method-Override"] = "PUT"
  headers["Content-Type"] = "application/json"
  return wrk.format("POST", "/mcm/api/user/" .. id, headers, body)
end
LUA
top_path='/mcm/api/user?filter=%7B%22order%22%3A%22score%20DESC%22%2C%22limit%22%3A12%7D'

declare -A figure
# name kind -> one wrk run; records req/s, p50, p99 and CPU per request.
measure() {
  local name=$1 kind=$2 pid port url script=()
  pid=$(eval echo "\$pid_$name")
  port=$(eval echo "\$port_$name")
  case $kind in
    healthz) url="https://127.0.0.1:$port/healthz" ;;
    top12) url="https://127.0.0.1:$port$top_path" ;;
    update) url="https://127.0.0.1:$port/mcm/api/user"; script=(-s "$work/update.lua") ;;
  esac
  local key before after out requests
  key=$(signed_key)
  before=$(cpu_ticks "$pid")
  out=$(taskset -c "$client_cpus" wrk -t4 -c64 -d"${each}s" --latency "${script[@]}" \
    -H "X-APICloud-AppId: $app_id" -H "X-APICloud-AppKey: $key" "$url")
  after=$(cpu_ticks "$pid")
  requests=$(echo "$out" | awk '/requests in/ {print $1}')
  figure[$name,$kind,rps]=$(echo "$out" | awk '/^Requests\/sec/ {printf "%.0f", $2}')
  figure[$name,$kind,p50]=$(echo "$out" | awk '$1 == "50%" {print $2}' | to_us)
  figure[$name,$kind,p99]=$(echo "$out" | awk '$1 == "99%" {print $2}' | to_us)
  figure[$name,$kind,cpu]=$(echo "($after - $before) * 1000000 / $(getconf CLK_TCK) / $requests" | bc -l |
    xargs printf '%.1f')
  local errors
  errors=$(echo "$out" | awk '/Non-2xx/ {print $NF}')
  figure[$name,$kind,err]=${errors:-0}
}

# The attack beside normal load: idle TLS connections, slow heads, oversized and deeply nested bodies;
# resident memory sampled throughout, then after a minute of quiet.
attack() {
  local name=$1 pid port idle peak=0 now
  pid=$(eval echo "\$pid_$name")
  port=$(eval echo "\$port_$name")
  idle=$(rss_mib "$pid")
  figure[$name,rss,idle]=$idle
  local key
  key=$(signed_key)
  local nested
  nested=$(head -c 65000 /dev/zero | tr '\0' '[')
  printf 'POST /mcm/api/user HTTP/1.1\r\nHost: x\r\nContent-Type: application/json\r\nX-APICloud-AppId: %s\r\nX-APICloud-AppKey: %s\r\nContent-Length: 65000\r\n\r\n%s' \
    "$app_id" "$key" "$nested" >"$work/nested.req"
  local end=$((SECONDS + attack_seconds)) attackers=()
  taskset -c "$client_cpus" wrk -t2 -c32 -d"${attack_seconds}s" -H "X-APICloud-AppId: $app_id" \
    -H "X-APICloud-AppKey: $key" "https://127.0.0.1:$port$top_path" >/dev/null &
  attackers+=($!)
  for i in $(seq 200); do  # idle TLS connections and slow heads, held to the end
    (printf 'GET /healthz HTTP/1.1\r\nHo'; sleep "$attack_seconds") |
      timeout "$((attack_seconds + 5))" openssl s_client -quiet -connect "127.0.0.1:$port" >/dev/null 2>&1 &
    attackers+=($!)
  done
  while [ $SECONDS -lt $end ]; do
    for i in $(seq 16); do
      timeout 5 openssl s_client -quiet -connect "127.0.0.1:$port" <"$work/nested.req" >/dev/null 2>&1 &
    done
    wait -n 2>/dev/null || true
    now=$(rss_mib "$pid")
    peak=$(echo "if ($now > $peak) $now else $peak" | bc)
    sleep 0.2
  done
  for a in "${attackers[@]}"; do kill "$a" 2>/dev/null || true; done
  sleep 1
  figure[$name,rss,peak]=$peak
  figure[$name,rss,after0]=$(rss_mib "$pid")
  sleep 60
  figure[$name,rss,after60]=$(rss_mib "$pid")
}

start new "$new_bin"
start old "$old_bin"
for kind in $kinds; do
  for name in old new; do measure "$name" "$kind"; done
done
if [ "$attack_seconds" -gt 0 ]; then
  for name in old new; do attack "$name"; done
fi

printf '\n%s users (seeded in %.0f s); servers pinned to cores %s, wrk to %s; %s s per run, 64 connections\n' \
  "$users" "$seed_seconds" "$server_cpus" "$client_cpus" "$each"
printf '%-34s %14s %14s %8s\n' "" "old" "new" "new/old"
row() {
  local label=$1 key=$2 o n ratio
  o=${figure[old,$key]:-}; n=${figure[new,$key]:-}
  ratio=$(echo "$o $n" | awk '{ if ($1 + 0 > 0) printf "%.2f", $2 / $1; else print "-" }')
  printf '%-34s %14s %14s %8s\n' "$label" "$o" "$n" "$ratio"
}
for kind in $kinds; do
  row "$kind req/s" "$kind,rps"
  row "$kind server CPU per request (us)" "$kind,cpu"
  row "$kind p50 (us)" "$kind,p50"
  row "$kind p99 (us)" "$kind,p99"
  row "$kind non-2xx replies" "$kind,err"
done
row "RSS idle (MiB)" "rss,idle"
row "RSS peak under attack (MiB)" "rss,peak"
row "RSS right after (MiB)" "rss,after0"
row "RSS 60 s after (MiB)" "rss,after60"
