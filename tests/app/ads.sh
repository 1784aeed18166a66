#!/usr/bin/env bash
# With --ads (and a probe), picturebook fetches every advertising key's document and the
# pictures they name from a loopback server and keeps the documents in its cache; a run without
# --ads asks the server for nothing.
set -euo pipefail
. "$(dirname "$0")/loopback.sh"
picturebook=$1
assets=$2
work=$(mktemp -d)
server_pid=
app_pid=
cleanup() {
    if [[ -n $app_pid ]]; then kill -KILL "$app_pid" 2>/dev/null || true; wait "$app_pid" 2>/dev/null || true; fi
    if [[ -n $server_pid ]]; then kill "$server_pid" 2>/dev/null || true; wait "$server_pid" 2>/dev/null || true; fi
    rm -rf "$work"
}
trap cleanup EXIT
export SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy
unset PICTUREBOOK_ADS PICTUREBOOK_PROBE_URL

# Serves /generate_204, /promo/apps.json (one app with one picture) and /img/*.png; every
# other document is missing. Each request's path is appended to the log.
cat >"$work/handler.py" <<'PY'
import http.server, os, struct, sys, zlib
log = sys.argv[1]
def png():
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xffffffff)
    raw = b"\x00\xff\x00\x00\xff"
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", 1, 1, 8, 6, 0, 0, 0)) +
            chunk(b"IDAT", zlib.compress(raw)) + chunk(b"IEND", b""))
class Handler(http.server.BaseHTTPRequestHandler):
    def do_GET(self):
        with open(log, "a") as f:
            f.write(self.path + "\n")
        port = self.server.server_address[1]
        status, body, kind = 404, b"", "text/plain"
        if self.path == "/generate_204":
            status = 204
        elif self.path == "/promo/apps.json":
            status, kind = 200, "application/json"
            body = ('{"adContainers":[{"appName":"Farm","urlscheme":"com.example.farm","images":['
                    '{"imageType":"icon","imagePath":"http://127.0.0.1:%d/img/farm.png","version":false,'
                    '"locale":"en"}]}]}' % port).encode()
        elif self.path.startswith("/img/"):
            status, body, kind = 200, png(), "image/png"
        self.send_response(status)
        self.send_header("Content-Type", kind)
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)
    def log_message(self, *args):
        pass
PY
start_loopback_server "$work" "$work/handler.py" "$work/requests.log"
cache="$work/data/picturebook/files/Advertising/apps_advertisingData.bor"
picture="$work/data/picturebook/adapps_Version_False_en_Farm_icon.png"

# Runs until the book is in (its report printed), the document is cached and its picture is on
# disk (at most 30 s), then is asked to stop.
XDG_DATA_HOME=$work/data XDG_CACHE_HOME=$work/cache \
    "$picturebook" --assets "$assets" --null-renderer --frames 100000000 --accept-privacy --report \
    --ads "$base/promo" --probe "$base/generate_204" >"$work/stdout" 2>"$work/stderr" &
app_pid=$!
for _ in $(seq 600); do
    [[ -s $cache && -s $picture ]] && grep -q "^Built " "$work/stdout" && break
    kill -0 "$app_pid" 2>/dev/null || break
    sleep 0.05
done
kill -TERM "$app_pid" 2>/dev/null || true
status=0
wait "$app_pid" || status=$?
app_pid=
[[ -s $cache ]] || { echo "the apps document was not cached:"; cat "$work/requests.log" "$work/stderr"; exit 1; }
[[ -s $picture ]] || { echo "the picture was not fetched:"; cat "$work/requests.log" "$work/stderr"; exit 1; }
[[ $status == 0 ]] || { echo "picturebook ended with $status:"; cat "$work/stderr"; exit 1; }
for path in /promo/apps.json /promo/offer.json /promo/preorder.json /img/farm.png; do
    grep -qx "$path" "$work/requests.log" || { echo "never asked for $path:"; cat "$work/requests.log"; exit 1; }
done

: >"$work/requests.log"
XDG_DATA_HOME=$work/plain XDG_CACHE_HOME=$work/cache timeout 120 \
    "$picturebook" --assets "$assets" --null-renderer --frames 120 --accept-privacy \
    --probe "$base/generate_204" >/dev/null 2>"$work/stderr" ||
    { echo "picturebook failed without --ads:"; cat "$work/stderr"; exit 1; }
if grep -q "^/promo\|^/img" "$work/requests.log"; then
    echo "a run without --ads asked for:"; cat "$work/requests.log"; exit 1
fi
if [[ -e $work/plain/picturebook/files/Advertising ]]; then
    echo "a run without --ads made the advertising cache"; exit 1
fi
echo "the documents and pictures were fetched and cached with --ads; nothing without"
