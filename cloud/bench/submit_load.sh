#!/usr/bin/env bash
# 500 concurrent connections submitting drawing tasks for 5 s with wrk, against a fresh stand-in with
# its default task delay (so finished tasks are drawn while the submits go on). Prints wrk's
# p50/p90/p99, the request rate and the time-outs, then whether the goal (p99 at most 150 ms, no
# time-outs) was met. A baseline in the same run, the same 500 connections reading GET /auth/me,
# gives the ratios that stay comparable on a busy machine.
# Usage: submit_load.sh <path to praven-cloud>
set -euo pipefail
bin=$1
data=$(mktemp -d)
trap 'kill "$pid" 2>/dev/null || true; wait "$pid" 2>/dev/null || true; rm -rf "$data"' EXIT
PRAVEN_ADMIN_PASSWORD=Bench12345 "$bin" --port 0 --data-dir "$data/store" --enable-test-control --quiet 2>"$data/log" &
pid=$!
for _ in $(seq 100); do grep -q listening "$data/log" 2>/dev/null && break; sleep 0.1; done
port=$(sed -n 's/.*listening on http:\/\/127\.0\.0\.1:\([0-9]*\).*/\1/p' "$data/log")
[ -n "$port" ] || { echo "the stand-in did not start: $(cat "$data/log")" >&2; exit 1; }
base="http://127.0.0.1:$port"
token=$(curl -s --noproxy '*' -H 'Content-Type: application/json' -d '{"username":"admin","password":"Bench12345"}' \
  "$base/api/v1/auth/login" | sed -n 's/.*"access_token":"\([^"]*\)".*/\1/p')
[ -n "$token" ] || { echo "sign-in failed" >&2; exit 1; }
# Enough points for every submit of the run.
curl -s --noproxy '*' -H 'Content-Type: application/json' -d '{"username":"admin","balance":1000000000}' \
  "$base/__control/points" >/dev/null
cat >"$data/submit.lua" <<LUA
wrk.method = "POST"
wrk.body = '{"taskType":"drawing","prompt":"白色背景上的陶瓷马克杯","model":"nano-banana-2","width":1024,"height":1024}'
wrk.headers["Content-Type"] = "application/json"
wrk.headers["Authorization"] = "Bearer $token"
LUA
cat >"$data/me.lua" <<LUA
wrk.headers["Authorization"] = "Bearer $token"
LUA
# wrk's latency figure in milliseconds.
ms() { awk -v v="$1" 'BEGIN{ if (v ~ /us$/) print v/1000; else if (v ~ /ms$/) print v+0; else print v*1000 }'; }
field() { awk -v k="$1" '$1==k{print $2}' <<<"$2"; }
base_out=$(wrk -t4 -c500 -d5s --timeout 2s --latency -s "$data/me.lua" "$base/api/v1/auth/me")
out=$(wrk -t4 -c500 -d5s --timeout 2s --latency -s "$data/submit.lua" "$base/api/v1/tasks/drawing")
p50=$(field 50% "$out")
p90=$(field 90% "$out")
p99=$(field 99% "$out")
rate=$(awk '/Requests\/sec/{print $2}' <<<"$out")
timeouts=$(sed -n 's/.*timeout \([0-9]*\).*/\1/p' <<<"$out")
timeouts=${timeouts:-0}
non2xx=$(sed -n 's/.*Non-2xx or 3xx responses: \([0-9]*\).*/\1/p' <<<"$out")
b50=$(field 50% "$base_out")
b99=$(field 99% "$base_out")
brate=$(awk '/Requests\/sec/{print $2}' <<<"$base_out")
echo "submits under 500 connections (wrk, 5 s): p50 $p50, p90 $p90, p99 $p99, $rate requests/s, $timeouts time-outs, ${non2xx:-0} refusals"
echo "  baseline GET /auth/me under 500 connections: p50 $b50, p99 $b99, $brate requests/s; submit / baseline: p50 $(awk -v a="$(ms "$p50")" -v b="$(ms "$b50")" 'BEGIN{printf "%.2f", a/b}')x, p99 $(awk -v a="$(ms "$p99")" -v b="$(ms "$b99")" 'BEGIN{printf "%.2f", a/b}')x"
if awk -v m="$(ms "$p99")" -v t="$timeouts" 'BEGIN{ exit !(m <= 150 && t == 0) }'; then
  echo "goal met: p99 at most 150 ms and no time-outs"
else
  echo "goal missed: p99 at most 150 ms and no time-outs"
fi
