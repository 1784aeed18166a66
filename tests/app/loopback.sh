# Sourced by the app tests: runs a small Python HTTP server on the loopback and waits for it.
#
# start_loopback_server WORK SCRIPT LOG: runs SCRIPT (which defines `Handler`, a request handler
# class, and may read `log`, the path LOG) on a free port, sets `server_pid` and `base`
# (http://127.0.0.1:PORT). The caller kills `server_pid` when done.
start_loopback_server() {
    local work=$1 script=$2 log=$3
    cat "$script" - >"$work/server.py" <<'PY'

import http.server as _http, os as _os, sys as _sys
_server = _http.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
_portfile = _sys.argv[2]
with open(_portfile + ".tmp", "w") as _f:
    _f.write(str(_server.server_address[1]))
_os.rename(_portfile + ".tmp", _portfile)
_server.serve_forever()
PY
    touch "$log"
    rm -f "$work/port"
    python3 "$work/server.py" "$log" "$work/port" &
    server_pid=$!
    for _ in $(seq 100); do [[ -s $work/port ]] && break; sleep 0.05; done
    [[ -s $work/port ]] || { echo "the test server did not start"; exit 1; }
    base="http://127.0.0.1:$(cat "$work/port")"
}
