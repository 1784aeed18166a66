#!/usr/bin/env bash
# With --analytics, a first and a second run of picturebook deliver their usage events to a
# loopback analytics server exactly once each; a run without it sends nothing and writes no
# queue file.
set -euo pipefail
. "$(dirname "$0")/loopback.sh"
picturebook=$1
assets=$2
work=$(mktemp -d)
server_pid=
cleanup() {
    if [[ -n $server_pid ]]; then kill "$server_pid" 2>/dev/null || true; wait "$server_pid" 2>/dev/null || true; fi
    rm -rf "$work"
}
trap cleanup EXIT
export SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy
unset PICTUREBOOK_ANALYTICS PICTUREBOOK_PLATFORM

# The server appends each batch it accepts as one JSON line and answers as JSON-RPC. While
# the file "stall" exists beside the log it holds each request (noting it in "seen") and
# then refuses it.
cat >"$work/handler.py" <<'PY'
import http.server, json, os, sys, time
log = sys.argv[1]
stall = os.path.join(os.path.dirname(log), "stall")
class Handler(http.server.BaseHTTPRequestHandler):
    def do_POST(self):
        body = self.rfile.read(int(self.headers.get("Content-Length", 0)))
        if os.path.exists(stall):
            with open(os.path.join(os.path.dirname(log), "seen"), "a") as f:
                f.write("1\n")
            for _ in range(200):
                if not os.path.exists(stall):
                    break
                time.sleep(0.05)
            self.send_response(503)
            self.send_header("Content-Length", "0")
            self.end_headers()
            return
        ok = self.path == "/api/events"
        if ok:
            with open(log, "a") as f:
                f.write(json.dumps(json.loads(body)) + "\n")
        answer = json.dumps({"jsonrpc": "2.0", "id": 1, "result": "ok"} if ok else
                            {"jsonrpc": "2.0", "id": 1, "error": {"code": -32601, "message": "no"}}).encode()
        self.send_response(200 if ok else 404)
        self.send_header("Content-Type", "application/json")
        self.send_header("Content-Length", str(len(answer)))
        self.end_headers()
        self.wfile.write(answer)
    def log_message(self, *args):
        pass
PY
start_loopback_server "$work" "$work/handler.py" "$work/batches.jsonl"
url="$base/api/"

run() {  # run DATA-DIR ARGS...
    local data=$1; shift
    XDG_DATA_HOME=$data XDG_CACHE_HOME=$work/cache timeout 120 \
        "$picturebook" --assets "$assets" --null-renderer --frames 420 "$@" >/dev/null 2>"$work/stderr" ||
        { echo "picturebook failed:"; cat "$work/stderr"; exit 1; }
}

# Prints event:session per delivered event, in arrival order.
events() {
    python3 - "$work/batches.jsonl" <<'PY'
import json, sys
for line in open(sys.argv[1]):
    batch = json.loads(line)
    assert batch["jsonrpc"] == "2.0", batch
    p = batch["params"]
    assert p["platform"] == "tablet-os", p["platform"]
    for e in p["events"]:
        print("%s:%d:%d" % (e["event"], e["session"], e["index"]))
PY
}

run "$work/data" --analytics "$url" --platform tablet-os
first=$(events | cut -d: -f1,2 | tr '\n' ' ')
expected="app_install:1 cohort:1 Start_Version:1 launch_first_time:1 start_session:1 "
[[ $first == "$expected" ]] || { echo "first run delivered: $first"; echo "expected: $expected"; exit 1; }

run "$work/data" --analytics "$url" --platform tablet-os
all=$(events | cut -d: -f1,2 | tr '\n' ' ')
[[ $all == "${expected}start_session:2 " ]] || { echo "after the second run: $all"; exit 1; }
dups=$(events | sort | uniq -d)
[[ -z $dups ]] || { echo "delivered twice: $dups"; exit 1; }

# A run killed while its upload is held loses nothing: the next run delivers it all once.
touch "$work/stall"
XDG_DATA_HOME=$work/killed XDG_CACHE_HOME=$work/cache \
    "$picturebook" --assets "$assets" --null-renderer --frames 1000000 --analytics "$url" --platform tablet-os \
    >/dev/null 2>&1 &
victim=$!
for _ in $(seq 200); do [[ -s $work/seen ]] && break; sleep 0.05; done
kill -KILL "$victim"; wait "$victim" 2>/dev/null || true
[[ -s $work/seen ]] || { echo "the killed run never tried to upload"; exit 1; }
rm -f "$work/stall"
sleep 0.2
: >"$work/batches.jsonl"
run "$work/killed" --analytics "$url" --platform tablet-os
after_kill=$(events | cut -d: -f1,2 | tr '\n' ' ')
[[ $after_kill == "${expected}start_session:2 " ]] || { echo "after a killed run: $after_kill"; exit 1; }

before=$(wc -l <"$work/batches.jsonl")
run "$work/plain"
after=$(wc -l <"$work/batches.jsonl")
[[ $before == "$after" ]] || { echo "a run without --analytics sent events"; exit 1; }
if [[ -e $work/plain/picturebook/prefs-user-prefs-sync.txt ]]; then
    echo "a run without --analytics wrote the analytics queue"; exit 1
fi
echo "analytics delivered once per event; nothing without --analytics"
