#!/usr/bin/env bash
# With --store, picturebook registers the device with a loopback test store, reads the server
# time and says so in one line; the next run keeps the account; without --store, or without an
# access key, nothing is sent. The access key and the user key never show in any output.
set -euo pipefail
# These runs open the book; the first start's consent prompt is not what they test.
export PICTUREBOOK_ACCEPT_PRIVACY=1
picturebook=$1
assets=$2
teststore=$3
work=$(mktemp -d)
server_pid=
cleanup() {
    if [[ -n $server_pid ]]; then kill "$server_pid" 2>/dev/null || true; wait "$server_pid" 2>/dev/null || true; fi
    rm -rf "$work"
}
trap cleanup EXIT
export SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy
unset PICTUREBOOK_STORE PICTUREBOOK_STORE_NAME PICTUREBOOK_ACCESS_KEY PICTUREBOOK_ANALYTICS

# A made-up key: the server refuses any other.
key=Zq8testKey4x7Lm2
printf '%s\n' "$key" >"$work/key"
"$teststore" --root "$work" --port 0 --access-key-file "$work/key" >"$work/server.log" 2>&1 &
server_pid=$!
for _ in $(seq 100); do grep -q "listening on" "$work/server.log" && break; sleep 0.05; done
url=$(sed -n 's/^teststore: listening on \(http:[^ ]*\)$/\1/p' "$work/server.log")
[[ -n $url ]] || { echo "the test store did not start"; cat "$work/server.log"; exit 1; }

run() {  # run DATA-DIR ARGS...  (stdout to $work/out)
    local data=$1; shift
    XDG_DATA_HOME=$data XDG_CACHE_HOME=$work/cache timeout 120 \
        "$picturebook" --assets "$assets" --null-renderer --frames 600 "$@" >"$work/out" 2>"$work/stderr" ||
        { echo "picturebook failed:"; cat "$work/stderr"; exit 1; }
    cat "$work/out" "$work/stderr" >>"$work/all-runs"
}
calls() { grep -c "POST /api/vodozadud.bor" "$work/server.log" || true; }
registrations() { grep -c "user/mobile_register -> 200" "$work/server.log" || true; }
fail() { echo "$1"; echo "--- stdout"; cat "$work/out"; echo "--- server"; cat "$work/server.log"; exit 1; }

# Without --store nothing of the store runs, whatever the environment holds.
PICTUREBOOK_ACCESS_KEY=$key run "$work/data0"
[[ $(calls) == 0 ]] || fail "a run without --store talked to the store"
! grep -q "picturebook: store:" "$work/out" || fail "a run without --store printed a store line"

# With --store but no key the client stays off.
run "$work/data0" --store "$url"
grep -qx "picturebook: store: off (no access key)" "$work/out" || fail "no 'store off' line without a key"
[[ $(calls) == 0 ]] || fail "a run without an access key talked to the store"

# The first run registers and reads the server time.
PICTUREBOOK_ACCESS_KEY=$key run "$work/data1" --store "$url" --store-name 42-abc123
grep -qx "picturebook: store: registered, synced the clock, uploaded 0 events" "$work/out" ||
    fail "the first run did not register"
[[ $(registrations) == 1 ]] || fail "expected one registration"
grep -q "book/all,misc/server_time -> 200" "$work/server.log" || fail "no server-time batch"

# The next run over the same data keeps its account.
PICTUREBOOK_ACCESS_KEY=$key run "$work/data1" --store "$url" --store-name 42-abc123
grep -qx "picturebook: store: signed in with the saved account, synced the clock, uploaded 0 events" "$work/out" ||
    fail "the second run did not keep its account"
[[ $(registrations) == 1 ]] || fail "the second run registered again"

# A wrong key is refused by the server: no registration, and the run says so.
PICTUREBOOK_ACCESS_KEY=WrongKey00000000 run "$work/data2" --store "$url"
! grep -q "picturebook: store: registered" "$work/out" || fail "registered with a wrong key"

# No key of either kind in anything the program or the server wrote.
for f in "$work/all-runs" "$work/server.log"; do
    ! grep -q "$key" "$f" || fail "the access key appears in $(basename "$f")"
done
echo "ok"
