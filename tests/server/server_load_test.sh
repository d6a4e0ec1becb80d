#!/usr/bin/env bash
# The server under load and faults, as processes: many clients at once with the server killed
# (SIGKILL) midway on SQLite, and two server processes on one PostgreSQL database with one of
# them killed midway. Fails when any accepted run is lost or any run counted twice.
#   tests/server/server_load_test.sh path/to/upshot_server_scripted
set -euo pipefail
server=${1:?usage: server_load_test.sh path/to/upshot_server_scripted}
load="$(dirname "$0")/../../bench/ServerLoad.py"
/usr/bin/python3 "$load" --server "$server" --engine sqlite --clients 20 --replays 400 --workers 2 --kill
/usr/bin/python3 "$load" --server "$server" --engine postgresql --clients 20 --replays 400 --workers 2 --two --kill
