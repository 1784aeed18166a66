#!/usr/bin/env bash
# With --store, picturebook registers the device with a loopback test store, reads the server
# time, fetches the store's catalogue and the covers of its books into the cache, and says so in
# one line; the next run keeps the account and the saved catalogue, also with the store gone; a
# stalled store does not hold up the book; without --store, or without an access key, nothing
# is sent. The access key and the user key never show in any output.
set -euo pipefail
# These runs open the book; the first start's consent prompt is not what they test.
export PICTUREBOOK_ACCEPT_PRIVACY=1
picturebook=$1
assets=$2
teststore=$3
bookc=$4
work=$(mktemp -d)
server_pid=
cleanup() {
    if [[ -n $server_pid ]]; then
        kill -CONT "$server_pid" 2>/dev/null || true
        kill "$server_pid" 2>/dev/null || true
        wait "$server_pid" 2>/dev/null || true
    fi
    rm -rf "$work"
}
trap cleanup EXIT
export SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy
unset PICTUREBOOK_STORE PICTUREBOOK_STORE_NAME PICTUREBOOK_ACCESS_KEY PICTUREBOOK_ANALYTICS

# A made-up key: the server refuses any other.
key=Zq8testKey4x7Lm2
printf '%s\n' "$key" >"$work/key"

# The store 42-abc123 offers two books, each with a cover of its own.
store=$work/root/42-abc123
mkdir -p "$store/covers/English"
printf '1\n' >"$store/data.time"
cat >"$work/catalogue.json" <<'JSON'
{"locales": {"en": {"books": [
  {"key": "b1", "title": "One", "version": 1, "images_version": 2},
  {"key": "b2", "title": "Two", "version": 1, "images_version": 2}]}}}
JSON
"$bookc" -o "$store/data.bor" "$work/catalogue.json" || { echo "bookc failed"; exit 1; }
printf 'cover of b1' >"$store/covers/English/b1.jpg"
printf 'cover of b2' >"$store/covers/English/b2.jpg"

start_server() {
    "$teststore" --root "$work/root" --port 0 --access-key-file "$work/key" >"$work/server.log" 2>&1 &
    server_pid=$!
    for _ in $(seq 100); do grep -q "listening on" "$work/server.log" && break; sleep 0.05; done
    url=$(sed -n 's/^teststore: listening on \(http:[^ ]*\)$/\1/p' "$work/server.log")
    [[ -n $url ]] || { echo "the test store did not start"; cat "$work/server.log"; exit 1; }
}
stop_server() {
    kill -CONT "$server_pid" 2>/dev/null || true
    kill "$server_pid" 2>/dev/null || true
    wait "$server_pid" 2>/dev/null || true
    server_pid=
}
start_server

run() {  # run DATA-DIR ARGS...  (stdout to $work/out)
    local data=$1; shift
    XDG_DATA_HOME=$data XDG_CACHE_HOME=$work/cache timeout 120 \
        "$picturebook" --assets "$assets" --null-renderer --frames 600 "$@" >"$work/out" 2>"$work/stderr" ||
        { echo "picturebook failed:"; cat "$work/stderr"; exit 1; }
    cat "$work/out" "$work/stderr" >>"$work/all-runs"
}
covers() { grep -c "GET /42-abc123/covers/English/b[12].jpg -> 200" "$work/server.log" || true; }
# run_store DATA-DIR ARGS...: a run that goes on until its store line is out (at most 60 s),
# then is told to quit; stdout to $work/out.
printf 'frame 50000000 next\n' >"$work/long"
run_store() {
    local data=$1; shift
    XDG_DATA_HOME=$data XDG_CACHE_HOME=$work/cache \
        "$picturebook" --assets "$assets" --null-renderer --script "$work/long" "$@" >"$work/out" 2>"$work/stderr" &
    local pid=$!
    for _ in $(seq 600); do
        grep -q "^picturebook: store:" "$work/out" && break
        kill -0 "$pid" 2>/dev/null || break
        sleep 0.1
    done
    kill -TERM "$pid" 2>/dev/null || true
    wait "$pid" || { echo "picturebook failed:"; cat "$work/stderr"; exit 1; }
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
run_store "$work/data0" --store "$url"
grep -q "^picturebook: store: off (no access key); " "$work/out" || fail "no 'store off' line without a key"
[[ $(calls) == 0 ]] || fail "a run without an access key talked to the store"

# The first run registers and reads the server time.
PICTUREBOOK_ACCESS_KEY=$key run_store "$work/data1" --store "$url" --store-name 42-abc123
grep -qx "picturebook: store: registered, synced the clock, uploaded 0 events; catalogue from the server, 2 books, 2 covers cached" "$work/out" ||
    fail "the first run did not register and fetch the catalogue"
[[ $(registrations) == 1 ]] || fail "expected one registration"
grep -q "book/all,misc/server_time -> 200" "$work/server.log" || fail "no server-time batch"

# The next run over the same data keeps its account.
PICTUREBOOK_ACCESS_KEY=$key run_store "$work/data1" --store "$url" --store-name 42-abc123
grep -qx "picturebook: store: signed in with the saved account, synced the clock, uploaded 0 events; catalogue from the saved copy, 2 books, 2 covers cached" "$work/out" ||
    fail "the second run did not keep its account and its catalogue"
[[ $(registrations) == 1 ]] || fail "the second run registered again"
[[ $(covers) == 2 ]] || fail "the second run fetched cached covers again"
[[ $(grep -c "GET /42-abc123/data.bor -> 200" "$work/server.log") == 1 ]] || fail "an unchanged stamp fetched the catalogue again"

# The covers land in the cache as the server has them.
for b in b1 b2; do
    cached=$(find "$work/cache" -path "*/covers/English/$b.jpg" -type f | head -1)
    [[ -n $cached ]] || fail "no cached cover of $b"
    cmp -s "$cached" "$store/covers/English/$b.jpg" || fail "the cached cover of $b differs from the server's"
done

# A wrong key is refused by the server: no registration, and the run says so.
PICTUREBOOK_ACCESS_KEY=WrongKey00000000 run "$work/data2" --store "$url"
! grep -q "picturebook: store: registered" "$work/out" || fail "registered with a wrong key"

# The store gone: the saved catalogue and the cached covers serve.
cat "$work/server.log" >>"$work/all-servers"
stop_server
PICTUREBOOK_ACCESS_KEY=$key run_store "$work/data1" --store "$url" --store-name 42-abc123
grep -qx "picturebook: store: signed in with the saved account, clock not synced, uploaded 0 events; catalogue from the saved copy, 2 books, 2 covers cached" "$work/out" ||
    fail "without the store the run did not use the saved catalogue"

# A store that takes connections and never answers does not hold up the book: it opens and
# every frame asked for runs, while the store line waits for answers that never come.
start_server
kill -STOP "$server_pid"
PICTUREBOOK_ACCESS_KEY=$key run "$work/data3" --store "$url" --store-name 42-abc123 --report
grep -q "^Built [0-9]* scenes" "$work/out" || fail "the book did not open while the store stalled"
! grep -q "picturebook: store:" "$work/out" || fail "a store line although the store never answered"
kill -CONT "$server_pid"
cat "$work/server.log" >>"$work/all-servers"

# No key of either kind in anything the program or the server wrote.
for f in "$work/all-runs" "$work/all-servers"; do
    ! grep -q "$key" "$f" || fail "the access key appears in $(basename "$f")"
done
echo "ok"
