#!/usr/bin/env bash
# Records what qmupdate shows on a terminal: publishes two releases of a small game with
# qmpublish, serves them slowly enough that the progress line can be seen, runs
# "qmupdate install && qmupdate patch --yes" inside tmux and captures the pane while the patch
# downloads and after it ended. Writes docs/qmupdate-terminal.txt and docs/qmupdate-terminal.png.
#
#   scripts/console_capture.sh [BUILD_DIR]    (default: build)
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
bin=$(cd "${1:-$here/build}" && pwd)/bin
work=$(mktemp -d /tmp/qmupdate-capture.XXXXXX)
session="qmcapture$$"
cleanup() {
  tmux kill-session -t "$session" 2>/dev/null || true
  [ -n "${server_pid:-}" ] && kill "$server_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

# Two releases: data that does not compress, so that the downloads take a while at 4 MiB/s.
mkdir -p "$work/1.0/client/Data" "$work/game/Launcher"
printf 'game 1.0\n' >"$work/1.0/client/Gearhollow.exe"
for n in 1 2 3; do head -c $((6 << 20)) /dev/urandom >"$work/1.0/client/Data/level$n.pak"; done
cp -r "$work/1.0" "$work/1.1"
printf 'game 1.1\n' >"$work/1.1/client/Gearhollow.exe"
for n in 4 5; do head -c $((8 << 20)) /dev/urandom >"$work/1.1/client/Data/level$n.pak"; done
root="$work/srv/GH/PCOB"
"$bin/qmpublish" release "$work/1.0" --version 1.0 --root "$root" --init --package-size 4 >/dev/null 2>&1
"$bin/qmpublish" release "$work/1.1" --version 1.1 --root "$root" --package-size 4 >/dev/null 2>&1
printf '1.0\r\n' >"$root/InstallVersion/version"  # new players install 1.0 and patch on

# A static server that sends at about 4 MiB/s.
cat >"$work/serve.py" <<'PY'
import http.server, os, socketserver, sys, time
class Slow(http.server.SimpleHTTPRequestHandler):
    def copyfile(self, source, output):
        while True:
            chunk = source.read(64 << 10)
            if not chunk:
                break
            output.write(chunk)
            time.sleep(1 / 64)
    def log_message(self, *args):
        pass
os.chdir(sys.argv[1])
with socketserver.ThreadingTCPServer(("127.0.0.1", 0), Slow) as httpd:
    print(httpd.server_address[1], flush=True)
    httpd.serve_forever()
PY
python3 "$work/serve.py" "$work/srv" >"$work/port" &
server_pid=$!
while [ ! -s "$work/port" ]; do sleep 0.1; done
base="http://127.0.0.1:$(cat "$work/port")/GH/PCOB"

export QM_EVENT_LOG_BASE="http://127.0.0.1:9"  # no event service here: reports fail quietly
tmux new-session -d -s "$session" -x 120 -y 12 -c "$work/game/Launcher"
tmux send-keys -t "$session" "PS1='\$ '; qmupdate() { '$bin/qmupdate' \"\$@\"; }; clear" Enter
tmux send-keys -t "$session" "qmupdate install --base $base && qmupdate patch --yes --base $base; echo \"exit status \$?\"" Enter
# While the patch downloads, and once it has ended.
until [ -d "$work/game/Launcher/temp_patch/AutoPatch_1.0_1.1" ] && [ -n "$(ls "$work/game/Launcher/temp_patch/AutoPatch_1.0_1.1")" ]; do sleep 0.2; done
sleep 3
tmux capture-pane -p -t "$session" >"$work/during.txt"
until tmux capture-pane -p -t "$session" | grep -q '^exit status'; do sleep 0.5; done
tmux capture-pane -p -t "$session" >"$work/after.txt"

{
  echo "# tmux capture-pane of 'qmupdate install && qmupdate patch --yes' (scripts/console_capture.sh)"
  echo "# while the patch downloads:"
  sed -e '/^$/d' "$work/during.txt"
  echo "# after it ended:"
  sed -e '/^$/d' "$work/after.txt"
} | sed "s|$base|http://127.0.0.1:PORT/GH/PCOB|g; s|$bin|build/bin|g" >"$here/docs/qmupdate-terminal.txt"
convert -background '#1e1e1e' -fill '#d4d4d4' -font DejaVu-Sans-Mono -pointsize 14 -border 12 -bordercolor '#1e1e1e' \
  label:"$(cat "$here/docs/qmupdate-terminal.txt")" "$here/docs/qmupdate-terminal.png"
echo "wrote docs/qmupdate-terminal.txt and docs/qmupdate-terminal.png"
